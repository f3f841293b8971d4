#include "effects/WaveEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

int CWaveEffect::s_nWarmUpPauseMs = 5;

void CWaveEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 51;
    m_nWidth = entry.Width();
    m_nHeight = entry.Height();
    // The water has a still rim of one cell around the picture, so that no step needs to test
    // for the border.
    const size_t nCount = static_cast<size_t>(m_nWidth + 2) * (m_nHeight + 2);
    m_vecNow.assign(nCount, 0);
    m_vecLast.assign(nCount, 0);
    // The drop: a smooth bump, 800 high in the middle, nothing at its rim.
    const double dRadius = std::max(1, std::min(m_nWidth, m_nHeight) / 2);
    const double cx = m_nWidth / 2.0, cy = m_nHeight / 2.0;
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < dRadius)
                m_vecNow[Cell(x, y)] =
                    static_cast<int>(800 * (1 + std::cos(std::numbers::pi * d / dRadius)) / 2);
        }
    }
    for (int i = 0; i < 5; ++i) {
        Ripple();
        if (s_nWarmUpPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(s_nWarmUpPauseMs));
    }
}

void CWaveEffect::EndEffect(_tagEffectEntry& entry) {
    m_vecNow.clear();
    m_vecLast.clear();
    m_vecNow.shrink_to_fit();
    m_vecLast.shrink_to_fit();
}

void CWaveEffect::Ripple() {
    // Each point moves toward the mean of its four neighbours, overshoots, and loses 1/32 of
    // its height a step; the rim stays still.
    const size_t nStride = static_cast<size_t>(m_nWidth) + 2;
    for (int y = 0; y < m_nHeight; ++y) {
        const int* pNow = m_vecNow.data() + Cell(0, y);
        int* pLast = m_vecLast.data() + Cell(0, y);
        for (int x = 0; x < m_nWidth; ++x) {
            int v = ((pNow[x - 1] + pNow[x + 1] + pNow[x - nStride] + pNow[x + nStride]) >> 1) -
                    pLast[x];
            pLast[x] = v - (v >> 5);
        }
    }
    std::swap(m_vecNow, m_vecLast);
}

void CWaveEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    Ripple();
    const int w = m_nWidth, h = m_nHeight;
    const size_t nStride = static_cast<size_t>(w) + 2;
    const double p = Progress(entry);
    // The ripple bends the picture less and less as it calms; the picture fades in over the
    // first third.
    const int nBend = static_cast<int>((1.0 - p) * 256);
    const uint32_t nAlpha = static_cast<uint32_t>(std::min(1.0, 3 * p) * 256);
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    for (int y = 0; y < h; ++y) {
        const int* pH = m_vecNow.data() + Cell(0, y);
        uint8_t* pOut = d + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, pOut += 4) {
            const int nSlopeX = ((pH[x - 1] - pH[x + 1]) * nBend) >> 9;
            const int nSlopeY = ((pH[x - nStride] - pH[x + nStride]) * nBend) >> 9;
            const int sx = std::clamp(x + nSlopeX, 0, w - 1);
            const int sy = std::clamp(y + nSlopeY, 0, h - 1);
            uint32_t v;
            std::memcpy(&v, s + (static_cast<size_t>(sy) * w + sx) * 4, 4);
            // Slopes facing the light brighten a little, the others darken.
            const uint32_t nLight = static_cast<uint32_t>(std::clamp(256 + nSlopeX, 160, 352));
            const uint32_t b = std::min<uint32_t>(((v & 0xFFu) * nLight) >> 8, 255);
            const uint32_t g = std::min<uint32_t>((((v >> 8) & 0xFFu) * nLight) >> 8, 255);
            const uint32_t r = std::min<uint32_t>((((v >> 16) & 0xFFu) * nLight) >> 8, 255);
            const uint32_t a = ((v >> 24) * nAlpha) >> 8;
            v = b | (g << 8) | (r << 16) | (a << 24);
            std::memcpy(pOut, &v, 4);
        }
    }
}
