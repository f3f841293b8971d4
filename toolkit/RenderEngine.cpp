/*
 * Renders paint requests onto the canvas behind a device context. An image attribute text is
 * parsed into TImageParams, with an optional modifier text parsed over it. The image is fetched
 * from the paint manager's cache and clipped to the paint area, then drawn as one part, tiled, or
 * as nine parts with the corners kept unscaled. Fills and strokes return early when the colour's
 * alpha byte is zero. GenerateBitmap wraps a new 32-bit bitmap in a pixel canvas at the display
 * scale, moves the origin to rc and has the control paint itself into it.
 */
#include "toolkit/RenderEngine.h"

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

// bSource and bDest record whether the key appeared at all, so that an unset source falls back to
// the whole image and an unset dest to rcItem; nFade starts at 255, fully opaque.
struct TImageParams {
    std::wstring strFile;
    RECT rcSource{};
    bool bSource = false;
    RECT rcDest{};
    bool bDest = false;
    RECT rcCorner{};
    int nFade = 255;
    bool bHole = false;
    bool bXTiled = false;
    bool bYTiled = false;
};

// Reads key='value' pairs; a text without '=' is a bare file name.
void ParseImageString(const std::wstring& str, TImageParams& params) {
    // The whole text, spaces included, becomes the file name.
    if (str.find(L'=') == std::wstring::npos) {
        params.strFile = str;
        return;
    }
    size_t i = 0;
    while (i < str.size()) {
        while (i < str.size() && std::iswspace(static_cast<wint_t>(str[i]))) ++i;
        size_t nEq = str.find(L'=', i);
        // Text after the last '=' that holds no further '=' is ignored.
        if (nEq == std::wstring::npos) break;
        std::wstring strKey = str.substr(i, nEq - i);
        while (!strKey.empty() && std::iswspace(static_cast<wint_t>(strKey.back())))
            strKey.pop_back();
        i = nEq + 1;
        while (i < str.size() && std::iswspace(static_cast<wint_t>(str[i]))) ++i;
        std::wstring strValue;
        if (i < str.size() && (str[i] == L'\'' || str[i] == L'"')) {
            wchar_t q = str[i++];
            // An unclosed quote takes the rest of the text; i then passes the end and the loop
            // stops.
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
        // Unknown keys are skipped, and a repeated key overwrites the earlier one, which is what
        // lets the modifier text override the image text.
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

// The part rcSrc (layout pixels of the image) as the image's own pixels.
TRectF ImagePixels(const TImageInfo& image, const RECT& rcSrc) {
    // Example: a 2x picture 200 pixels wide with nX 100 gives dx 2, so a source left edge of 10
    // becomes image pixel 20.
    const double dx = static_cast<double>(image.pImage->Width()) / image.nX;
    const double dy = static_cast<double>(image.pImage->Height()) / image.nY;
    return TRectF{rcSrc.left * dx, rcSrc.top * dy, rcSrc.right * dx, rcSrc.bottom * dy};
}

// Draws the part rcSrc of the image into rcDst, scaled; or, tiled, repeats the whole
// image at its own size from the place where rcSrc's corner lands on rcDst's.
void DrawPart(ICanvas& canvas, const TImageInfo& image, const RECT& rcDst, const RECT& rcSrc,
              double dAlpha, bool bXTiled, bool bYTiled) {
    const int dw = rcDst.right - rcDst.left;
    const int dh = rcDst.bottom - rcDst.top;
    const int sw = rcSrc.right - rcSrc.left;
    const int sh = rcSrc.bottom - rcSrc.top;
    // Empty or inverted rectangles draw nothing, for instance a nine-part cell whose corners are
    // wider than the destination.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    if (!bXTiled && !bYTiled) {
        canvas.DrawImage(*image.pImage, ImagePixels(image, rcSrc), ToRectF(rcDst), dAlpha);
        return;
    }
    // A tiled axis repeats the whole image (period nX or nY, starting rcSrc's offset
    // before rcDst's edge); the other axis stretches rcSrc's span over rcDst.
    canvas.Save();
    canvas.ClipRect(ToRectF(rcDst));
    const int nStepX = bXTiled ? image.nX : dw;
    const int nStepY = bYTiled ? image.nY : dh;
    // Example: rcDst.left 10, rcSrc.left 20, nX 100 gives x0 -10, so tiles start at -10, 90 and
    // 190, and the clip trims the first and last.
    const int x0 = bXTiled ? rcDst.left - rcSrc.left : rcDst.left;
    const int y0 = bYTiled ? rcDst.top - rcSrc.top : rcDst.top;
    const RECT rcTileSrc{bXTiled ? 0 : rcSrc.left, bYTiled ? 0 : rcSrc.top,
                         bXTiled ? image.nX : rcSrc.right, bYTiled ? image.nY : rcSrc.bottom};
    const TRectF rcTilePixels = ImagePixels(image, rcTileSrc);
    for (int y = y0; y < rcDst.bottom; y += nStepY) {
        if (y + nStepY <= rcDst.top) continue;
        for (int x = x0; x < rcDst.right; x += nStepX) {
            // A tile that ends before rcDst's edge is skipped; this happens when rcSrc's offset is
            // larger than one period.
            if (x + nStepX <= rcDst.left) continue;
            canvas.DrawImage(
                *image.pImage, rcTilePixels,
                TRectF{static_cast<double>(x), static_cast<double>(y),
                       static_cast<double>(x + nStepX), static_cast<double>(y + nStepY)},
                dAlpha);
        }
    }
    // Restore balances Save, so the tile clip does not outlive this call.
    canvas.Restore();
}

}  // namespace

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, ARGBCOLOR color) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    // Checks only the alpha byte: any colour with alpha 0 draws nothing.
    if (!pCanvas || (color >> 24) == 0) return;
    pCanvas->FillRect(ToRectF(rc), color);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, ARGBCOLOR dwFirst, ARGBCOLOR dwSecond,
                                 bool bVertical) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    pCanvas->FillGradient(ToRectF(rc), dwFirst, dwSecond, bVertical);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor) {
    DrawRoundRect(hDC, rc, nSize, 0, 0, dwPenColor);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int nSize, int width, int height,
                                  ARGBCOLOR dwPenColor) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas || nSize <= 0 || (dwPenColor >> 24) == 0) return;
    // The line lies inside rc: its centre runs half its width in from the edge.
    const double h = nSize / 2.0;
    const TRectF rcLine{rc.left + h, rc.top + h, rc.right - h, rc.bottom - h};
    pCanvas->StrokeRoundRect(rcLine, std::max(0.0, width / 2.0 - h),
                             std::max(0.0, height / 2.0 - h), nSize, dwPenColor);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height,
                                  ARGBCOLOR dwColor) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas || (dwColor >> 24) == 0) return;
    // width and height are corner diameters; the canvas takes radii, hence the halving.
    pCanvas->FillRoundRect(ToRectF(rc), width / 2.0, height / 2.0, dwColor);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, ARGBCOLOR dwPenColor) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    pCanvas->MoveTo(rc.left, rc.top);
    pCanvas->LineTo(rc.right, rc.bottom);
    // Butt ends stop the line exactly at rc's corners, from top-left to bottom-right.
    pCanvas->StrokePath(nSize, dwPenColor, ELineStyle::Butt);
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI*, const RECT& rcItem,
                                    const RECT& rcPaint, LPCTSTR pStrImage, LPCTSTR pStrModify) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas || !pStrImage || !*pStrImage) return false;
    TImageParams params;
    ParseImageString(pStrImage, params);
    // Parsed second so that its keys replace those of pStrImage.
    if (pStrModify && *pStrModify) ParseImageString(pStrModify, params);
    if (params.strFile.empty()) return false;
    const TImageInfo* pImage = CPaintManagerUI::GetImage(params.strFile.c_str());
    if (!pImage || !pImage->pImage) return false;
    // The source is cut to the image's layout size on the right and bottom only; dest is likewise
    // cut to rcItem.
    RECT rcSrc = params.bSource ? params.rcSource : RECT{0, 0, pImage->nX, pImage->nY};
    rcSrc.right = std::min<LONG>(rcSrc.right, pImage->nX);
    rcSrc.bottom = std::min<LONG>(rcSrc.bottom, pImage->nY);
    RECT rcDst = rcItem;
    if (params.bDest) {
        rcDst = RECT{rcItem.left + params.rcDest.left, rcItem.top + params.rcDest.top,
                     rcItem.left + params.rcDest.right, rcItem.top + params.rcDest.bottom};
        rcDst.right = std::min(rcDst.right, rcItem.right);
        rcDst.bottom = std::min(rcDst.bottom, rcItem.bottom);
    }
    pCanvas->Save();
    // Everything below is clipped to rcPaint until the Restore at the end.
    pCanvas->ClipRect(ToRectF(rcPaint));
    double dAlpha = params.nFade / 255.0;
    const RECT& c = params.rcCorner;
    // With no corner, the image is drawn as a single part, and hole alone leaves nothing to draw.
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        if (!params.bHole)
            DrawPart(*pCanvas, *pImage, rcDst, rcSrc, dAlpha, params.bXTiled, params.bYTiled);
    } else {
        // Nine parts: corners unscaled, edges stretched one way, the middle both ways.
        int dx[4] = {rcDst.left, rcDst.left + c.left, rcDst.right - c.right, rcDst.right};
        int dy[4] = {rcDst.top, rcDst.top + c.top, rcDst.bottom - c.bottom, rcDst.bottom};
        int sx[4] = {rcSrc.left, rcSrc.left + c.left, rcSrc.right - c.right, rcSrc.right};
        int sy[4] = {rcSrc.top, rcSrc.top + c.top, rcSrc.bottom - c.bottom, rcSrc.bottom};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) {
                if (r == 1 && k == 1 && params.bHole) continue;
                DrawPart(*pCanvas, *pImage, RECT{dx[k], dy[r], dx[k + 1], dy[r + 1]},
                         RECT{sx[k], sy[r], sx[k + 1], sy[r + 1]}, dAlpha, false, false);
            }
        }
    }
    pCanvas->Restore();
    return true;
}

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, const RECT& rc, LPCTSTR pstrText,
                             ARGBCOLOR dwTextColor, int iFont, UINT uStyle) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas || !pstrText || !*pstrText) return;
    HFONT hFont = pManager ? pManager->GetFont(iFont) : nullptr;
    DrawTextInRect(pCanvas, rc, pstrText, dwTextColor, hFont, uStyle);
}

HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc) {
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    // Checked before anything is allocated, so an empty size returns null.
    if (w <= 0 || h <= 0) return nullptr;
    void* pBits = nullptr;
    const int nPixelsX = ToScreenPixels(w);
    const int nPixelsY = ToScreenPixels(h);
    HBITMAP hBitmap = CreateBitmap32(nPixelsX, nPixelsY, &pBits);
    // Without a control, the blank bitmap is still returned and the caller still frees it.
    if (!hBitmap || !pControl) return hBitmap;
    // Brings the layout up to date so that the control paints at its current positions.
    if (pManager) pManager->UpdateLayout();
    // Painted like the window's back buffer (layout pixels over screen pixels), and
    // handed out as plain pixels.
    CCanvasDC dc = CreateDCForCanvas(CreatePixelCanvas(static_cast<uint8_t*>(pBits), nPixelsX,
                                                       nPixelsY, nPixelsX * 4, GetDisplayScale()));
    if (!dc) return hBitmap;
    // Shifts rc's top-left corner to the bitmap's origin, so the control's own coordinates need no
    // change.
    dc.Canvas()->Translate(-rc.left, -rc.top);
    pControl->DoPaint(dc.Get(), rc);
    // Flush makes sure the painted pixels are in pBits before the bitmap is handed out.
    dc.Canvas()->Flush();
    return hBitmap;
}

HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, RECT rc) {
    if (!pManager) return nullptr;
    // Renders the manager's root control, that is the whole window's content over rc.
    return GenerateBitmap(pManager, pManager->GetRoot(), rc);
}

}  // namespace DuiLib
