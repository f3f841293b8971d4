/*
 * Lets the toolkit's HDC be drawn through a canvas. Outside Windows the file supplies the GDI
 * calls over light handle structs: a context builds a pixel canvas over the bitmap selected into
 * it, bitmaps are zeroed 32-bit pixel vectors, and regions are boxes with an elliptical corner.
 * BlendBitmapOnCanvas reads the source context's bitmap and draws it as an image on the
 * destination's canvas. Outside Windows BitBlt and AlphaBlend use it, and AlphaBlendCanvas uses it
 * on both platforms. CCanvasDC binds a canvas to a new memory context for its lifetime, and the
 * premultiply helpers convert between straight and premultiplied alpha.
 */
#include "toolkit/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "toolkit/TextLayout.h"

namespace {

// The pixels of the bitmap selected into a context (premultiplied BGRA, top-down);
// false when it has none the canvas can read.
struct TBitmapPixels {
    // Points into the bitmap's own pixels, not a copy.
    const uint8_t* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    // Bytes per row: bmWidthBytes on Windows, exactly width times 4 elsewhere.
    int nStride = 0;
};

bool SelectedBitmapPixels(HDC hdc, TBitmapPixels* pPixels) {
    if (!hdc) return false;
#ifdef _WIN32
    HGDIOBJ hBitmap = ::GetCurrentObject(hdc, OBJ_BITMAP);
    DIBSECTION ds{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section, so other bitmaps, formats other
    // than 32 bits, or bits not in memory all fail.
    if (!hBitmap || ::GetObjectW(hBitmap, sizeof(ds), &ds) != sizeof(ds) ||
        ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits)
        return false;
    *pPixels = TBitmapPixels{static_cast<const uint8_t*>(ds.dsBm.bmBits), ds.dsBm.bmWidth,
                             ds.dsBm.bmHeight, ds.dsBm.bmWidthBytes};
#else
    // A context with no bitmap selected has nothing to read.
    if (!hdc->m_hBitmap) return false;
    const HBITMAP hBitmap = hdc->m_hBitmap;
    *pPixels = TBitmapPixels{hBitmap->m_vecBits.data(), hBitmap->m_nWidth, hBitmap->m_nHeight,
                             hBitmap->m_nWidth * 4};
#endif
    return true;
}

// Draws the part of the source context's bitmap over the destination rectangle of
// the destination's canvas, scaled. bCopy replaces what the rectangle held; otherwise
// the source goes over it. bOpaque counts every source pixel as opaque.
bool BlendBitmapOnCanvas(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                         int xSrc, int ySrc, int wSrc, int hSrc, double dAlpha, bool bCopy,
                         bool bOpaque) {
    DuiLib::ICanvas* pCanvas = DuiLib::GetDCCanvas(hdcDest);
    TBitmapPixels source;
    // An empty rectangle on either side, or a destination without a canvas, draws nothing and
    // returns false.
    if (!pCanvas || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0) return false;
    // Drawing still on its way into the source's pixels lands first.
    if (DuiLib::ICanvas* pSrcCanvas = DuiLib::GetDCCanvas(hdcSrc)) pSrcCanvas->Flush();
    if (!SelectedBitmapPixels(hdcSrc, &source)) return false;
    std::unique_ptr<DuiLib::IRenderImage> pImage;
    if (bOpaque) {
        // Premultiplied pixels over black keep their colour bytes and become opaque.
        std::vector<uint8_t> vecOpaque(static_cast<size_t>(source.nWidth) * source.nHeight * 4);
        for (int y = 0; y < source.nHeight; ++y)
            std::memcpy(vecOpaque.data() + static_cast<size_t>(y) * source.nWidth * 4,
                        source.pBits + static_cast<size_t>(y) * source.nStride,
                        static_cast<size_t>(source.nWidth) * 4);
        for (size_t i = 3; i < vecOpaque.size(); i += 4) vecOpaque[i] = 255;
        pImage = DuiLib::CreateImageFromPixels(vecOpaque.data(), source.nWidth, source.nHeight,
                                               source.nWidth * 4, 1.0);
    } else {
        // Otherwise the image is built from the source's pixels with its own stride.
        pImage = DuiLib::CreateImageFromPixels(source.pBits, source.nWidth, source.nHeight,
                                               source.nStride, 1.0);
    }
    if (!pImage) return false;
    // The source rectangle is mapped onto the destination rectangle, so differing sizes scale the
    // image.
    const DuiLib::TRectF rcDest{static_cast<double>(xDest), static_cast<double>(yDest),
                                static_cast<double>(xDest + wDest),
                                static_cast<double>(yDest + hDest)};
    const DuiLib::TRectF rcSource{static_cast<double>(xSrc), static_cast<double>(ySrc),
                                  static_cast<double>(xSrc + wSrc),
                                  static_cast<double>(ySrc + hSrc)};
    pCanvas->Save();
    // Drawing is limited to the destination. With bCopy the area is cleared first, so transparent
    // source pixels leave transparency rather than the old content. Save and Restore keep the clip
    // from leaking to later drawing.
    pCanvas->ClipRect(rcDest);
    if (bCopy) pCanvas->Clear();
    pCanvas->DrawImage(*pImage, rcSource, rcDest, dAlpha);
    pCanvas->Restore();
    return true;
}

}  // namespace

#ifndef _WIN32
// The GDI calls themselves: on Windows they are the system's.

HDC CreateCompatibleDC(HDC) { return new HDC__; }

BOOL DeleteDC(HDC hdc) {
    if (!hdc) return FALSE;
    // The canvas is detached before the context is freed, so the registry keeps no pointer to a
    // deleted context.
    DuiLib::SetDCCanvas(hdc, nullptr);
    delete hdc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject) {
    if (!hdc || !hObject) return nullptr;
    if (hObject->m_nKind == GDI_BITMAP) {
        HBITMAP hOld = hdc->m_hBitmap;
        HBITMAP hBitmap = static_cast<HBITMAP>(hObject);
        // Selecting a bitmap detaches the old canvas, builds a pixel canvas over the new bitmap's
        // vector, registers it, and returns the previous bitmap.
        DuiLib::SetDCCanvas(hdc, nullptr);
        hdc->m_pCanvas = DuiLib::CreatePixelCanvas(hBitmap->m_vecBits.data(), hBitmap->m_nWidth,
                                                   hBitmap->m_nHeight, hBitmap->m_nWidth * 4, 1.0);
        hdc->m_hBitmap = hBitmap;
        DuiLib::SetDCCanvas(hdc, hdc->m_pCanvas.get());
        return hOld;
    }
    if (hObject->m_nKind == GDI_FONT) {
        HFONT hOld = hdc->m_hFont;
        // A font is only recorded; GetTextExtentPoint32W and GetDCFont read it. Other object kinds
        // return null and change nothing.
        hdc->m_hFont = static_cast<HFONT>(hObject);
        return hOld;
    }
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ hObject) {
    if (!hObject) return FALSE;
    delete hObject;
    return TRUE;
}

int GetObjectW(HGDIOBJ hObject, int nSize, void* pOut) {
    // Only bitmaps fill a BITMAP. The return is the byte count, or 0 for any other kind, a null
    // pointer or a buffer too small.
    if (!hObject || hObject->m_nKind != GDI_BITMAP || !pOut ||
        nSize < static_cast<int>(sizeof(BITMAP)))
        return 0;
    HBITMAP hBitmap = static_cast<HBITMAP>(hObject);
    BITMAP bm;
    bm.bmWidth = hBitmap->m_nWidth;
    bm.bmHeight = hBitmap->m_nHeight;
    bm.bmWidthBytes = hBitmap->m_nWidth * 4;
    bm.bmBits = hBitmap->m_vecBits.data();
    std::memcpy(pOut, &bm, sizeof(bm));
    return sizeof(BITMAP);
}

int SetBkMode(HDC hdc, int nMode) {
    if (!hdc) return 0;
    int nOld = hdc->m_nBkMode;
    hdc->m_nBkMode = nMode;
    return nOld;
}

BOOL GetTextExtentPoint32W(HDC hdc, LPCTSTR pstrText, int nLength, SIZE* pSize) {
    if (!hdc || !pstrText || !pSize || nLength < 0) return FALSE;
    // Exactly nLength characters are taken, so the text needs no terminator; it is measured in the
    // context's selected font.
    std::wstring strText(pstrText, static_cast<size_t>(nLength));
    *pSize = DuiLib::MeasureTextSingleLine(strText, hdc->m_hFont);
    return TRUE;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend) {
    // Only source-over is supported. SourceConstantAlpha 0 to 255 becomes 0 to 1, so 128 gives
    // about 0.50.
    if (blend.BlendOp != AC_SRC_OVER) return FALSE;
    // Without per-pixel alpha the source counts as opaque.
    const bool bOpaque = !(blend.AlphaFormat & AC_SRC_ALPHA);
    return BlendBitmapOnCanvas(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc,
                               blend.SourceConstantAlpha / 255.0, false, bOpaque)
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, UINT) {
    // The raster operation is ignored: cx by cy pixels are copied 1:1 and replace the destination
    // pixels.
    return BlendBitmapOnCanvas(hdcDest, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, 1.0, true, false)
               ? TRUE
               : FALSE;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return CreateRoundRectRgn(left, top, right, bottom, 0, 0);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int nWidth, int nHeight) {
    auto* hRgn = new HRGN__;
    hRgn->m_nKind = GDI_REGION;
    // Swapped edges give the same box. The corner ellipse is clamped to between 0 and the box
    // size.
    hRgn->m_rc = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom)};
    hRgn->m_nEllipseW = std::max(0, std::min(nWidth, hRgn->m_rc.right - hRgn->m_rc.left));
    hRgn->m_nEllipseH = std::max(0, std::min(nHeight, hRgn->m_rc.bottom - hRgn->m_rc.top));
    return hRgn;
}

