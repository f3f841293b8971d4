/*
 * CScanEffect clears each frame and copies one band of the source, which grows by a fixed step
 * from the chosen side. CGradualEraseEffect keeps CScanEffect::InitEffect for the distance and
 * frame count. It writes every pixel, scaling its alpha by a ramp that moves along the wipe's
 * axis.
 */
#include "effects/ScanEffect.h"

#include <algorithm>

#include "effects/PixelOps.h"

void CScanEffect::InitEffect(_tagEffectEntry& entry) {
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    m_nDistance = bAcross ? entry.Width() : entry.Height();
    // The floor of 1 keeps short distances moving: a distance of 7 gives a step of 1.
    m_nStep = std::max(1, m_nDistance / 10);
    m_nFrames = m_nDistance % 10 == 0 ? 10 : 11;
}

void CScanEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    // The product is taken in long long before the clamp. The clamp stops the band at the distance
    // when step times frame overshoots it, as with 95 and a step of 9.
    const int nDone = static_cast<int>(
        std::min<long long>(static_cast<long long>(entry.nFrame) * m_nStep, m_nDistance));
    // A hide shows the complement, so the band shrinks back toward its starting side.
    const int nShown = entry.IsShow() ? nDone : m_nDistance - nDone;
    ClearPixels(entry.Bits(), w, h);
    // The shown band starts at the side the wipe starts from.
    int x = 0, y = 0, cw = w, ch = h;
    switch (m_eFrom) {
        case E_FROM_LEFT:
            cw = nShown;
            break;
        case E_FROM_RIGHT:
            x = w - nShown;
            cw = nShown;
            break;
        case E_FROM_TOP:
            ch = nShown;
            break;
        case E_FROM_BOTTOM:
            y = h - nShown;
            ch = nShown;
            break;
    }
    // Source and destination rectangles are the same, so the band's pixels stay in place.
    CopyRectClipped(entry.Bits(), entry.Source(), w, h, x, y, cw, ch, x, y);
}

void CGradualEraseEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // The soft edge is a quarter of the distance wide; it travels from before the start to
    // past the end, so the first frames are already soft and the last are whole.
    const double dEdge = std::max(1.0, m_nDistance / 4.0);
    const double dFront = p * (m_nDistance + dEdge);
    m_vecAlpha.resize(static_cast<size_t>(m_nDistance));
    for (int i = 0; i < m_nDistance; ++i) {
        // Traced: distance 100, edge 25, p = 0.5 gives front 62.5. Then i = 37 gets alpha 1, i =
        // 50 gets 0.48, and every i from 62 up gets 0.
        const double a = std::clamp((dFront - (i + 0.5)) / dEdge, 0.0, 1.0);
        // Full coverage maps to 256, so the shift by 8 below leaves such alpha unchanged.
        m_vecAlpha[static_cast<size_t>(i)] = static_cast<int>(a * 256);
    }
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    const bool bReverse = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_BOTTOM;
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int i = bAcross ? x : y;
            // Reversing makes index 0, the most uncovered end, lie at the right or bottom side the
            // wipe starts from.
            if (bReverse) i = m_nDistance - 1 - i;
            const size_t o = (static_cast<size_t>(y) * w + x) * 4;
            d[o] = s[o];
            d[o + 1] = s[o + 1];
            d[o + 2] = s[o + 2];
            // Only alpha is scaled; the colour bytes are copied as they are. For example, 255 *
            // 122 >> 8 = 121.
            d[o + 3] = static_cast<uint8_t>((s[o + 3] * m_vecAlpha[static_cast<size_t>(i)]) >> 8);
        }
    }
}
