/*
 * Pixel helpers for frames of four bytes per pixel in B, G, R, A order: clearing, copying and
 * shifting rectangles, scaling alpha, premultiplying and masking. A renderer maps a source
 * rectangle onto any four-cornered outline. The 3D path runs RectCorners, which centres a
 * rectangle's corners on the frame at z = 0, then RotateAboutY or RotateAboutX, then DrawQuad3D,
 * which projects the corners for DrawQuad. Rows are nWidth * 4 bytes apart except where a stride
 * is passed.
 */
#include "effects/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The factor becomes 16.16 fixed point and each alpha is truncated: 0.5 gives 32768, so 200
// becomes 100; 1.0 gives 65536 and leaves alpha as it is.
void ScaleAlpha(uint8_t* pPixels, int nWidth, int nHeight, double dFactor) {
    dFactor = std::clamp(dFactor, 0.0, 1.0);
    const uint32_t nFixed = static_cast<uint32_t>(dFactor * 65536.0);
    const size_t nCount = static_cast<size_t>(nWidth) * nHeight;
    for (size_t i = 0; i < nCount; ++i) {
        uint8_t& a = pPixels[i * 4 + 3];
        a = static_cast<uint8_t>((a * nFixed) >> 16);
    }
}

// There is no clipping, so both rectangles must lie inside their buffers.
void BlitRect(uint8_t* pDst, int nDstStride, int x0, int y0, int x1, int y1, const uint8_t* pSrc,
              int nSrcStride, int sx, int sy) {
    if (x1 <= x0 || y1 <= y0) return;
    const size_t nBytes = static_cast<size_t>(x1 - x0) * 4;
    // Copy bottom-up when the source lies below the destination in the same memory, so that an
    // overlapping copy never reads a row it has already overwritten.
    const bool bUp = pDst == pSrc && sy < y0;
    for (int i = 0; i < y1 - y0; ++i) {
        const int r = bUp ? (y1 - y0 - 1 - i) : i;
        // memmove lets a row overlap itself when both buffers are the same, as in a sideways
        // shift.
        std::memmove(pDst + static_cast<size_t>(y0 + r) * nDstStride + static_cast<size_t>(x0) * 4,
                     pSrc + static_cast<size_t>(sy + r) * nSrcStride + static_cast<size_t>(sx) * 4,
                     nBytes);
    }
}

void ClearPixels(uint8_t* pPixels, int nWidth, int nHeight) {
    std::memset(pPixels, 0, static_cast<size_t>(nWidth) * nHeight * 4);
}

void CopyPixels(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight) {
    std::memcpy(pDst, pSrc, static_cast<size_t>(nWidth) * nHeight * 4);
}

void ClearRect(uint8_t* pPixels, int nWidth, int nHeight, int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, nWidth);
    y1 = std::min(y1, nHeight);
    if (x1 <= x0 || y1 <= y0) return;
    for (int y = y0; y < y1; ++y)
        std::memset(pPixels + (static_cast<size_t>(y) * nWidth + x0) * 4, 0,
                    static_cast<size_t>(x1 - x0) * 4);
}

// Copies the cw x ch rectangle at (sx, sy) to (dx, dy); the same buffer may be passed as both pDst
// and pSrc.
void CopyRectClipped(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int sx, int sy,
                     int cw, int ch, int dx, int dy) {
    // Clip the source rectangle to the picture, then its image to the picture.
    int x0 = std::max({sx, 0, sx + (0 - dx)});
    int y0 = std::max({sy, 0, sy + (0 - dy)});
    // Example: width 100, sx = 10, cw = 50 and dx = 70 give x0 = 10 and x1 = min(60, 100, 40) =
    // 40, so source columns 10 to 39 land on 70 to 99.
    int x1 = std::min({sx + cw, nWidth, sx + (nWidth - dx)});
    int y1 = std::min({sy + ch, nHeight, sy + (nHeight - dy)});
    if (x1 <= x0 || y1 <= y0) return;
    const int nStride = nWidth * 4;
    BlitRect(pDst, nStride, x0 + dx - sx, y0 + dy - sy, x1 + dx - sx, y1 + dy - sy, pSrc, nStride,
             x0, y0);
}

// The clear comes first, so pDst and pSrc must be different buffers; pixels shifted in from
// outside stay transparent.
void DrawShifted(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int dx, int dy) {
    ClearPixels(pDst, nWidth, nHeight);
    CopyRectClipped(pDst, pSrc, nWidth, nHeight, 0, 0, nWidth, nHeight, dx, dy);
}

