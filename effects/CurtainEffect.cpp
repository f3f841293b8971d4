/*
 * Draws the curtain one column at a time. The opening's half-width grows with Progress, and each
 * column's depth inside the opening sets both its alpha and how dark its colours are copied from
 * the source. FinishOnLast writes the exact final frame.
 */
#include "effects/CurtainEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/PixelOps.h"

void CCurtainEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 11; }

void CCurtainEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // The opening reaches past the half-width by w / 16, so at full progress even the outermost
    // columns are fully inside. For example, w = 320 gives dHalf 180 and dSoft 20; column 0 has
    // dIn 20.5, so a is 1.
    const double dHalf = p * (w / 2.0 + w / 16.0);
    const double dSoft = std::max(1.0, w / 16.0);
    const double dCentre = w / 2.0;
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    for (int x = 0; x < w; ++x) {
        // Inside the opening the picture shows; toward the opening's edges it darkens and
        // fades, as if seen past the gathered cloth.
        const double dIn = dHalf - std::fabs(x + 0.5 - dCentre);
        const double a = std::clamp(dIn / dSoft, 0.0, 1.0);
        const int nAlpha = static_cast<int>(a * 256);
        // Colours keep 55% of their value at the opening's edge and all of it one soft width
        // inside.
        const int nShade = static_cast<int>((0.55 + 0.45 * a) * 256);
        for (int y = 0; y < h; ++y) {
            const size_t o = (static_cast<size_t>(y) * w + x) * 4;
            for (int c = 0; c < 3; ++c) d[o + c] = static_cast<uint8_t>((s[o + c] * nShade) >> 8);
            d[o + 3] = static_cast<uint8_t>((s[o + 3] * nAlpha) >> 8);
        }
    }
}
