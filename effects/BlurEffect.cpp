/*
 * Blur effects over 4-byte pixels. CBlurEffect blurs the rows into m_vecRows, then blurs the
 * columns of that buffer with running sums in m_vecSums. The radius shrinks as progress grows, and
 * alpha is scaled afterwards. CZoomBlurEffect builds per-sample source maps on each frame, then
 * averages eight scaled samples per pixel using packed lane sums. InitEffect sizes the buffers
 * that ComputeFrame indexes, so it must run first; EndEffect frees them.
 */
#include "effects/BlurEffect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/PixelOps.h"

namespace {

// Box blur of radius r along a row of nCount pixels, from pIn to pOut; the edge pixels
// repeat beyond the ends.
void BoxRow(const uint8_t* pIn, uint8_t* pOut, int nCount, int r) {
    // Fixed-point reciprocal of the window size; for r = 2 it is 65536 / 5 = 13107.
    const uint32_t nScale = (1u << 16) / (2 * r + 1);
    uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    // The first window holds r copies of pixel 0, because negative indices clamp to it, plus
    // pixels 0 to r.
    for (int i = -r; i <= r; ++i) {
        const uint8_t* p = pIn + std::clamp(i, 0, nCount - 1) * 4;
        s0 += p[0];
        s1 += p[1];
        s2 += p[2];
        s3 += p[3];
    }
    for (int i = 0; i < nCount; ++i, pOut += 4) {
        pOut[0] = static_cast<uint8_t>((s0 * nScale) >> 16);
        pOut[1] = static_cast<uint8_t>((s1 * nScale) >> 16);
        pOut[2] = static_cast<uint8_t>((s2 * nScale) >> 16);
        pOut[3] = static_cast<uint8_t>((s3 * nScale) >> 16);
        // The window slides one pixel: pixel i + r + 1 enters and pixel i - r leaves. Both are
        // clamped, so the edge pixels repeat past the ends.
        const uint8_t* pAdd = pIn + std::min(i + r + 1, nCount - 1) * 4;
        const uint8_t* pDrop = pIn + std::max(i - r, 0) * 4;
        s0 += pAdd[0] - pDrop[0];
        s1 += pAdd[1] - pDrop[1];
        s2 += pAdd[2] - pDrop[2];
        s3 += pAdd[3] - pDrop[3];
    }
}

constexpr int ZOOM_SAMPLES = 8;

}  // namespace

void CBlurEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 10;
    // For a 500 by 300 picture the maximum radius is 300 / 25 = 12; it is never below 1.
    m_nMaxRadius = std::max(1, std::min(entry.Width(), entry.Height()) / 25);
    // Sized once for the whole picture so that frames do not allocate.
    m_vecRows.resize(static_cast<size_t>(entry.Width()) * entry.Height() * 4);
}

void CBlurEffect::EndEffect(_tagEffectEntry& entry) {
    m_vecRows.clear();
    m_vecRows.shrink_to_fit();
    m_vecSums.clear();
    m_vecSums.shrink_to_fit();
}

void CBlurEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // With a maximum of 12 and progress 0.5 the radius is 6; a radius of 0 copies the source
    // unblurred.
    const int r = static_cast<int>(std::lround((1.0 - p) * m_nMaxRadius));
    if (r == 0) {
        CopyPixels(entry.Bits(), entry.Source(), w, h);
    } else {
        const size_t nRow = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            BoxRow(entry.Source() + y * nRow, m_vecRows.data() + y * nRow, w, r);
        // Down the columns a whole row at a time, which keeps the memory access in order.
        const uint32_t nScale = (1u << 16) / (2 * r + 1);
        // One running sum for each byte of a row, covering every channel of every column.
        m_vecSums.assign(nRow, 0);
        uint32_t* pSums = m_vecSums.data();
        for (int i = -r; i <= r; ++i) {
            const uint8_t* pIn = m_vecRows.data() + std::clamp(i, 0, h - 1) * nRow;
            for (size_t k = 0; k < nRow; ++k) pSums[k] += pIn[k];
        }
        for (int y = 0; y < h; ++y) {
            uint8_t* pOut = entry.Bits() + y * nRow;
            const uint8_t* pAdd = m_vecRows.data() + std::min(y + r + 1, h - 1) * nRow;
            const uint8_t* pDrop = m_vecRows.data() + std::max(y - r, 0) * nRow;
            for (size_t k = 0; k < nRow; ++k) {
                pOut[k] = static_cast<uint8_t>((pSums[k] * nScale) >> 16);
                pSums[k] += pAdd[k] - pDrop[k];
            }
        }
    }
    // Opacity follows progress, so the picture becomes opaque as it sharpens.
    ScaleAlpha(entry.Bits(), w, h, p);
}

void CZoomBlurEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 4;
    m_vecMapX.resize(static_cast<size_t>(ZOOM_SAMPLES) * entry.Width());
    m_vecMapY.resize(static_cast<size_t>(ZOOM_SAMPLES) * entry.Height());
    m_vecSum.resize(static_cast<size_t>(entry.Width()) * 2);
}

void CZoomBlurEffect::EndEffect(_tagEffectEntry& entry) {
    m_vecMapX.clear();
    m_vecMapY.clear();
    m_vecSum.clear();
}

void CZoomBlurEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // Every pixel averages the picture along its ray to the centre: samples taken from copies
    // of the picture scaled down by up to a third about the centre.
    const double dStrength = (1.0 - p) * 0.35;
    for (int k = 0; k < ZOOM_SAMPLES; ++k) {
        // The scale runs from 1 at sample 0 down to 1 - dStrength at sample 7; at progress 0 that
        // is 0.65.
        const double f = 1.0 - dStrength * k / (ZOOM_SAMPLES - 1);
        for (int x = 0; x < w; ++x)
            m_vecMapX[static_cast<size_t>(k) * w + x] =
                std::clamp(static_cast<int>(w / 2.0 + (x + 0.5 - w / 2.0) * f), 0, w - 1) * 4;
        for (int y = 0; y < h; ++y)
            m_vecMapY[static_cast<size_t>(k) * h + y] =
                std::clamp(static_cast<int>(h / 2.0 + (y + 0.5 - h / 2.0) * f), 0, h - 1);
    }
    // From 0 to 256; 256 keeps the averaged alpha unchanged.
    const uint32_t nAlpha = static_cast<uint32_t>(p * 256);
    const size_t nRow = static_cast<size_t>(w) * 4;
    // Sums of two channels at a time in 16-bit lanes: eight samples of 255 fit.
    static_assert(ZOOM_SAMPLES * 255 < 65536 && ZOOM_SAMPLES == 8);
    for (int y = 0; y < h; ++y) {
        std::fill(m_vecSum.begin(), m_vecSum.end(), 0u);
        uint32_t* pRb = m_vecSum.data();
        uint32_t* pGa = m_vecSum.data() + w;
        for (int k = 0; k < ZOOM_SAMPLES; ++k) {
            const uint8_t* pRow = entry.Source() + m_vecMapY[static_cast<size_t>(k) * h + y] * nRow;
            const int* pMap = &m_vecMapX[static_cast<size_t>(k) * w];
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, pRow + pMap[x], 4);
                // Bytes 0 and 2 add into the lanes of pRb, and bytes 1 and 3 into the lanes of
                // pGa.
                pRb[x] += v & 0x00FF00FFu;
                pGa[x] += (v >> 8) & 0x00FF00FFu;
            }
        }
        uint8_t* d = entry.Bits() + y * nRow;
        for (int x = 0; x < w; ++x) {
            // Shifting by 3 divides the eight-sample sum by 8; the mask drops bits that fall into
            // the lower lane.
            const uint32_t rb = (pRb[x] >> 3) & 0x00FF00FFu;
            const uint32_t ga = (pGa[x] >> 3) & 0x00FF00FFu;
            // Byte 3, the upper lane of ga, is the averaged alpha, scaled by nAlpha / 256.
            const uint32_t a = ((ga >> 16) * nAlpha) >> 8;
            const uint32_t v = rb | ((ga & 0xFFu) << 8) | (a << 24);
            std::memcpy(d + x * 4, &v, 4);
        }
    }
}