namespace {

double Dist(const _tagPointF& a, const _tagPointF& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// With y pointing down, the corner order top-left, top-right, bottom-right, bottom-left that
// RectCorners gives has positive area: the unit square yields +1.
double SignedArea(const _tagPointF q[4]) {
    double s = 0;
    for (int i = 0; i < 4; ++i) {
        const _tagPointF& a = q[i];
        const _tagPointF& b = q[(i + 1) % 4];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

// Blends two packed B, G, R, A pixels, w of 256 toward b, two channels at a time.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t w) {
    // w runs from 0 to 256: 0 returns a and 256 returns b. Each lane holds two bytes 16 bits
    // apart, and a byte times at most 256 stays below 65536, so the lanes never carry into each
    // other.
    const uint32_t iw = 256 - w;
    const uint32_t rb = (((a & 0x00FF00FFu) * iw + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
    const uint32_t ga =
        (((a >> 8) & 0x00FF00FFu) * iw + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
    return rb | ga;
}

inline uint32_t Load(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Bilinear blend of the 2 x 2 pixels at pTop (left, right) and pTop + nStride, weights of
// 256 toward the right (wx) and the bottom (wy).
inline uint32_t Bilinear(const uint8_t* pTop, size_t nStride, uint32_t wx, uint32_t wy) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Two neighbouring pixels from each row are widened to 16-bit lanes, and the vertical blend
    // stays within 255 * 256 before the shift.
    const __m128i top =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pTop)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pTop + nStride)), zero);
    const __m128i column = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(256 - wy))),
                      _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy)))),
        8);
    const short nL = static_cast<short>(256 - wx), nR = static_cast<short>(wx);
    // The left pixel's lanes are weighted by 256 - wx and the right pixel's by wx; shifting by 8
    // bytes lays the right half over the left, so one add sums them.
    const __m128i weighted = _mm_mullo_epi16(column, _mm_set_epi16(nR, nR, nR, nR, nL, nL, nL, nL));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
#else
    const uint32_t top = Lerp(Load(pTop), Load(pTop + 4), wx);
    const uint32_t bottom = Lerp(Load(pTop + nStride), Load(pTop + nStride + 4), wx);
    return Lerp(top, bottom, wy);
#endif
}

// The x range [xl, xr] where the row's centre line py crosses the quad's outline.
bool RowSpan(const _tagPointF q[4], double py, double& xl, double& xr) {
    xl = 1e300;
    xr = -1e300;
    for (int i = 0; i < 4; ++i) {
        const _tagPointF& a = q[i];
        const _tagPointF& b = q[(i + 1) % 4];
        // Each edge's y range is widened by a pixel, so a row grazing a vertex still gets a span;
        // t is clamped, so such a row takes the nearer endpoint's x.
        const double y0 = std::min(a.y, b.y) - 1, y1 = std::max(a.y, b.y) + 1;
        if (py < y0 || py > y1) continue;
        double t = std::fabs(b.y - a.y) < 1e-9 ? 0.5 : (py - a.y) / (b.y - a.y);
        // A horizontal edge has no single crossing, so both of its endpoints widen the span.
        if (std::fabs(b.y - a.y) < 1e-9) {
            xl = std::min({xl, a.x, b.x});
            xr = std::max({xr, a.x, b.x});
            continue;
        }
        t = std::clamp(t, 0.0, 1.0);
        const double x = a.x + (b.x - a.x) * t;
        xl = std::min(xl, x);
        xr = std::max(xr, x);
    }
    return xl <= xr;
}

}  // namespace

