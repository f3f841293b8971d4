#include "effects/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void ScaleAlpha(uint8_t* pPixels, int nWidth, int nHeight, double dFactor)
{
    dFactor = std::clamp(dFactor, 0.0, 1.0);
    const uint32_t nFixed = static_cast<uint32_t>(dFactor * 65536.0);
    const size_t nCount = static_cast<size_t>(nWidth) * nHeight;
    for (size_t i = 0; i < nCount; ++i) {
        uint8_t& a = pPixels[i * 4 + 3];
        a = static_cast<uint8_t>((a * nFixed) >> 16);
    }
}

void BlitRect(uint8_t* pDst, int nDstStride, int x0, int y0, int x1, int y1, const uint8_t* pSrc,
              int nSrcStride, int sx, int sy)
{
    if (x1 <= x0 || y1 <= y0)
        return;
    const size_t nBytes = static_cast<size_t>(x1 - x0) * 4;
    // Copy bottom-up when the source lies below the destination in the same memory, so that an
    // overlapping copy never reads a row it has already overwritten.
    const bool bUp = pDst == pSrc && sy < y0;
    for (int i = 0; i < y1 - y0; ++i) {
        const int r = bUp ? (y1 - y0 - 1 - i) : i;
        std::memmove(pDst + static_cast<size_t>(y0 + r) * nDstStride + static_cast<size_t>(x0) * 4,
                     pSrc + static_cast<size_t>(sy + r) * nSrcStride + static_cast<size_t>(sx) * 4,
                     nBytes);
    }
}

void ClearPixels(uint8_t* pPixels, int nWidth, int nHeight)
{
    std::memset(pPixels, 0, static_cast<size_t>(nWidth) * nHeight * 4);
}

void CopyPixels(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight)
{
    std::memcpy(pDst, pSrc, static_cast<size_t>(nWidth) * nHeight * 4);
}

void ClearRect(uint8_t* pPixels, int nWidth, int nHeight, int x0, int y0, int x1, int y1)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, nWidth);
    y1 = std::min(y1, nHeight);
    if (x1 <= x0 || y1 <= y0)
        return;
    for (int y = y0; y < y1; ++y)
        std::memset(pPixels + (static_cast<size_t>(y) * nWidth + x0) * 4, 0,
                    static_cast<size_t>(x1 - x0) * 4);
}

void CopyRectClipped(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int sx, int sy,
                     int cw, int ch, int dx, int dy)
{
    // Clip the source rectangle to the picture, then its image to the picture.
    int x0 = std::max({sx, 0, sx + (0 - dx)});
    int y0 = std::max({sy, 0, sy + (0 - dy)});
    int x1 = std::min({sx + cw, nWidth, sx + (nWidth - dx)});
    int y1 = std::min({sy + ch, nHeight, sy + (nHeight - dy)});
    if (x1 <= x0 || y1 <= y0)
        return;
    const int nStride = nWidth * 4;
    BlitRect(pDst, nStride, x0 + dx - sx, y0 + dy - sy, x1 + dx - sx, y1 + dy - sy, pSrc, nStride,
             x0, y0);
}

void DrawShifted(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int dx, int dy)
{
    ClearPixels(pDst, nWidth, nHeight);
    CopyRectClipped(pDst, pSrc, nWidth, nHeight, 0, 0, nWidth, nHeight, dx, dy);
}

namespace {

double Dist(const _tagPointF& a, const _tagPointF& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

double SignedArea(const _tagPointF q[4])
{
    double s = 0;
    for (int i = 0; i < 4; ++i) {
        const _tagPointF& a = q[i];
        const _tagPointF& b = q[(i + 1) % 4];
        s += a.x * b.y - b.x * a.y;
    }
    return s / 2;
}

}  // namespace

void DrawQuad(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0, double sy0,
              double sx1, double sy1, const _tagPointF q[4], int nShade, int nAlpha,
              bool bSmoothEdges)
{
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(q[i].x) || !std::isfinite(q[i].y))
            return;
    if (std::fabs(SignedArea(q)) < 0.25 || sx1 <= sx0 || sy1 <= sy0)
        return;

