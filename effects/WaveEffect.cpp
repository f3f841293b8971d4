#include "effects/WaveEffect.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

int CWaveEffect::s_nWarmUpPauseMs = 5;

void CWaveEffect::InitEffect(_tagEffectEntry& entry)
{
    m_nFrames = 51;
    m_nWidth = entry.Width();
    m_nHeight = entry.Height();
    const size_t nCount = static_cast<size_t>(m_nWidth) * m_nHeight;
    m_vecNow.assign(nCount, 0);
    m_vecLast.assign(nCount, 0);
    // The drop: a smooth bump, 800 high in the middle, nothing at its rim.
    const double dRadius = std::max(1, std::min(m_nWidth, m_nHeight) / 2);
    const double cx = m_nWidth / 2.0, cy = m_nHeight / 2.0;
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (d < dRadius)
                m_vecNow[static_cast<size_t>(y) * m_nWidth + x] =
                    static_cast<int>(800 * (1 + std::cos(std::numbers::pi * d / dRadius)) / 2);
        }
    }
    for (int i = 0; i < 5; ++i) {
        Ripple();
        if (s_nWarmUpPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(s_nWarmUpPauseMs));
    }
}

void CWaveEffect::EndEffect(_tagEffectEntry& entry)
{
    m_vecNow.clear();
    m_vecLast.clear();
    m_vecNow.shrink_to_fit();
    m_vecLast.shrink_to_fit();
}

void CWaveEffect::Ripple()
{
    // Each point moves toward the mean of its four neighbours, overshoots, and loses 1/32 of
    // its height a step; the picture's border stays still.
    const int w = m_nWidth, h = m_nHeight;
    for (int y = 1; y + 1 < h; ++y) {
        const size_t nRow = static_cast<size_t>(y) * w;
        for (int x = 1; x + 1 < w; ++x) {
            const size_t i = nRow + x;
            int v = ((m_vecNow[i - 1] + m_vecNow[i + 1] + m_vecNow[i - w] + m_vecNow[i + w]) >> 1) -
                    m_vecLast[i];
            v -= v >> 5;
            m_vecLast[i] = v;
        }
    }
    std::swap(m_vecNow, m_vecLast);
}

void CWaveEffect::ComputeFrame(_tagEffectEntry& entry)
{
    if (FinishOnLast(entry))
        return;
    Ripple();
    const int w = m_nWidth, h = m_nHeight;
    const double p = Progress(entry);
    // The ripple bends the picture less and less as it calms; the picture fades in over the
    // first third.
    const int nBend = static_cast<int>((1.0 - p) * 256);
    const int nAlpha = static_cast<int>(std::min(1.0, 3 * p) * 256);
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const int nSlopeX = (x > 0 ? m_vecNow[i - 1] : 0) - (x + 1 < w ? m_vecNow[i + 1] : 0);
            const int nSlopeY = (y > 0 ? m_vecNow[i - w] : 0) - (y + 1 < h ? m_vecNow[i + w] : 0);
            const int sx = std::clamp(x + ((nSlopeX * nBend) >> 9), 0, w - 1);
            const int sy = std::clamp(y + ((nSlopeY * nBend) >> 9), 0, h - 1);
            const uint8_t* pIn = s + (static_cast<size_t>(sy) * w + sx) * 4;
            uint8_t* pOut = d + i * 4;
            // Slopes facing the light brighten a little, the others darken.
            const int nLight = std::clamp(256 + ((nSlopeX * nBend) >> 9), 160, 352);
            for (int c = 0; c < 3; ++c)
                pOut[c] = static_cast<uint8_t>(std::min(255, (pIn[c] * nLight) >> 8));
            pOut[3] = static_cast<uint8_t>((pIn[3] * nAlpha) >> 8);
        }
    }
}
