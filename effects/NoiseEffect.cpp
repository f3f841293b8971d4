/*
 * Each frame rebuilds the picture from the source, adding to every pixel's three colours a random
 * offset scaled by m_nStrength, which falls by 4 per frame on a show and rises by 4 on a hide;
 * alpha is copied unchanged.
 */
#include "effects/NoiseEffect.h"

void CNoiseEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 25;
    // Starting from 100 or 0, 25 steps of 4 cover the whole range.
    m_nStrength = entry.IsShow() ? 100 : 0;
}

void CNoiseEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    // The strength steps before drawing, so a show's first drawn frame already uses 96.
    m_nStrength += entry.IsShow() ? -4 : 4;
    const float fStrength = static_cast<float>(m_nStrength);
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    const size_t nCount = static_cast<size_t>(entry.Width()) * entry.Height();
    for (size_t i = 0; i < nCount; ++i, s += 4, d += 4) {
        // The same value for the three colours of a pixel, added with byte wrap-around.
        const int nNoise = static_cast<int>(
            fStrength * (static_cast<float>(m_random.Next15()) * 6.1037019e-5f - 1.0f));
        d[0] = static_cast<uint8_t>(s[0] + nNoise);
        d[1] = static_cast<uint8_t>(s[1] + nNoise);
        d[2] = static_cast<uint8_t>(s[2] + nNoise);
        d[3] = s[3];
    }
}