BOOL PtInRegion(HRGN hRgn, int x, int y) {
    if (!hRgn) return FALSE;
    const RECT& rc = hRgn->m_rc;
    // The box is half-open: the right and bottom edges are outside.
    if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) return FALSE;
    double rx = hRgn->m_nEllipseW / 2.0;
    double ry = hRgn->m_nEllipseH / 2.0;
    if (rx <= 0 || ry <= 0) return TRUE;
    // Test the pixel's centre against the corner ellipse of its quadrant.
    double px = x + 0.5;
    double py = y + 0.5;
    // Each coordinate is clamped to the centre of its quadrant's corner ellipse. Pixels in the
    // middle bands keep their own coordinate, so their offset is 0 and they pass. In box 0..10
    // with ellipse 4 (radius 2), pixel (0,0) has centre 0.5 and offsets -0.75 each, giving 1.125,
    // so it is outside; pixel (1,1) gives 0.125, so it is inside.
    double cx = px < rc.left + rx ? rc.left + rx : (px > rc.right - rx ? rc.right - rx : px);
    double cy = py < rc.top + ry ? rc.top + ry : (py > rc.bottom - ry ? rc.bottom - ry : py);
    double dx = (px - cx) / rx;
    double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0 ? TRUE : FALSE;
}

int GetRgnBox(HRGN hRgn, RECT* pRect) {
    if (!hRgn || !pRect) return 0;
    *pRect = hRgn->m_rc;
    // Every region reports the same kind, round corners included.
    return 2;
}