// Maps the source rectangle [sx0, sx1) x [sy0, sy1) onto outline q, with q[0] to q[3] taking the
// source's top-left, top-right, bottom-right and bottom-left. A value of 256 for nShade or nAlpha
// leaves colours or alpha unchanged. Reads are clamped only to the source rectangle, so it must
// lie inside pSrc.
void DrawQuad(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0, double sy0,
              double sx1, double sy1, const _tagPointF q[4], int nShade, int nAlpha,
              bool bSmoothEdges) {
    // Nothing is drawn for a non-finite corner, an outline under a quarter pixel in area or an
    // empty source rectangle.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y)) return;
    if (std::fabs(SignedArea(q)) < 0.25 || sx1 <= sx0 || sy1 <= sy0) return;

    // Square-to-quad projective map: (u, v) in [0, 1]^2 to the quad, as the matrix
    // [a b c; d e f; g h 1]; its adjugate maps a frame point back to (u, v).
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double a, b, c, d, e, f, g = 0, h = 0;
    // A parallelogram needs no perspective: the map is affine and g and h stay 0.
    if (std::fabs(sx) < 1e-9 && std::fabs(sy) < 1e-9) {
        a = x1 - x0;
        b = x3 - x0;
        c = x0;
        d = y1 - y0;
        e = y3 - y0;
        f = y0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        // den is zero when q[1], q[2] and q[3] lie on one line; such an outline draws nothing.
        if (std::fabs(den) < 1e-12) return;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
        a = x1 - x0 + g * x1;
        b = x3 - x0 + h * x3;
        c = x0;
        d = y1 - y0 + g * y1;
        e = y3 - y0 + h * y3;
        f = y0;
    }
    // Normalise the adjugate so that its numbers stay in float's comfortable range.
    double adj[9] = {e - f * h,     c * h - b,     b * f - c * e, f * g - d,    a - c * g,
                     c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    // Every use of the adjugate divides by W, so scaling all nine entries by one factor leaves the
    // results unchanged.
    double dNorm = 0;
    for (double v : adj) dNorm = std::max(dNorm, std::fabs(v));
    if (!(dNorm > 0) || !std::isfinite(dNorm)) return;
    for (double& v : adj) v /= dNorm;

    const double dMinY = std::min({y0, y1, y2, y3}), dMaxY = std::max({y0, y1, y2, y3});
    // The outline's rows with one spare row above and below, clamped to the frame; the -2 and 1e7
    // caps keep the int conversion in range. Example: y from 10.2 to 50.7 gives rows 9 to 51.
    const int by0 = std::max(0, static_cast<int>(std::floor(std::max(dMinY, -2.0))) - 1);
    const int by1 = std::min(nHeight, static_cast<int>(std::ceil(std::min(dMaxY, 1e7))) + 1);

    const double dScaleU = std::max(Dist(q[0], q[1]), Dist(q[3], q[2]));
    const double dScaleV = std::max(Dist(q[0], q[3]), Dist(q[1], q[2]));
    const float fScaleU = static_cast<float>(std::max(dScaleU, 1.0));
    const float fScaleV = static_cast<float>(std::max(dScaleV, 1.0));
    const float fMarginU = bSmoothEdges ? 0.5f / fScaleU : 0.0f;
    const float fMarginV = bSmoothEdges ? 0.5f / fScaleV : 0.0f;
    // Inside this band from the outline a pixel is partly covered.
    const float fBandU = bSmoothEdges ? 1.5f / fScaleU : -1.0f;
    // Without smoothing the margin is 0 and the band -1, a whole source width outside, so the
    // coverage test never fires for a pixel that passed the bounds test.
    const float fBandV = bSmoothEdges ? 1.5f / fScaleV : -1.0f;

    const int nSrcX0 = static_cast<int>(std::floor(sx0));
    const int nSrcY0 = static_cast<int>(std::floor(sy0));
    const int nSrcX1 = std::max(nSrcX0, static_cast<int>(std::ceil(sx1)) - 1);
    const int nSrcY1 = std::max(nSrcY0, static_cast<int>(std::ceil(sy1)) - 1);
    const float fSpanX = static_cast<float>(sx1 - sx0), fSpanY = static_cast<float>(sy1 - sy0);
    const float fLoX = static_cast<float>(nSrcX0), fHiX = static_cast<float>(nSrcX1);
    const float fLoY = static_cast<float>(nSrcY0), fHiY = static_cast<float>(nSrcY1);
    const size_t nStride = static_cast<size_t>(nWidth) * 4;
    nShade = std::clamp(nShade, 0, 256);
    nAlpha = std::clamp(nAlpha, 0, 256);
    // Source coordinates (pixel centres at whole numbers) of the frame point (px, py); exact
    // at every eighth pixel of a row and interpolated in between, which keeps the divisions
    // few while the error stays far below a pixel.
    const double dOffX = sx0 - 0.5, dOffY = sy0 - 0.5;
    // u = 0 lands on sx0 - 0.5, the outer edge of the first source pixel, and u = 1 on sx1 - 0.5;
    // with sx0 = 0 and sx1 = 100, u = 0.5 gives 49.5.
    auto SourceAt = [&](double px, double py, float& fx, float& fy) {
        const double W = adj[6] * px + adj[7] * py + adj[8];
        // A W near zero gives a far-off result that fails every bounds test, so nothing is drawn
        // there.
        if (std::fabs(W) < 1e-30) {
            fx = fy = -1e30f;
            return;
        }
        const double u = (adj[0] * px + adj[1] * py + adj[2]) / W;
        const double v = (adj[3] * px + adj[4] * py + adj[5]) / W;
        fx = static_cast<float>(std::clamp(dOffX + u * (sx1 - sx0), -1e7, 1e7));
        fy = static_cast<float>(std::clamp(dOffY + v * (sy1 - sy0), -1e7, 1e7));
    };
    const float fOffX = static_cast<float>(dOffX), fOffY = static_cast<float>(dOffY);
    const float fEndX = static_cast<float>(sx1 - 0.5), fEndY = static_cast<float>(sy1 - 0.5);
    // In source pixels: the margin outside the quad that still gets a partly covered pixel,
    // and the band inside its outline whose pixels are partly covered.
    const float fOutX = fMarginU * fSpanX, fOutY = fMarginV * fSpanY;
    const float fInX = fBandU * fSpanX, fInY = fBandV * fSpanY;
    // Frame pixels per source pixel: a source 100 wide drawn 50 pixels wide gives 0.5.
    const float fPerX = fScaleU / fSpanX, fPerY = fScaleV / fSpanY;
    constexpr int SPAN = 8;
    // Inside this box a pixel is fully covered and its four source pixels exist: the fast path.
    const float fFastLoX = std::max(fOffX + fInX, fLoX),
                fFastHiX = std::min(fEndX - fInX, fHiX - 0.01f);
    const float fFastLoY = std::max(fOffY + fInY, fLoY),
                fFastHiY = std::min(fEndY - fInY, fHiY - 0.01f);
    auto IsFast = [&](float fx, float fy) {
        return fx >= fFastLoX && fx <= fFastHiX && fy >= fFastLoY && fy <= fFastHiY;
    };

    for (int y = by0; y < by1; ++y) {
        const double py = y + 0.5;
        double xl, xr;
        if (!RowSpan(q, py, xl, xr)) continue;
        // One spare column on the left and two on the right of the crossing points.
        const int bx0 = std::max(0, static_cast<int>(std::floor(std::max(xl, -2.0))) - 1);
        const int bx1 = std::min(nWidth, static_cast<int>(std::ceil(std::min(xr, 1e7))) + 2);
        uint8_t* pRow = pDst + y * nStride;
        float fxA, fyA;
        SourceAt(bx0 + 0.5, py, fxA, fyA);
        for (int xs = bx0; xs < bx1; xs += SPAN) {
            const int xe = std::min(xs + SPAN, bx1);
            float fxB, fyB;
            SourceAt(xe + 0.5, py, fxB, fyB);
            // Between the two exact ends, the source position advances linearly by one step per
            // frame pixel.
            const float fStepX = (fxB - fxA) / (xe - xs), fStepY = (fyB - fyA) / (xe - xs);
            if (IsFast(fxA, fyA) && IsFast(fxB, fyB)) {
                // Both ends inside the box, so is every point between: 16.16 fixed point, no
                // clamping, no coverage.
                int32_t nFx = static_cast<int32_t>(std::lround(fxA * 65536.0f));
                int32_t nFy = static_cast<int32_t>(std::lround(fyA * 65536.0f));
                const int32_t nDx = static_cast<int32_t>(std::lround(fStepX * 65536.0f));
                const int32_t nDy = static_cast<int32_t>(std::lround(fStepY * 65536.0f));
                uint8_t* pOut = pRow + xs * 4;
                for (int x = xs; x < xe; ++x, nFx += nDx, nFy += nDy, pOut += 4) {
                    const uint8_t* pTop = pSrc + (nFy >> 16) * nStride + (nFx >> 16) * 4;
                    // Example: nFx = 0x3C000 is column 3 with wx = 192, three quarters of the way
                    // toward column 4.
                    const uint32_t wx = static_cast<uint32_t>(nFx >> 8) & 255u;
                    const uint32_t wy = static_cast<uint32_t>(nFy >> 8) & 255u;
                    uint32_t nPixel = Bilinear(pTop, nStride, wx, wy);
                    // Blue and red share one multiply and green gets its own, while alpha keeps
                    // its byte: nShade = 128 halves each colour.
                    if (nShade != 256) {
                        const uint32_t rb = (((nPixel & 0x00FF00FFu) * nShade) >> 8) & 0x00FF00FFu;
                        const uint32_t gOnly = (((nPixel >> 8) & 0xFFu) * nShade) & 0xFF00u;
                        nPixel = (nPixel & 0xFF000000u) | rb | gOnly;
                    }
                    if (nAlpha != 256)
                        nPixel = (nPixel & 0x00FFFFFFu) | (((nPixel >> 24) * nAlpha >> 8) << 24);
                    std::memcpy(pOut, &nPixel, 4);
                }
                fxA = fxB;
                fyA = fyB;
                continue;
            }
            for (int x = xs; x < xe; ++x) {
                const float fx = fxA + fStepX * (x - xs), fy = fyA + fStepY * (x - xs);
                if (fx < fOffX - fOutX || fx > fEndX + fOutX || fy < fOffY - fOutY ||
                    fy > fEndY + fOutY)
                    continue;
                int nCover = 256;
                if (fx < fOffX + fInX || fx > fEndX - fInX || fy < fOffY + fInY ||
                    fy > fEndY - fInY) {
                    // Coverage is the distance to the nearest edge in frame pixels plus 0.5,
                    // clamped to 0 to 1, multiplied over u and v. A point on the edge gets 0.5;
                    // with fPerX = 0.5, a point one source pixel inside is fully covered.
                    const float cu =
                        std::clamp(std::min(fx - fOffX, fEndX - fx) * fPerX + 0.5f, 0.0f, 1.0f);
                    const float cv =
                        std::clamp(std::min(fy - fOffY, fEndY - fy) * fPerY + 0.5f, 0.0f, 1.0f);
                    nCover = static_cast<int>(cu * cv * 256);
                    if (nCover <= 0) continue;
                }
                // Source position in 1/256 pixel, rounded, so that a pixel centre maps exactly.
                const int nFx = static_cast<int>(std::clamp(fx, fLoX, fHiX) * 256 + 0.5f);
                const int nFy = static_cast<int>(std::clamp(fy, fLoY, fHiY) * 256 + 0.5f);
                int ix = nFx >> 8, iy = nFy >> 8;
                uint32_t wx = static_cast<uint32_t>(nFx & 255),
                         wy = static_cast<uint32_t>(nFy & 255);
                // At the last column or row, the weight toward the missing neighbour is 0.
                if (ix >= nSrcX1) {
                    ix = nSrcX1;
                    wx = 0;
                }
                if (iy >= nSrcY1) {
                    iy = nSrcY1;
                    wy = 0;
                }
                const int ix1 = std::min(ix + 1, nSrcX1), iy1 = std::min(iy + 1, nSrcY1);
                const uint8_t* pTop = pSrc + iy * nStride;
                const uint8_t* pBottom = pSrc + iy1 * nStride;
                const uint32_t top = Lerp(Load(pTop + ix * 4), Load(pTop + ix1 * 4), wx);
                const uint32_t bottom = Lerp(Load(pBottom + ix * 4), Load(pBottom + ix1 * 4), wx);
                uint32_t nPixel = Lerp(top, bottom, wy);
                if (nShade != 256) {
                    const uint32_t rb = (((nPixel & 0x00FF00FFu) * nShade) >> 8) & 0x00FF00FFu;
                    const uint32_t gOnly = (((nPixel >> 8) & 0xFFu) * nShade) & 0xFF00u;
                    nPixel = (nPixel & 0xFF000000u) | rb | gOnly;
                }
                uint8_t* pOut = pRow + x * 4;
                // Each factor is truncated: source alpha 255 with nAlpha 256 and nCover 128 gives
                // 127.
                const int nA = ((static_cast<int>(nPixel >> 24) * nAlpha >> 8) * nCover) >> 8;
                if (nCover < 256 && pOut[3] != 0) {
                    // Edge pixel over something already drawn: blend instead of replacing, so
                    // that neighbouring faces meet without a seam.
                    const int nBack = pOut[3] * (256 - nCover) >> 8;
                    const int nSum = nA + nBack;
                    if (nSum > 0)
                        for (int k = 0; k < 3; ++k)
                            pOut[k] = static_cast<uint8_t>(
                                ((nPixel >> (8 * k) & 0xFFu) * nA + pOut[k] * nBack) / nSum);
                    pOut[3] = static_cast<uint8_t>(std::min(255, nSum));
                } else {
                    nPixel = (nPixel & 0x00FFFFFFu) | (static_cast<uint32_t>(nA) << 24);
                    std::memcpy(pOut, &nPixel, 4);
                }
            }
            fxA = fxB;
            fyA = fyB;
        }
    }
}

// Rounds each colour times alpha / 255: colour 200 at alpha 128 gives 100.
void PremultiplyFrame(uint8_t* pDst, int nDstStride, const uint8_t* pSrc, int nWidth, int nHeight) {
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* s = pSrc + static_cast<size_t>(y) * nWidth * 4;
        uint8_t* d = pDst + static_cast<size_t>(y) * nDstStride;
        for (int x = 0; x < nWidth; ++x, s += 4, d += 4) {
            const int a = s[3];
            d[0] = static_cast<uint8_t>((s[0] * a + 127) / 255);
            d[1] = static_cast<uint8_t>((s[1] * a + 127) / 255);
            d[2] = static_cast<uint8_t>((s[2] * a + 127) / 255);
            d[3] = static_cast<uint8_t>(a);
        }
    }
}

