#include "toolkit/RenderEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <numbers>

#include "toolkit/Control.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/TextLayout.h"

namespace DuiLib {

namespace {

void SetColor(cairo_t* cr, ARGBCOLOR c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, -std::numbers::pi / 2, 0);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, std::numbers::pi / 2);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, std::numbers::pi / 2, std::numbers::pi);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, std::numbers::pi, 3 * std::numbers::pi / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
}

struct TImageParams {
    std::wstring strFile;
    RECT rcSource;
    bool bSource = false;
    RECT rcDest;
    bool bDest = false;
    RECT rcCorner;
    int nFade = 255;
    bool bHole = false;
    bool bXTiled = false;
    bool bYTiled = false;
};

// Reads key='value' pairs; a text without '=' is a bare file name.
void ParseImageString(const std::wstring& str, TImageParams& params) {
    if (str.find(L'=') == std::wstring::npos) {
        params.strFile = str;
        return;
    }
    size_t i = 0;
    while (i < str.size()) {
        while (i < str.size() && std::iswspace(static_cast<wint_t>(str[i]))) ++i;
        size_t nEq = str.find(L'=', i);
        if (nEq == std::wstring::npos) break;
        std::wstring strKey = str.substr(i, nEq - i);
        while (!strKey.empty() && std::iswspace(static_cast<wint_t>(strKey.back())))
            strKey.pop_back();
        i = nEq + 1;
        while (i < str.size() && std::iswspace(static_cast<wint_t>(str[i]))) ++i;
        std::wstring strValue;
        if (i < str.size() && (str[i] == L'\'' || str[i] == L'"')) {
            wchar_t q = str[i++];
            size_t nEnd = str.find(q, i);
            if (nEnd == std::wstring::npos) nEnd = str.size();
            strValue = str.substr(i, nEnd - i);
            i = nEnd + 1;
        } else {
            size_t nEnd = i;
            while (nEnd < str.size() && !std::iswspace(static_cast<wint_t>(str[nEnd]))) ++nEnd;
            strValue = str.substr(i, nEnd - i);
            i = nEnd;
        }
        if (strKey == L"file" || strKey == L"res")
            params.strFile = strValue;
        else if (strKey == L"source") {
            params.rcSource = ParseRect(strValue.c_str());
            params.bSource = true;
        } else if (strKey == L"dest") {
            params.rcDest = ParseRect(strValue.c_str());
            params.bDest = true;
        } else if (strKey == L"corner")
            params.rcCorner = ParseRect(strValue.c_str());
        else if (strKey == L"fade")
            params.nFade =
                std::clamp(static_cast<int>(std::wcstol(strValue.c_str(), nullptr, 10)), 0, 255);
        else if (strKey == L"hole")
            params.bHole = ParseBool(strValue.c_str());
        else if (strKey == L"xtiled")
            params.bXTiled = ParseBool(strValue.c_str());
        else if (strKey == L"ytiled")
            params.bYTiled = ParseBool(strValue.c_str());
    }
}

// True when drawing sw x sh layout pixels of the image over dw x dh puts each of its
// pixels on exactly one pixel of the target (a picture drawn for the display
// scale, or 1x on 1x): then it is copied as it is; otherwise it is filtered.
bool MapsPixelToPixel(cairo_t* cr, cairo_surface_t* pImage, int dw, int dh, int sw, int sh) {
    double dImageX = 1;
    double dImageY = 1;
    cairo_surface_get_device_scale(pImage, &dImageX, &dImageY);
    double dTargetX = 1;
    double dTargetY = 1;
    cairo_surface_get_device_scale(cairo_get_target(cr), &dTargetX, &dTargetY);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return false;
    auto same = [](double a, double b) { return std::fabs(a - b) < 0.01; };
    return same(dw * m.xx * dTargetX, sw * dImageX) && same(dh * m.yy * dTargetY, sh * dImageY);
}

