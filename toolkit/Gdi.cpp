#include "toolkit/Gdi.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/TextLayout.h"

HBITMAP__::~HBITMAP__() {
    if (m_pSurface) cairo_surface_destroy(m_pSurface);
}

HDC CreateCompatibleDC(HDC) { return new HDC__; }

BOOL DeleteDC(HDC hdc) {
    if (!hdc) return FALSE;
    if (hdc->m_pOwnCairo) cairo_destroy(hdc->m_pOwnCairo);
    delete hdc;
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ hObject) {
    if (!hdc || !hObject) return nullptr;
    if (hObject->m_nKind == GDI_BITMAP) {
        HBITMAP hOld = hdc->m_hBitmap;
        if (hdc->m_pOwnCairo) {
            cairo_destroy(hdc->m_pOwnCairo);
            hdc->m_pOwnCairo = nullptr;
        }
        hdc->m_hBitmap = static_cast<HBITMAP>(hObject);
        hdc->m_pOwnCairo = cairo_create(hdc->m_hBitmap->m_pSurface);
        return hOld;
    }
    if (hObject->m_nKind == GDI_FONT) {
        HFONT hOld = hdc->m_hFont;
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
    if (!hObject || hObject->m_nKind != GDI_BITMAP || !pOut ||
        nSize < static_cast<int>(sizeof(BITMAP)))
        return 0;
    cairo_surface_t* pSurface = static_cast<HBITMAP>(hObject)->m_pSurface;
    cairo_surface_flush(pSurface);
    BITMAP bm;
    bm.bmWidth = cairo_image_surface_get_width(pSurface);
    bm.bmHeight = cairo_image_surface_get_height(pSurface);
    bm.bmWidthBytes = cairo_image_surface_get_stride(pSurface);
    bm.bmBits = cairo_image_surface_get_data(pSurface);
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
    std::wstring strText(pstrText, static_cast<size_t>(nLength));
    *pSize = DuiLib::MeasureTextSingleLine(strText, hdc->m_hFont);
    return TRUE;
}

static bool BlendSurfaces(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc,
                          int xSrc, int ySrc, int wSrc, int hSrc, double dAlpha, bool bCopy) {
    cairo_t* cr = DuiLib::GetDCCairo(hdcDest);
    if (!cr || !hdcSrc || !hdcSrc->m_hBitmap || wDest <= 0 || hDest <= 0 || wSrc <= 0 || hSrc <= 0)
        return false;
    cairo_surface_t* pSrc = hdcSrc->m_hBitmap->m_pSurface;
    cairo_surface_mark_dirty(pSrc);
    cairo_save(cr);
    cairo_rectangle(cr, xDest, yDest, wDest, hDest);
    cairo_clip(cr);
    cairo_translate(cr, xDest, yDest);
    cairo_scale(cr, static_cast<double>(wDest) / wSrc, static_cast<double>(hDest) / hSrc);
    cairo_set_source_surface(cr, pSrc, -xSrc, -ySrc);
    if (bCopy) cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint_with_alpha(cr, dAlpha);
    cairo_restore(cr);
    return true;
}

BOOL AlphaBlend(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                int ySrc, int wSrc, int hSrc, BLENDFUNCTION blend) {
    if (blend.BlendOp != AC_SRC_OVER) return FALSE;
    if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {
        // Without per-pixel alpha the source counts as opaque: blend an opaque copy.
        if (!hdcSrc || !hdcSrc->m_hBitmap) return FALSE;
        cairo_surface_t* pSrc = hdcSrc->m_hBitmap->m_pSurface;
        cairo_surface_flush(pSrc);
        int w = cairo_image_surface_get_width(pSrc);
        int h = cairo_image_surface_get_height(pSrc);
        void* pBits = nullptr;
        HBITMAP hCopy = CreateBitmap32(w, h, &pBits);
        if (!hCopy) return FALSE;
        cairo_t* cr = cairo_create(hCopy->m_pSurface);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_set_source_surface(cr, pSrc, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        uint8_t* p = static_cast<uint8_t*>(pBits);
        for (int i = 0; i < w * h; ++i) p[i * 4 + 3] = 255;
        HDC hTmp = CreateCompatibleDC(nullptr);
        SelectObject(hTmp, hCopy);
        bool bOk = BlendSurfaces(hdcDest, xDest, yDest, wDest, hDest, hTmp, xSrc, ySrc, wSrc, hSrc,
                                 blend.SourceConstantAlpha / 255.0, false);
        DeleteDC(hTmp);
        DeleteObject(hCopy);
        return bOk;
    }
    return BlendSurfaces(hdcDest, xDest, yDest, wDest, hDest, hdcSrc, xSrc, ySrc, wSrc, hSrc,
                         blend.SourceConstantAlpha / 255.0, false)
               ? TRUE
               : FALSE;
}

BOOL BitBlt(HDC hdcDest, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, UINT) {
    return BlendSurfaces(hdcDest, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, 1.0, true) ? TRUE : FALSE;
}

HBITMAP CreateBitmap32(int nWidth, int nHeight, void** ppBits) {
    if (nWidth <= 0 || nHeight <= 0 || nWidth > 16384 || nHeight > 16384) return nullptr;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    auto* hBitmap = new HBITMAP__;
    hBitmap->m_nKind = GDI_BITMAP;
    hBitmap->m_pSurface = pSurface;
    if (ppBits) *ppBits = cairo_image_surface_get_data(pSurface);
    return hBitmap;
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return CreateRoundRectRgn(left, top, right, bottom, 0, 0);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int nWidth, int nHeight) {
    auto* hRgn = new HRGN__;
    hRgn->m_nKind = GDI_REGION;
    hRgn->m_rc = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                      std::max(top, bottom)};
    hRgn->m_nEllipseW = std::max(0, std::min(nWidth, hRgn->m_rc.right - hRgn->m_rc.left));
    hRgn->m_nEllipseH = std::max(0, std::min(nHeight, hRgn->m_rc.bottom - hRgn->m_rc.top));
    return hRgn;
}

BOOL PtInRegion(HRGN hRgn, int x, int y) {
    if (!hRgn) return FALSE;
    const RECT& rc = hRgn->m_rc;
    if (x < rc.left || x >= rc.right || y < rc.top || y >= rc.bottom) return FALSE;
    double rx = hRgn->m_nEllipseW / 2.0;
    double ry = hRgn->m_nEllipseH / 2.0;
    if (rx <= 0 || ry <= 0) return TRUE;
    // Test the pixel's centre against the corner ellipse of its quadrant.
    double px = x + 0.5;
    double py = y + 0.5;
    double cx = px < rc.left + rx ? rc.left + rx : (px > rc.right - rx ? rc.right - rx : px);
    double cy = py < rc.top + ry ? rc.top + ry : (py > rc.bottom - ry ? rc.bottom - ry : py);
    double dx = (px - cx) / rx;
    double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0 ? TRUE : FALSE;
}

int GetRgnBox(HRGN hRgn, RECT* pRect) {
    if (!hRgn || !pRect) return 0;
    *pRect = hRgn->m_rc;
    return 2;
}

SIZE GetRgnCorner(HRGN hRgn) {
    if (!hRgn) return SIZE{};
    return SIZE{hRgn->m_nEllipseW, hRgn->m_nEllipseH};
}

namespace DuiLib {

HDC CreateDCForCairo(cairo_t* cr) {
    auto* hdc = new HDC__;
    hdc->m_pCairo = cr;
    return hdc;
}

cairo_t* GetDCCairo(HDC hdc) {
    if (!hdc) return nullptr;
    return hdc->m_pOwnCairo ? hdc->m_pOwnCairo : hdc->m_pCairo;
}

HFONT GetDCFont(HDC hdc) { return hdc ? hdc->m_hFont : nullptr; }

cairo_surface_t* GetBitmapSurface(HBITMAP hBitmap) {
    return hBitmap ? hBitmap->m_pSurface : nullptr;
}

void PremultiplyPixels(uint8_t* pBits, size_t nPixels) {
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
