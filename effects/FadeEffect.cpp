#include "effects/FadeEffect.h"

#include "effects/PixelOps.h"

void CFadeEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 10; }

void CFadeEffect::ComputeFrame(_tagEffectEntry& entry) {
    const int w = entry.Width(), h = entry.Height();
    if (entry.IsShow()) {
        CopyPixels(entry.Bits(), entry.Source(), w, h);
        ScaleAlpha(entry.Bits(), w, h, entry.nFrame * 0.1);
    } else {
        ScaleAlpha(entry.Bits(), w, h, 1.0 - entry.nFrame * 0.1);
    }
    FinishOnLast(entry);
}

void CColorFadeEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 13; }

void CColorFadeEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int k = static_cast<int>(entry.nFrame);
    // Saturation out of 256: the show's steps (13 - j) for j = 1..k add up to 78 at the end,
    // the hide's steps j add up to 91 at the end.
    const int nRaised = 13 * k - k * (k + 1) / 2;
    const int nSaturation = entry.IsShow() ? nRaised * 256 / 78 : 256 - k * (k + 1) * 256 / 182;
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    const size_t nCount = static_cast<size_t>(entry.Width()) * entry.Height();
    for (size_t i = 0; i < nCount; ++i, s += 4, d += 4) {
        const int nGrey = (s[0] * 29 + s[1] * 150 + s[2] * 77) >> 8;
        for (int c = 0; c < 3; ++c)
            d[c] = static_cast<uint8_t>(nGrey + (((s[c] - nGrey) * nSaturation) >> 8));
        d[3] = s[3];
    }
}
