// ICanvas: the one drawing interface of the toolkit. Every control, window and
// effect mask draws through it; a back end implements it once per target (cairo and
// Pango on Linux, GDI+ on Windows), and nothing above this header knows which.
//
// Pixels: a canvas draws into premultiplied B, G, R, A bytes, top-down (the layout
// of a 32-bit top-down DIB section and of cairo's ARGB32). Coordinates are layout
// pixels (doubles; integer values fall on pixel edges); the canvas multiplies them by
// its scale, so a control draws the same at every display scale. Colours are
// ARGBCOLOR 0xAARRGGBB with straight alpha.
//
// State: Save and Restore keep the clip and the translation on a stack; every Clip
// narrows the current clip; a Restore without its Save is ignored. Paths are built with MoveTo ...
// ClosePath and used by one FillPath or StrokePath, which clears them.
//
// Threads: a canvas and an image belong to the thread that uses them; two canvases
// may be used on two threads at once (the effects draw their masks on their own
// thread). Failures: a canvas that cannot be made is null; drawing never throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/WinDef.h"

namespace DuiLib {

struct TRectF {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

inline TRectF ToRectF(const RECT& rc) {
    return TRectF{static_cast<double>(rc.left), static_cast<double>(rc.top),
                  static_cast<double>(rc.right), static_cast<double>(rc.bottom)};
}

// A picture the canvas can draw, with its pixels in the canvas' byte order.
// Width and Height are in image pixels; LayoutWidth and LayoutHeight are the size it
// covers when drawn at its natural size (a picture made for a display scale of 2 has
// twice as many pixels as layout pixels).
class IRenderImage {
public:
    virtual ~IRenderImage() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual double LayoutWidth() const = 0;
    virtual double LayoutHeight() const = 0;
};

// How a stroked path ends and turns.
enum class ELineStyle { Butt, Round };

class ICanvas {
public:
    virtual ~ICanvas() = default;

    // Device pixels per layout pixel.
    virtual double Scale() const = 0;
    // The pixel memory drawn into and its size in device pixels. Drawing may be
    // buffered: Flush makes the bytes complete before they are read or changed
    // directly; MarkDirty tells the canvas they were changed behind its back.
    virtual uint8_t* Pixels() = 0;
    virtual int PixelWidth() const = 0;
    virtual int PixelHeight() const = 0;
    virtual int Stride() const = 0;
    virtual void Flush() = 0;
    virtual void MarkDirty() = 0;

    virtual void Save() = 0;
    virtual void Restore() = 0;
    virtual void Translate(double dx, double dy) = 0;
    virtual void ClipRect(const TRectF& rc) = 0;
    // Rounded rectangle with corner radii rx, ry (0: square corners).
    virtual void ClipRoundRect(const TRectF& rc, double rx, double ry) = 0;

    // Makes every pixel inside the clip fully transparent.
    virtual void Clear() = 0;
    virtual void FillRect(const TRectF& rc, ARGBCOLOR color) = 0;
    // A linear gradient from the top (bVertical) or left edge to the opposite one.
    virtual void FillGradient(const TRectF& rc, ARGBCOLOR first, ARGBCOLOR second,
                              bool bVertical) = 0;
    virtual void FillRoundRect(const TRectF& rc, double rx, double ry, ARGBCOLOR color) = 0;
    // A line dWidth wide, centred on the rectangle's edge.
    virtual void StrokeRoundRect(const TRectF& rc, double rx, double ry, double dWidth,
                                 ARGBCOLOR color) = 0;

    // Paths.
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    // A circular arc around (cx, cy) from angle a0 to a1 (radians, clockwise on screen,
    // 0 pointing right), joined to the current point by a line.
    virtual void Arc(double cx, double cy, double r, double a0, double a1) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void ClosePath() = 0;
    virtual void FillPath(ARGBCOLOR color) = 0;
    virtual void StrokePath(double dWidth, ARGBCOLOR color, ELineStyle eStyle) = 0;

    // Draws the part rcSource (image pixels) of the image over rcDest, scaled,
    // with dAlpha (0..1) times the image's own alpha. An image whose pixels fall on
    // the canvas' pixels one to one is copied unfiltered; otherwise it is filtered.
    virtual void DrawImage(const IRenderImage& image, const TRectF& rcSource, const TRectF& rcDest,
                           double dAlpha) = 0;

    // Text in the font, laid out in rc with the DT_ flags (single line, word break,
    // end ellipsis, alignment), clipped to rc. Returns the extent the text needed
    // and whether it fitted (false when it was ellipsized or ran past rc).
    virtual bool DrawText(const TRectF& rc, const std::wstring& strText, HFONT hFont,
                          ARGBCOLOR color, UINT nFlags, SIZE* pNeeded) = 0;
};

// The canvas a device context draws through: whoever makes a context for painting
// (a window's paint, GenerateBitmap) sets it, and removes it (null) before the
// context or the canvas goes. Null for a context without one. UI thread only.
// A memory context with a 32-bit bitmap selected (CreateBitmap32, Gdi.h) draws
// through a canvas over the bitmap at scale 1 on both targets; on Windows that canvas
// is only valid until the next change of the context's bitmap.
ICanvas* GetDCCanvas(HDC hDC);
void SetDCCanvas(HDC hDC, ICanvas* pCanvas);

// A canvas over pixel memory (premultiplied BGRA, see above) of nWidth x nHeight
// device pixels and nStride bytes per row, drawing at dScale device pixels per
// layout pixel. The memory stays the caller's and must outlive the canvas.
std::unique_ptr<ICanvas> CreatePixelCanvas(uint8_t* pPixels, int nWidth, int nHeight, int nStride,
                                           double dScale);

// Images. From a PNG file (a host path), for drawing at dScale pixels per layout
// pixel; null when the file is missing or not a PNG. From premultiplied BGRA pixels
// (copied).
std::unique_ptr<IRenderImage> LoadPngImage(const std::string& strHostPath, double dScale);
std::unique_ptr<IRenderImage> CreateImageFromPixels(const uint8_t* pPixels, int nWidth, int nHeight,
                                                    int nStride, double dScale);
// Writes premultiplied BGRA pixels to a PNG file; false on failure.
bool SavePixelsAsPng(const std::string& strHostPath, const uint8_t* pPixels, int nWidth,
                     int nHeight, int nStride);

// Largest font size in pixels; smaller than 1 and larger sizes are clamped.
constexpr int MAX_FONT_PX = 1024;

// Fonts, freed with DeleteObject. The size is in layout pixels, clamped to
// 1..MAX_FONT_PX. A family the system lacks falls back to the language's default
// face, never to nothing.
HFONT CreateUIFont(const std::wstring& strFamily, int nSizePx, bool bBold, bool bUnderline,
                   bool bItalic);
// Language code of the UI text ("ja", "zh_CN", "en"); process-wide, set before
// windows are made.
void SetTextLanguage(const std::string& strCode);
std::string GetTextLanguage();

// Text without a canvas, in layout pixels. The language set by SetTextLanguage
// ("ja", "zh_CN", "en") picks glyph forms and the fonts that serve it.
SIZE MeasureTextSingleLine(const std::wstring& strText, HFONT hFont);
SIZE MeasureText(const std::wstring& strText, HFONT hFont, int nWidth, UINT nFlags);
// The x offset of the caret before each UTF-16 unit of a single-line text, and after
// the last one (strText.size() + 1 values; the offset of a unit inside a surrogate
// pair or cluster is that of the cluster's start).
std::vector<double> MeasureCaretOffsets(const std::wstring& strText, HFONT hFont);

}  // namespace DuiLib