// Colours are copied and alpha is multiplied by the mask byte, or by 255 minus it when bInvert is
// set: a mask of 255 keeps alpha and 0 clears it.
void ApplyMask(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, const uint8_t* pMask,
               int nMaskStride, bool bInvert) {
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* m = pMask + static_cast<size_t>(y) * nMaskStride;
        const size_t nRow = static_cast<size_t>(y) * nWidth * 4;
        for (int x = 0; x < nWidth; ++x) {
            const size_t i = nRow + static_cast<size_t>(x) * 4;
            const int nM = bInvert ? 255 - m[x] : m[x];
            pDst[i] = pSrc[i];
            pDst[i + 1] = pSrc[i + 1];
            pDst[i + 2] = pSrc[i + 2];
            pDst[i + 3] = static_cast<uint8_t>((pSrc[i + 3] * nM + 127) / 255);
        }
    }
}

// In a 200-wide frame, x0 = 0 becomes -100; the corner order is the one DrawQuad expects.
void RectCorners(double x0, double y0, double x1, double y1, int nWidth, int nHeight,
                 _tagPoint3 out[4]) {
    const double cx = nWidth / 2.0, cy = nHeight / 2.0;
    out[0] = {x0 - cx, y0 - cy, 0};
    out[1] = {x1 - cx, y0 - cy, 0};
    out[2] = {x1 - cx, y1 - cy, 0};
    out[3] = {x0 - cx, y1 - cy, 0};
}