#endif  // !_WIN32

#ifdef _WIN32

HBITMAP CreateBitmap32(int nWidth, int nHeight, void** ppBits) {
    // Each side must be 1 to 16384 pixels.
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384) return nullptr;
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    // A negative height makes the DIB top-down, matching the layout the canvas reads.
    bmi.bmiHeader.biHeight = -nHeight;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    // The system clears a new DIB section to zero: transparent.
    HBITMAP hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (!hBitmap || !pBits) {
        // A handle without bits is freed, so a failure returns null and leaks nothing.
        if (hBitmap) ::DeleteObject(hBitmap);
        return nullptr;
    }
    if (ppBits) *ppBits = pBits;
    return hBitmap;
}

namespace {

bool IsRoundRectRgn(HRGN hRgn, const RECT& rc, int nWidth, int nHeight) {
    // A round rectangle region covers one pixel less to the right and bottom than
    // its corners say, so its box's edges plus one make it again.
    HRGN hTry = ::CreateRoundRectRgn(rc.left, rc.top, rc.right + 1, rc.bottom + 1, nWidth, nHeight);
    if (!hTry) return false;
    const bool bEqual = ::EqualRgn(hRgn, hTry) != FALSE;
    ::DeleteObject(hTry);
    return bEqual;
}

}  // namespace

SIZE GetRgnCorner(HRGN hRgn) {
    // The system's region keeps no corner; find the round rectangle it equals.
    // Round corners (equal sides) come first, then every corner up to 64 pixels.
    RECT rc{};
    // Only complex regions are searched; a plain rectangle has no corner and gives 0 by 0.
    if (!hRgn || ::GetRgnBox(hRgn, &rc) != COMPLEXREGION) return SIZE{};
    const int nMaxW = std::min<int>(rc.right - rc.left, 64);
    const int nMaxH = std::min<int>(rc.bottom - rc.top, 64);
    // Equal-sided corners from 2 upward are tried first, then unequal pairs, each bounded by 64
    // and the box size. The first match wins, at the cost of one region build per try.
    for (int n = 2; n <= std::min(nMaxW, nMaxH); ++n)
        if (IsRoundRectRgn(hRgn, rc, n, n)) return SIZE{n, n};
    for (int w = 2; w <= nMaxW; ++w)
        for (int h = 2; h <= nMaxH; ++h)
            if (w != h && IsRoundRectRgn(hRgn, rc, w, h)) return SIZE{w, h};
    return SIZE{};
}

#else

