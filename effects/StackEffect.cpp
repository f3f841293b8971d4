#include "effects/StackEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/PixelOps.h"

void CStackEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 30;
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    m_nPieces = std::clamp((bAcross ? entry.Width() : entry.Height()) / 50, 2, 8);
}

void CStackEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    const int nSide = bAcross ? w : h;
    const double p = Progress(entry);
    ClearPixels(entry.Bits(), w, h);
    for (int j = 0; j < m_nPieces; ++j) {
        // Piece j lands j-th; the first to land is the one at the far side.
        const bool bFromStart = m_eFrom == E_FROM_TOP || m_eFrom == E_FROM_LEFT;
        const int nIndex = bFromStart ? m_nPieces - 1 - j : j;
        const int a0 = nIndex * nSide / m_nPieces, a1 = (nIndex + 1) * nSide / m_nPieces;
        // Each piece travels during two slots of the n + 1 the effect is cut into.
        const double dLocal = std::clamp(
            (p - static_cast<double>(j) / (m_nPieces + 1)) * (m_nPieces + 1) / 2.0, 0.0, 1.0);
        if (dLocal <= 0) continue;
        // Falling: it speeds up until it lands.
        const double dTravel = bFromStart ? a1 : nSide - a0;
        const int nOffset = static_cast<int>(std::lround((1.0 - dLocal * dLocal) * dTravel));
        const int nShift = bFromStart ? -nOffset : nOffset;
        if (bAcross)
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, a0, 0, a1 - a0, h, a0 + nShift, 0);
        else
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, 0, a0, w, a1 - a0, 0, a0 + nShift);
    }
}
