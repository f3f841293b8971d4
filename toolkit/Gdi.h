// Drawing objects in the shape of the Windows GDI calls that window code uses:
// device contexts that lead to a canvas (Canvas.h), 32-bit bitmaps in pixel memory,
// fonts (made by the drawing back end), regions, text measuring and AlphaBlend.
// On Windows all of these are the system's own GDI; on Linux the toolkit provides
// them here. Either way the toolkit adds the same few helpers (end of the file).
//
// Pixels are the canvas' bytes: B, G, R, A, top-down, premultiplied alpha (the
// layout of a 32-bit top-down DIB section). A caller whose
// buffer holds straight alpha converts it first (PremultiplyPixels).
// Objects are owned by whoever created them and freed with DeleteObject/DeleteDC;
// a region handed to SetWindowRgn belongs to the window. UI thread only, except the
// pure pixel helpers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/WinDef.h"

#ifndef _WIN32
// The objects behind the handles. Window code uses only the handles; the
// definitions are here so that handles convert to HGDIOBJ as on Windows.
enum E_GDI_KIND { GDI_BITMAP = 1, GDI_FONT = 2, GDI_REGION = 3 };

struct HGDIOBJ__ {
    int m_nKind = 0;
    virtual ~HGDIOBJ__() = default;
};

struct HBITMAP__ : HGDIOBJ__ {
    std::vector<uint8_t> m_vecBits;  // m_nHeight rows of m_nWidth * 4 bytes
    int m_nWidth = 0;
    int m_nHeight = 0;
};

// A font: the drawing back end makes it (CreateUIFont, Canvas.h) as its own kind of
// HFONT__.
struct HFONT__ : HGDIOBJ__ {};

struct HRGN__ : HGDIOBJ__ {
    RECT m_rc;
    int m_nEllipseW = 0;
    int m_nEllipseH = 0;
};

struct HDC__ {
    std::unique_ptr<DuiLib::ICanvas> m_pCanvas;  // its own canvas (a selected bitmap's, or given)
    HBITMAP m_hBitmap = nullptr;
    HFONT m_hFont = nullptr;
    int m_nBkMode = OPAQUE;
};

// A memory device context; with hdc it shares nothing but the kind. Selecting a
// bitmap into it gives it a canvas over the bitmap's pixels (scale 1).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Selects a bitmap or font into a context and returns the previous one of that kind.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject);
BOOL DeleteObject(HGDIOBJ hObject);
// Fills a BITMAP record for a bitmap; returns the bytes written, 0 on failure.
int GetObjectW(HGDIOBJ hObject, int nSize, void* pOut);
int SetBkMode(HDC hdc, int nMode);
BOOL GetTextExtentPoint32W(HDC hdc, LPCTSTR pstrText, int nLength, SIZE* pSize);
// Blends the source context's bitmap onto the destination (AC_SRC_OVER; with
// AC_SRC_ALPHA the source's own alpha counts, times SourceConstantAlpha / 255).
BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend);
BOOL BitBlt(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, UINT nRop);
constexpr UINT SRCCOPY = 0x00CC0020;

// Regions: a rectangle or a rounded rectangle (corner ellipse nWidth x nHeight),
// with Windows' convention that right and bottom are outside.
HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int nWidth, int nHeight);
BOOL PtInRegion(HRGN hRgn, int x, int y);
// The bounding box; returns 0 for an invalid handle, 2 for a simple region.
int GetRgnBox(HRGN hRgn, RECT* pRect);
#endif  // !_WIN32

// The toolkit's additions, the same on both targets.

// A 32-bit top-down bitmap of w x h pixels (on Windows a DIB section), cleared to
// transparent; *ppBits (when given) receives its pixel memory. Null for a size of 0
// or less, or larger than 16384 on a side. Freed with DeleteObject.
HBITMAP CreateBitmap32(int nWidth, int nHeight, void** ppBits);

// The corner ellipse of a rounded rectangle region (0 x 0 for a rectangle or a
// region of another shape).
SIZE GetRgnCorner(HRGN hRgn);

namespace DuiLib {

// A device context that draws through a canvas it owns (GetDCCanvas leads to it
// while it lives). The context and its canvas go together when the owner goes, so
// neither can outlive or leak the other; a memory context on Windows, a toolkit
// context on Linux. Empty (Get() null) for a null canvas. UI thread only.
class CCanvasDC {
public:
    CCanvasDC() = default;
    explicit CCanvasDC(std::unique_ptr<ICanvas> pCanvas);
    ~CCanvasDC();
    CCanvasDC(CCanvasDC&& other) noexcept;
    CCanvasDC& operator=(CCanvasDC&& other) noexcept;
    CCanvasDC(const CCanvasDC&) = delete;
    CCanvasDC& operator=(const CCanvasDC&) = delete;

    HDC Get() const { return m_hDC; }
    ICanvas* Canvas() const { return m_pCanvas.get(); }
    explicit operator bool() const { return m_hDC != nullptr; }
    // Frees the context and the canvas now.
    void Reset();

private:
    HDC m_hDC = nullptr;
    std::unique_ptr<ICanvas> m_pCanvas;
};

// A context over the canvas; see CCanvasDC.
CCanvasDC CreateDCForCanvas(std::unique_ptr<ICanvas> pCanvas);

// AlphaBlend (AC_SRC_OVER, AC_SRC_ALPHA) of the source context's 32-bit bitmap
// (premultiplied) through the destination's canvas: the destination rectangle is in
// that canvas' units (layout pixels on a window's canvas, scaled and clipped as its
// drawing is), the source one in the bitmap's pixels. The system's AlphaBlend on
// Windows knows nothing of a canvas; this is the blend for a canvas context on both
// targets. FALSE when the destination has no canvas or the source no such bitmap.
BOOL AlphaBlendCanvas(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                      int ySrc, int wSrc, int hSrc, uint8_t nConstantAlpha);
// The font selected into the context; null when none was (the default font).
HFONT GetDCFont(HDC hdc);

// Pixel memory in the canvas' byte order: nHeight rows of nWidth * 4 bytes.
struct TPixelBuffer {
    int nWidth = 0;
    int nHeight = 0;
    std::vector<uint8_t> vecPixels;
    int Stride() const { return nWidth * 4; }
    bool IsEmpty() const { return nWidth <= 0 || nHeight <= 0; }
};

// Converts straight-alpha BGRA pixels to premultiplied ones in place, and back.
void PremultiplyPixels(uint8_t* pBits, size_t nPixels);
void UnpremultiplyPixels(uint8_t* pBits, size_t nPixels);

}  // namespace DuiLib
