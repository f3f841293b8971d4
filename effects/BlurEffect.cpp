#include "effects/BlurEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/PixelOps.h"

namespace {

// Box blur of radius r of nCount pixels spaced nStep bytes apart, from pIn to pOut; the edge
// pixels repeat beyond the ends.
void BoxLine(const uint8_t* pIn, uint8_t* pOut, int nCount, size_t nStep, int r)
{
    const int nWindow = 2 * r + 1;
    const uint32_t nScale = (1u << 16) / nWindow;
    uint32_t sum[4] = {0, 0, 0, 0};
    auto At = [&](int i) { return pIn + static_cast<size_t>(std::clamp(i, 0, nCount - 1)) * nStep; };
    for (int i = -r; i <= r; ++i)
        for (int c = 0; c < 4; ++c)
            sum[c] += At(i)[c];
    for (int i = 0; i < nCount; ++i) {
        uint8_t* o = pOut + static_cast<size_t>(i) * nStep;
        for (int c = 0; c < 4; ++c)
            o[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (sum[c] * nScale) >> 16));
        const uint8_t* pAdd = At(i + r + 1);
        const uint8_t* pDrop = At(i - r);
        for (int c = 0; c < 4; ++c)
            sum[c] += pAdd[c] - pDrop[c];
    }
}

constexpr int ZOOM_SAMPLES = 8;

}  // namespace

void CBlurEffect::InitEffect(_tagEffectEntry& entry)
{
    m_nFrames = 10;
    m_nMaxRadius = std::max(1, std::min(entry.Width(), entry.Height()) / 25);
    m_vecRows.resize(static_cast<size_t>(entry.Width()) * entry.Height() * 4);
}

void CBlurEffect::EndEffect(_tagEffectEntry& entry)
{
    m_vecRows.clear();
    m_vecRows.shrink_to_fit();
}

void CBlurEffect::ComputeFrame(_tagEffectEntry& entry)
{
    if (FinishOnLast(entry))
        return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const int r = static_cast<int>(std::lround((1.0 - p) * m_nMaxRadius));
    if (r == 0) {
        CopyPixels(entry.Bits(), entry.Source(), w, h);
    } else {
        const size_t nRow = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            BoxLine(entry.Source() + y * nRow, m_vecRows.data() + y * nRow, w, 4, r);
        for (int x = 0; x < w; ++x)
            BoxLine(m_vecRows.data() + x * 4, entry.Bits() + x * 4, h, nRow, r);
    }
    ScaleAlpha(entry.Bits(), w, h, p);
}

void CZoomBlurEffect::InitEffect(_tagEffectEntry& entry)
{
    m_nFrames = 4;
    m_vecMapX.resize(static_cast<size_t>(ZOOM_SAMPLES) * entry.Width());
    m_vecMapY.resize(static_cast<size_t>(ZOOM_SAMPLES) * entry.Height());
    m_vecSum.resize(static_cast<size_t>(entry.Width()) * 4);
}

void CZoomBlurEffect::EndEffect(_tagEffectEntry& entry)
{
    m_vecMapX.clear();
    m_vecMapY.clear();
    m_vecSum.clear();
}

void CZoomBlurEffect::ComputeFrame(_tagEffectEntry& entry)
{
    if (FinishOnLast(entry))
        return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // Every pixel averages the picture along its ray to the centre: samples taken from copies
    // of the picture scaled down by up to a third about the centre.
    const double dStrength = (1.0 - p) * 0.35;
    for (int k = 0; k < ZOOM_SAMPLES; ++k) {
        const double f = 1.0 - dStrength * k / (ZOOM_SAMPLES - 1);
        for (int x = 0; x < w; ++x)
            m_vecMapX[static_cast<size_t>(k) * w + x] =
                std::clamp(static_cast<int>(w / 2.0 + (x + 0.5 - w / 2.0) * f), 0, w - 1) * 4;
        for (int y = 0; y < h; ++y)
            m_vecMapY[static_cast<size_t>(k) * h + y] =
                std::clamp(static_cast<int>(h / 2.0 + (y + 0.5 - h / 2.0) * f), 0, h - 1);
    }
    const int nAlpha = static_cast<int>(p * 256);
    const size_t nRow = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) {
        std::fill(m_vecSum.begin(), m_vecSum.end(), 0u);
        for (int k = 0; k < ZOOM_SAMPLES; ++k) {
            const uint8_t* pRow = entry.Source() + m_vecMapY[static_cast<size_t>(k) * h + y] * nRow;
            const int* pMap = &m_vecMapX[static_cast<size_t>(k) * w];
            uint32_t* pSum = m_vecSum.data();
            for (int x = 0; x < w; ++x, pSum += 4) {
                const uint8_t* s = pRow + pMap[x];
                pSum[0] += s[0];
                pSum[1] += s[1];
                pSum[2] += s[2];
                pSum[3] += s[3];
            }
        }
        uint8_t* d = entry.Bits() + y * nRow;
        for (size_t i = 0; i < nRow; i += 4) {
            d[i] = static_cast<uint8_t>(m_vecSum[i] / ZOOM_SAMPLES);
            d[i + 1] = static_cast<uint8_t>(m_vecSum[i + 1] / ZOOM_SAMPLES);
            d[i + 2] = static_cast<uint8_t>(m_vecSum[i + 2] / ZOOM_SAMPLES);
            d[i + 3] = static_cast<uint8_t>(((m_vecSum[i + 3] / ZOOM_SAMPLES) * nAlpha) >> 8);
        }
    }
}
