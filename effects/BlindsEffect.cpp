/*
 * Blinds show the picture strip by strip. InitEffect cuts the side across the strips into
 * boundaries and sets the frame count, and each frame clears the output and copies the opened
 * leading part of every strip from the source.
 */
#include "effects/BlindsEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/PixelOps.h"

void CBlindsEffect::InitEffect(_tagEffectEntry& entry) {
    const int nSide = m_bHorizontal ? entry.Height() : entry.Width();
    // A side of 135 pixels gives strips of 13, with boundaries 0, 13, …, 130, 135 and 13 frames.
    const int nStrip = std::clamp(nSide / 10, 1, 20);
    m_vecEdges.clear();
    for (int i = 0; i < nSide; i += nStrip) m_vecEdges.push_back(i);
    // Closing boundary; it makes the last strip narrower, here 5 pixels.
    m_vecEdges.push_back(nSide);
    m_nFrames = nStrip;
}

void CBlindsEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    DrawOpen(entry, Progress(entry));
}

void CBlindsEffect::DrawOpen(_tagEffectEntry& entry, double dOpen) const {
    const int w = entry.Width(), h = entry.Height();
    ClearPixels(entry.Bits(), w, h);
    for (size_t i = 0; i + 1 < m_vecEdges.size(); ++i) {
        const int nStart = m_vecEdges[i];
        // Rounding lets a short last strip reach its full width by the end.
        const int nOpen = static_cast<int>(std::lround((m_vecEdges[i + 1] - nStart) * dOpen));
        if (m_bHorizontal)
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, 0, nStart, w, nOpen, 0, nStart);
        else
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, nStart, 0, nOpen, h, nStart, 0);
    }
}

void CSepcialBlindsEffect::InitEffect(_tagEffectEntry& entry) {
    const int nSide = m_bHorizontal ? entry.Height() : entry.Width();
    const int nStrips = nSide < 210 ? 10 : 20;
    // Strip i is (i + 1) units wide; the n strips take n (n + 1) / 2 units.
    const long long nUnits = static_cast<long long>(nStrips) * (nStrips + 1) / 2;
    m_vecEdges.clear();
    for (int i = 0; i <= nStrips; ++i)
        m_vecEdges.push_back(
            static_cast<int>(nSide * (static_cast<long long>(i) * (i + 1) / 2) / nUnits));
    m_nFrames = nStrips;
}