// Draws the part rcSrc of the image into rcDst (scaled), or tiled.
void DrawPart(cairo_t* cr, cairo_surface_t* pImage, const RECT& rcDst, const RECT& rcSrc,
              double dAlpha, bool bXTiled, bool bYTiled) {
    int dw = rcDst.right - rcDst.left;
    int dh = rcDst.bottom - rcDst.top;
    int sw = rcSrc.right - rcSrc.left;
    int sh = rcSrc.bottom - rcSrc.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, rcDst.left, rcDst.top, dw, dh);
    cairo_clip(cr);
    cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(pImage);
    cairo_matrix_t m;
    double sx = bXTiled ? 1.0 : static_cast<double>(sw) / dw;
    double sy = bYTiled ? 1.0 : static_cast<double>(sh) / dh;
    cairo_matrix_init_scale(&m, sx, sy);
    cairo_matrix_translate(&m, -rcDst.left, -rcDst.top);
    cairo_matrix_t mOffset;
    cairo_matrix_init_translate(&mOffset, rcSrc.left, rcSrc.top);
    cairo_matrix_multiply(&m, &m, &mOffset);
    cairo_pattern_set_matrix(pPattern, &m);
    if (bXTiled || bYTiled) {
        cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_REPEAT);
    } else {
        cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(pPattern, MapsPixelToPixel(cr, pImage, dw, dh, sw, sh)
                                               ? CAIRO_FILTER_NEAREST
                                               : CAIRO_FILTER_GOOD);
    }
    cairo_set_source(cr, pPattern);
    cairo_paint_with_alpha(cr, dAlpha);
    cairo_pattern_destroy(pPattern);
    cairo_restore(cr);
}

}  // namespace

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, ARGBCOLOR color) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr || (color >> 24) == 0) return;
    cairo_save(cr);
    SetColor(cr, color);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, ARGBCOLOR dwFirst, ARGBCOLOR dwSecond,
                                 bool bVertical) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr) return;
    cairo_pattern_t* p = bVertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                   : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
    auto stop = [p](double d, ARGBCOLOR c) {
        cairo_pattern_add_color_stop_rgba(p, d, ((c >> 16) & 0xFF) / 255.0,
                                          ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                          ((c >> 24) & 0xFF) / 255.0);
    };
    stop(0, dwFirst);
    stop(1, dwSecond);
    cairo_save(cr);
    cairo_set_source(cr, p);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(p);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor) {
    DrawRoundRect(hDC, rc, nSize, 0, 0, dwPenColor);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height,
                                  ARGBCOLOR dwPenColor) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr || nSize <= 0 || (dwPenColor >> 24) == 0) return;
    double h = nSize / 2.0;
    cairo_save(cr);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    RoundRectPath(cr, rc.left + h, rc.top + h, rc.right - rc.left - nSize,
                  rc.bottom - rc.top - nSize, std::max(0.0, width / 2.0 - h),
                  std::max(0.0, height / 2.0 - h));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height,
                                  ARGBCOLOR dwColor) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr || (dwColor >> 24) == 0) return;
    cairo_save(cr);
    SetColor(cr, dwColor);
    RoundRectPath(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, width / 2.0,
                  height / 2.0);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr) return;
    cairo_save(cr);
    SetColor(cr, dwPenColor);
    cairo_set_line_width(cr, nSize);
    cairo_move_to(cr, rc.left, rc.top);
    cairo_line_to(cr, rc.right, rc.bottom);
    cairo_stroke(cr);
    cairo_restore(cr);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI*, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr || !pStrImage || !*pStrImage) return false;
    TImageParams params;
    ParseImageString(pStrImage, params);
    if (pStrModify && *pStrModify) ParseImageString(pStrModify, params);
    if (params.strFile.empty()) return false;
    const TImageInfo* pImage = CPaintManagerUI::GetImage(params.strFile.c_str());
    if (!pImage) return false;
    RECT rcSrc = params.bSource ? params.rcSource : RECT{0, 0, pImage->nX, pImage->nY};
    rcSrc.right = std::min(rcSrc.right, pImage->nX);
    rcSrc.bottom = std::min(rcSrc.bottom, pImage->nY);
    RECT rcDst = rcItem;
    if (params.bDest) {
        rcDst = RECT{rcItem.left + params.rcDest.left, rcItem.top + params.rcDest.top,
                     rcItem.left + params.rcDest.right, rcItem.top + params.rcDest.bottom};
        rcDst.right = std::min(rcDst.right, rcItem.right);
        rcDst.bottom = std::min(rcDst.bottom, rcItem.bottom);
    }
    cairo_save(cr);
    cairo_rectangle(cr, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left,
                    rcPaint.bottom - rcPaint.top);
    cairo_clip(cr);
    double dAlpha = params.nFade / 255.0;
    const RECT& c = params.rcCorner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        if (!params.bHole)
            DrawPart(cr, pImage->pSurface, rcDst, rcSrc, dAlpha, params.bXTiled, params.bYTiled);
    } else {
        // Nine parts: corners unscaled, edges stretched one way, the middle both ways.
        int dx[4] = {rcDst.left, rcDst.left + c.left, rcDst.right - c.right, rcDst.right};
        int dy[4] = {rcDst.top, rcDst.top + c.top, rcDst.bottom - c.bottom, rcDst.bottom};
        int sx[4] = {rcSrc.left, rcSrc.left + c.left, rcSrc.right - c.right, rcSrc.right};
        int sy[4] = {rcSrc.top, rcSrc.top + c.top, rcSrc.bottom - c.bottom, rcSrc.bottom};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                if (r == 1 && k == 1 && params.bHole) continue;
                DrawPart(cr, pImage->pSurface, RECT{dx[k], dy[r], dx[k + 1], dy[r + 1]},
                         RECT{sx[k], sy[r], sx[k + 1], sy[r + 1]}, dAlpha, false, false);
            }
        }
    }
    cairo_restore(cr);
    return true;
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, LPCTSTR pstrText,
                             ARGBCOLOR dwTextColor, int iFont, UINT uStyle) {
    cairo_t* cr = GetDCCairo(hDC);
    if (!cr || !pstrText || !*pstrText) return;
    HFONT hFont = pManager ? pManager->GetFont(iFont) : nullptr;
    DrawTextInRect(cr, rc, pstrText, dwTextColor, hFont, uStyle);
}

HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc) {
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    if (w <= 0 || h <= 0) return nullptr;
    HBITMAP hBitmap = CreateBitmap32(ToScreenPixels(w), ToScreenPixels(h), nullptr);
    if (!hBitmap || !pControl) return hBitmap;
    if (pManager) pManager->UpdateLayout();
    // Painted like the window's back buffer (layout pixels over screen pixels), and
    // handed out as plain pixels.
    cairo_surface_t* pSurface = GetBitmapSurface(hBitmap);
    cairo_surface_set_device_scale(pSurface, static_cast<double>(ToScreenPixels(w)) / w,
                                   static_cast<double>(ToScreenPixels(h)) / h);
    cairo_t* cr = cairo_create(pSurface);
    cairo_translate(cr, -rc.left, -rc.top);
    HDC hDC = CreateDCForCairo(cr);
    pControl->DoPaint(hDC, rc);
    DeleteDC(hDC);
    cairo_destroy(cr);
    cairo_surface_flush(pSurface);
    cairo_surface_set_device_scale(pSurface, 1, 1);
    return hBitmap;
}

HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, RECT rc) {
    if (!pManager) return nullptr;
    return GenerateBitmap(pManager, pManager->GetRoot(), rc);
}

}  // namespace DuiLib