HBITMAP CreateBitmap32(int nWidth, int nHeight, void** ppBits) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384) return nullptr;
    auto* hBitmap = new HBITMAP__;
    hBitmap->m_nKind = GDI_BITMAP;
    hBitmap->m_nWidth = nWidth;
    hBitmap->m_nHeight = nHeight;
    // Pixels start zeroed, which is transparent, with rows packed at width times 4.
    hBitmap->m_vecBits.assign(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight) * 4, 0);
    if (ppBits) *ppBits = hBitmap->m_vecBits.data();
    return hBitmap;
}

SIZE GetRgnCorner(HRGN hRgn) {
    if (!hRgn) return SIZE{};
    // The corner is the ellipse size stored when the region was made.
    return SIZE{hRgn->m_nEllipseW, hRgn->m_nEllipseH};
}

#endif  // _WIN32

namespace DuiLib {

CCanvasDC::CCanvasDC(std::unique_ptr<ICanvas> pCanvas) {
    // A null canvas leaves the object empty. On success the new context is registered with the
    // canvas, and the object owns both.
    if (!pCanvas) return;
    m_hDC = ::CreateCompatibleDC(nullptr);
    if (!m_hDC) return;
    m_pCanvas = std::move(pCanvas);
    SetDCCanvas(m_hDC, m_pCanvas.get());
}

CCanvasDC::~CCanvasDC() { Reset(); }

CCanvasDC::CCanvasDC(CCanvasDC&& other) noexcept
    : m_hDC(std::exchange(other.m_hDC, nullptr)), m_pCanvas(std::move(other.m_pCanvas)) {}

CCanvasDC& CCanvasDC::operator=(CCanvasDC&& other) noexcept {
    if (this != &other) {
        // A self-move is ignored; otherwise the object's own context and canvas are released
        // before taking the other's.
        Reset();
        m_hDC = std::exchange(other.m_hDC, nullptr);
        m_pCanvas = std::move(other.m_pCanvas);
    }
    return *this;
}

void CCanvasDC::Reset() {
    if (m_hDC) {
        // The context is detached before it is deleted and before the canvas it points at is
        // freed.
        SetDCCanvas(m_hDC, nullptr);
        ::DeleteDC(m_hDC);
        m_hDC = nullptr;
    }
    m_pCanvas.reset();
}

CCanvasDC CreateDCForCanvas(std::unique_ptr<ICanvas> pCanvas) {
    return CCanvasDC(std::move(pCanvas));
}

BOOL AlphaBlendCanvas(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                      int ySrc, int wSrc, int hSrc, uint8_t nConstantAlpha) {
    return BlendBitmapOnCanvas(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc,
                               nConstantAlpha / 255.0, false, false)
               ? TRUE
               : FALSE;
}

HFONT GetDCFont(HDC hdc) {
#ifdef _WIN32
    if (!hdc) return nullptr;
    HGDIOBJ hFont = ::GetCurrentObject(hdc, OBJ_FONT);
    // A context starts with the stock system font: that is "none selected".
    return hFont == ::GetStockObject(SYSTEM_FONT) ? nullptr : static_cast<HFONT>(hFont);
#else
    return hdc ? hdc->m_hFont : nullptr;
#endif
}

void PremultiplyPixels(uint8_t* pBits, size_t nPixels) {
    // Each BGRA pixel is scaled by its alpha, rounded to the nearest value: 200 at alpha 128 gives
    // (25600 + 127) / 255 = 100. Opaque pixels are skipped because they would not change.
    for (size_t i = 0; i < nPixels; ++i) {
        uint8_t* p = pBits + i * 4;
        unsigned a = p[3];
        if (a == 255) continue;
        p[0] = static_cast<uint8_t>((p[0] * a + 127) / 255);
        p[1] = static_cast<uint8_t>((p[1] * a + 127) / 255);
        p[2] = static_cast<uint8_t>((p[2] * a + 127) / 255);
    }
}

void UnpremultiplyPixels(uint8_t* pBits, size_t nPixels) {
    // Colour is divided by alpha with rounding and capped at 255, since a premultiplied byte can
    // exceed its alpha. 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a round trip from 200
    // loses 1. Alpha 0 zeroes the colour.
    for (size_t i = 0; i < nPixels; ++i) {
        uint8_t* p = pBits + i * 4;
        unsigned a = p[3];
        if (a == 255) continue;
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
            continue;
        }
        p[0] = static_cast<uint8_t>(std::min(255u, (p[0] * 255 + a / 2) / a));
        p[1] = static_cast<uint8_t>(std::min(255u, (p[1] * 255 + a / 2) / a));
        p[2] = static_cast<uint8_t>(std::min(255u, (p[2] * 255 + a / 2) / a));
    }
}

}  // namespace DuiLib
