/*
 * Renders a whirlpool frame by frame. InitEffect sizes the per-radius cosine and sine tables. Each
 * ComputeFrame fills the tables for its twist, then maps every output pixel back into the source
 * by the rotation of that pixel's own radius. Pixels that land outside the picture stay
 * transparent, and the source alpha is scaled by progress.
 */
#include "effects/WhirlPoolEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "effects/PixelOps.h"

void CWhirlPoolEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = entry.IsShow() ? 10 : 11;
    // Half the diagonal is the farthest a pixel centre can lie from the middle; for 100x100 that
    // is 70.7, so the tables get 72 entries.
    const double dRadius = std::hypot(entry.Width(), entry.Height()) / 2;
    m_vecCos.resize(static_cast<size_t>(dRadius) + 2);
    m_vecSin.resize(m_vecCos.size());
}

void CWhirlPoolEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const double dTwist = (1.0 - EaseOut(p)) * 3 * std::numbers::pi;
    const double dRadius = static_cast<double>(m_vecCos.size() - 1);
    for (size_t r = 0; r < m_vecCos.size(); ++r) {
        // The angle falls with the square of the distance, from the full twist at radius 0 to none
        // at the last entry.
        const double f = 1.0 - r / dRadius;
        const double a = dTwist * f * f;
        m_vecCos[r] = static_cast<float>(std::cos(a));
        m_vecSin[r] = static_cast<float>(std::sin(a));
    }
    const uint32_t nAlpha = static_cast<uint32_t>(p * 256);
    const float fWidth = static_cast<float>(w), fHeight = static_cast<float>(h);
    const float cx = w / 2.0f, cy = h / 2.0f;
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    const size_t nLast = m_vecCos.size() - 1;
    for (int y = 0; y < h; ++y) {
        const float fy = y + 0.5f - cy;
        for (int x = 0; x < w; ++x) {
            const float fx = x + 0.5f - cx;
            const size_t r = std::min(nLast, static_cast<size_t>(std::sqrt(fx * fx + fy * fy)));
            // Each pixel shows the source pixel turned back by the twist at its radius.
            const float sx = cx + fx * m_vecCos[r] - fy * m_vecSin[r];
            const float sy = cy + fx * m_vecSin[r] + fy * m_vecCos[r];
            uint32_t v = 0;
            if (sx >= 0 && sy >= 0 && sx < fWidth && sy < fHeight) {
                std::memcpy(&v, s + (static_cast<size_t>(sy) * w + static_cast<size_t>(sx)) * 4, 4);
                v = (v & 0x00FFFFFFu) | (((v >> 24) * nAlpha >> 8) << 24);
            }
            std::memcpy(d + (static_cast<size_t>(y) * w + x) * 4, &v, 4);
        }
    }
}