    // Square-to-quad projective map: (u, v) in [0, 1]^2 to the quad, as the matrix
    // [a b c; d e f; g h 1]; its adjugate maps a frame point back to (u, v).
    const double x0 = q[0].x, y0 = q[0].y, x1 = q[1].x, y1 = q[1].y;
    const double x2 = q[2].x, y2 = q[2].y, x3 = q[3].x, y3 = q[3].y;
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    double a, b, c, d, e, f, g = 0, h = 0;
    if (std::fabs(sx) < 1e-9 && std::fabs(sy) < 1e-9) {
        a = x1 - x0; b = x3 - x0; c = x0;
        d = y1 - y0; e = y3 - y0; f = y0;
    } else {
        const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
        const double den = dx1 * dy2 - dx2 * dy1;
        if (std::fabs(den) < 1e-12)
            return;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
        a = x1 - x0 + g * x1; b = x3 - x0 + h * x3; c = x0;
        d = y1 - y0 + g * y1; e = y3 - y0 + h * y3; f = y0;
    }
    const double A = e - f * h, B = c * h - b, C = b * f - c * e;
    const double D = f * g - d, E = a - c * g, F = c * d - a * f;
    const double G = d * h - e * g, H = b * g - a * h, I = a * e - b * d;

    const double dMinX = std::min({x0, x1, x2, x3}), dMaxX = std::max({x0, x1, x2, x3});
    const double dMinY = std::min({y0, y1, y2, y3}), dMaxY = std::max({y0, y1, y2, y3});
    const int bx0 = std::max(0, static_cast<int>(std::floor(std::max(dMinX, -1.0))) - 1);
    const int by0 = std::max(0, static_cast<int>(std::floor(std::max(dMinY, -1.0))) - 1);
    const int bx1 = std::min(nWidth, static_cast<int>(std::ceil(std::min(dMaxX, 1e7))) + 1);
    const int by1 = std::min(nHeight, static_cast<int>(std::ceil(std::min(dMaxY, 1e7))) + 1);
    if (bx1 <= bx0 || by1 <= by0)
        return;

    const double dScaleU = std::max(Dist(q[0], q[1]), Dist(q[3], q[2]));
    const double dScaleV = std::max(Dist(q[0], q[3]), Dist(q[1], q[2]));
    const double dMarginU = bSmoothEdges ? 0.5 / std::max(dScaleU, 1.0) : 0.0;
    const double dMarginV = bSmoothEdges ? 0.5 / std::max(dScaleV, 1.0) : 0.0;

    const int nSrcX0 = static_cast<int>(std::floor(sx0));
    const int nSrcY0 = static_cast<int>(std::floor(sy0));
    const int nSrcX1 = std::max(nSrcX0, static_cast<int>(std::ceil(sx1)) - 1);
    const int nSrcY1 = std::max(nSrcY0, static_cast<int>(std::ceil(sy1)) - 1);
    const double dSpanX = sx1 - sx0, dSpanY = sy1 - sy0;
    const size_t nStride = static_cast<size_t>(nWidth) * 4;
    nShade = std::clamp(nShade, 0, 256);
    nAlpha = std::clamp(nAlpha, 0, 256);

    for (int y = by0; y < by1; ++y) {
        const double py = y + 0.5;
        double U = A * (bx0 + 0.5) + B * py + C;
        double V = D * (bx0 + 0.5) + E * py + F;
        double W = G * (bx0 + 0.5) + H * py + I;
        uint8_t* pRow = pDst + y * nStride;
        for (int x = bx0; x < bx1; ++x, U += A, V += D, W += G) {
            if (std::fabs(W) < 1e-12)
                continue;
            double u = U / W, v = V / W;
            if (u < -dMarginU || u > 1 + dMarginU || v < -dMarginV || v > 1 + dMarginV)
                continue;
            int nCover = 256;
            if (bSmoothEdges) {
                const double cu = std::clamp(std::min(u, 1 - u) * dScaleU + 0.5, 0.0, 1.0);
                const double cv = std::clamp(std::min(v, 1 - v) * dScaleV + 0.5, 0.0, 1.0);
                nCover = static_cast<int>(cu * cv * 256);
                if (nCover <= 0)
                    continue;
            }
            u = std::clamp(u, 0.0, 1.0);
            v = std::clamp(v, 0.0, 1.0);
            const double fx = std::clamp(sx0 + u * dSpanX - 0.5, double(nSrcX0), double(nSrcX1));
            const double fy = std::clamp(sy0 + v * dSpanY - 0.5, double(nSrcY0), double(nSrcY1));
            const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
            const int wx = static_cast<int>((fx - ix) * 256), wy = static_cast<int>((fy - iy) * 256);
            const int ix1 = std::min(ix + 1, nSrcX1), iy1 = std::min(iy + 1, nSrcY1);
            const uint8_t* p00 = pSrc + iy * nStride + ix * 4;
            const uint8_t* p01 = pSrc + iy * nStride + ix1 * 4;
            const uint8_t* p10 = pSrc + iy1 * nStride + ix * 4;
            const uint8_t* p11 = pSrc + iy1 * nStride + ix1 * 4;
            uint8_t* pOut = pRow + x * 4;
            int nOut[4];
            for (int k = 0; k < 4; ++k) {
                const int top = p00[k] * (256 - wx) + p01[k] * wx;
                const int bottom = p10[k] * (256 - wx) + p11[k] * wx;
                nOut[k] = (top * (256 - wy) + bottom * wy) >> 16;
            }
            for (int k = 0; k < 3; ++k)
                pOut[k] = static_cast<uint8_t>((nOut[k] * nShade) >> 8);
            const int nA = (((nOut[3] * nAlpha) >> 8) * nCover) >> 8;
            if (nCover < 256 && pOut[3] != 0) {
                // Edge pixel over something already drawn: blend instead of replacing, so
                // that neighbouring faces meet without a seam.
                const int nBack = pOut[3] * (256 - nCover) >> 8;
                const int nSum = nA + nBack;
                if (nSum > 0)
                    for (int k = 0; k < 3; ++k)
                        pOut[k] = static_cast<uint8_t>(
                            (((nOut[k] * nShade) >> 8) * nA + pOut[k] * nBack) / nSum);
                pOut[3] = static_cast<uint8_t>(std::min(255, nSum));
            } else {
                pOut[3] = static_cast<uint8_t>(nA);
            }
        }
    }
}

