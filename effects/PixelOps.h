// Pixel routines shared by the effects. Pictures are nWidth x nHeight pixels of 4 bytes
// (B, G, R, A, straight alpha; see EffectParam.h) with rows of nWidth * 4 bytes. Every routine
// that takes positions clips them to the picture, except BlitRect, whose caller guarantees
// that both rectangles lie inside their pictures. Pure functions of their arguments: safe on
// any thread as long as two threads do not write the same memory.
#pragma once

#include <cstdint>

struct _tagPointF {
    double x;
    double y;
};

// alpha = alpha * factor for every pixel, in 16.16 fixed point (factor * 65536 truncated,
// product shifted right by 16); colour bytes unchanged. Factors outside 0..1 are clamped.
void ScaleAlpha(uint8_t* pPixels, int nWidth, int nHeight, double dFactor);

// Copies rows y0..y1-1, columns x0..x1-1 of pDst from pSrc starting at (sx, sy). Strides are
// in bytes. Overlapping copies are allowed.
void BlitRect(uint8_t* pDst, int nDstStride, int x0, int y0, int x1, int y1, const uint8_t* pSrc,
              int nSrcStride, int sx, int sy);

void ClearPixels(uint8_t* pPixels, int nWidth, int nHeight);
void CopyPixels(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight);
// Clears the rectangle [x0, x1) x [y0, y1), clipped to the picture.
void ClearRect(uint8_t* pPixels, int nWidth, int nHeight, int x0, int y0, int x1, int y1);

// Copies the source rectangle (sx, sy, cw, ch) of pSrc to (dx, dy) in pDst; both pictures are
// nWidth x nHeight; the copy is clipped to both.
void CopyRectClipped(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int sx, int sy,
                     int cw, int ch, int dx, int dy);

// Clears pDst and copies the whole of pSrc shifted by (dx, dy).
void DrawShifted(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, int dx, int dy);

// The perspective quad mapping: draws the source rectangle (sx0, sy0)-(sx1, sy1) of pSrc (a
// picture of the same size as pDst) into the quadrilateral quad[0..3] of pDst (the images of
// the rectangle's top-left, top-right, bottom-right and bottom-left corners), with bilinear
// sampling. Pixels inside the quad are replaced; pixels outside it are left as they are.
// nShade (0..256) darkens the colours, nAlpha (0..256) scales the alpha. bSmoothEdges blends
// the quad's outline over one pixel. Degenerate quads draw nothing.
void DrawQuad(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0, double sy0,
              double sx1, double sy1, const _tagPointF quad[4], int nShade = 256, int nAlpha = 256,
              bool bSmoothEdges = true);

// Converts a straight-alpha frame into premultiplied pixels (same byte order); pDst has
// nDstStride bytes a row. For the caller that draws the frames with premultiplied alpha.
void PremultiplyFrame(uint8_t* pDst, int nDstStride, const uint8_t* pSrc, int nWidth, int nHeight);

// pDst = pSrc with each alpha scaled by the mask byte (0..255); pMask has nMaskStride bytes a
// row. With bInvert the mask counts as 255 - mask.
void ApplyMask(uint8_t* pDst, const uint8_t* pSrc, int nWidth, int nHeight, const uint8_t* pMask,
               int nMaskStride, bool bInvert);

// A point in the effects' 3-D space: x to the right, y down, z away from the viewer, origin
// at the picture's centre in the picture's plane.
struct _tagPoint3 {
    double x;
    double y;
    double z;
};

// The corners (top-left, top-right, bottom-right, bottom-left) of the picture rectangle
// [x0, x1) x [y0, y1) in 3-D space, in the picture plane.
void RectCorners(double x0, double y0, double x1, double y1, int nWidth, int nHeight,
                 _tagPoint3 out[4]);

// 1 - (1 - p)^2: fast at first, slowing to a stop at 1.
inline double EaseOut(double p) { return 1.0 - (1.0 - p) * (1.0 - p); }

// Rotations by dAngle (radians) about an axis through pCentre, parallel to y or to x.
_tagPoint3 RotateAboutY(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre);
_tagPoint3 RotateAboutX(const _tagPoint3& pt, double dAngle, const _tagPoint3& centre);

// Perspective projection onto the picture plane with the eye at distance dEye in front of the
// picture's centre; (nWidth, nHeight) places the origin. Returns false for a point at or
// behind the eye.
bool Project(const _tagPoint3& pt, double dEye, int nWidth, int nHeight, _tagPointF& out);

// Projects the four corners (top-left, top-right, bottom-right, bottom-left) and draws the
// source rectangle into them; nothing when a corner cannot be projected or, with bCull, when
// the quad faces away from the viewer.
void DrawQuad3D(uint8_t* pDst, int nWidth, int nHeight, const uint8_t* pSrc, double sx0, double sy0,
                double sx1, double sy1, const _tagPoint3 corners[4], double dEye, int nShade,
                int nAlpha, bool bCull, bool bSmoothEdges = true);
