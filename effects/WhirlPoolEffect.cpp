#include "effects/WhirlPoolEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CWhirlPoolEffect::InitEffect(_tagEffectEntry& entry)
{
    m_nFrames = entry.IsShow() ? 10 : 11;
    const double dRadius = std::hypot(entry.Width(), entry.Height()) / 2;
    m_vecCos.resize(static_cast<size_t>(dRadius) + 2);
    m_vecSin.resize(m_vecCos.size());
}

void CWhirlPoolEffect::ComputeFrame(_tagEffectEntry& entry)
{
    if (FinishOnLast(entry))
        return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const double dTwist = (1.0 - EaseOut(p)) * 3 * std::numbers::pi;
    const double dRadius = static_cast<double>(m_vecCos.size() - 1);
    for (size_t r = 0; r < m_vecCos.size(); ++r) {
        const double f = 1.0 - r / dRadius;
        const double a = dTwist * f * f;
        m_vecCos[r] = static_cast<float>(std::cos(a));
        m_vecSin[r] = static_cast<float>(std::sin(a));
    }
    const int nAlpha = static_cast<int>(p * 256);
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
            uint8_t* o = d + (static_cast<size_t>(y) * w + x) * 4;
            const int ix = static_cast<int>(std::floor(sx)), iy = static_cast<int>(std::floor(sy));
            if (ix < 0 || iy < 0 || ix >= w || iy >= h) {
                o[0] = o[1] = o[2] = o[3] = 0;
                continue;
            }
            const uint8_t* i = s + (static_cast<size_t>(iy) * w + ix) * 4;
            o[0] = i[0];
            o[1] = i[1];
            o[2] = i[2];
            o[3] = static_cast<uint8_t>((i[3] * nAlpha) >> 8);
        }
    }
}