// y is kept. At dAngle = pi / 2, a point 10 to the right of the line moves to z + 10, farther from
// the eye as Project measures depth.
_tagPoint3 RotateAboutY(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre) {
    const double cs = std::cos(dAngle), sn = std::sin(dAngle);
    const double x = pt.x - centre.x, z = pt.z - centre.z;
    return {centre.x + x * cs - z * sn, pt.y, centre.z + x * sn + z * cs};
}

_tagPoint3 RotateAboutX(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre) {
    const double cs = std::cos(dAngle), sn = std::sin(dAngle);
    const double y = pt.y - centre.y, z = pt.z - centre.z;
    return {pt.x, centre.y + y * cs - z * sn, centre.z + y * sn + z * cs};
}

// z = 0 maps unchanged; with dEye = 500, a point at z = 500 is drawn at half size about the frame
// centre. Points nearer the eye than 5 % of dEye fail.
bool Project(const _tagPoint3& pt, double dEye, int nWidth, int nHeight, _tagPointF& out) {
    const double dDepth = dEye + pt.z;
    if (dDepth <= dEye * 0.05) return false;
    const double s = dEye / dDepth;
    out.x = nWidth / 2.0 + pt.x * s;
    out.y = nHeight / 2.0 + pt.y * s;
    return true;
}

void DrawQuad3D(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0, double sy0,
                double sx1, double sy1, const _tagPoint3 corners[4], double dEye, int nShade,
                int nAlpha, bool bCull, bool bSmoothEdges) {
    _tagPointF q[4];
    for (int i = 0; i < 4; ++i)
        if (!Project(corners[i], dEye, nWidth, nHeight, q[i])) return;
    // With RectCorners' order, zero or negative area means the quad is degenerate or mirrored, as
    // when turned past edge-on.
    if (bCull && SignedArea(q) <= 0) return;
    DrawQuad(pDst, nWidth, nHeight, pSrc, sx0, sy0, sx1, sy1, q, nShade, nAlpha, bSmoothEdges);
}