void ApplyMask(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, const uint8_t* pMask,
               int nMaskStride, bool bInvert)
{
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

void CompositePremultipliedOver(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pLayer,
                                int nLayerStride)
{
    for (int y = 0; y < nHeight; ++y) {
        const uint8_t* l = pLayer + static_cast<size_t>(y) * nLayerStride;
        uint8_t* d = pDst + static_cast<size_t>(y) * nWidth * 4;
        for (int x = 0; x < nWidth; ++x, l += 4, d += 4) {
            const int la = l[3];
            if (la == 0)
                continue;
            const int nBack = d[3] * (255 - la) / 255;
            const int nOutA = la + nBack;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<uint8_t>(std::min(255, (l[k] * 255 + d[k] * nBack) / nOutA));
            d[3] = static_cast<uint8_t>(nOutA);
        }
    }
}

void RectCorners(double x0, double y0, double x1, double y1, int nWidth, int nHeight,
                 _tagPoint3 out[4])
{
    const double cx = nWidth / 2.0, cy = nHeight / 2.0;
    out[0] = {x0 - cx, y0 - cy, 0};
    out[1] = {x1 - cx, y0 - cy, 0};
    out[2] = {x1 - cx, y1 - cy, 0};
    out[3] = {x0 - cx, y1 - cy, 0};
}

_tagPoint3 RotateAboutY(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre)
{
    const double cs = std::cos(dAngle), sn = std::sin(dAngle);
    const double x = pt.x - centre.x, z = pt.z - centre.z;
    return {centre.x + x * cs - z * sn, pt.y, centre.z + x * sn + z * cs};
}

_tagPoint3 RotateAboutX(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre)
{
    const double cs = std::cos(dAngle), sn = std::sin(dAngle);
    const double y = pt.y - centre.y, z = pt.z - centre.z;
    return {pt.x, centre.y + y * cs - z * sn, centre.z + y * sn + z * cs};
}

bool Project(const _tagPoint3& pt, double dEye, int nWidth, int nHeight, _tagPointF& out)
{
    const double dDepth = dEye + pt.z;
    if (dDepth <= dEye * 0.05)
        return false;
    const double s = dEye / dDepth;
    out.x = nWidth / 2.0 + pt.x * s;
    out.y = nHeight / 2.0 + pt.y * s;
    return true;
}

void DrawQuad3D(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0,
                double sy0, double sx1, double sy1, const _tagPoint3 corners[4], double dEye,
                int nShade, int nAlpha, bool bCull, bool bSmoothEdges)
{
    _tagPointF q[4];
    for (int i = 0; i < 4; ++i)
        if (!Project(corners[i], dEye, nWidth, nHeight, q[i]))
            return;
    if (bCull && SignedArea(q) <= 0)
        return;
    DrawQuad(pDst, nWidth, nHeight, pSrc, sx0, sy0, sx1, sy1, q, nShade, nAlpha, bSmoothEdges);
}
