// Painting of the toolkit's windows on Win32: a 32-bit top-down DIB section at the
// window's size in device pixels is the buffer, a canvas over it draws at the
// window's display scale, and UpdateLayeredWindow makes the buffer, with its
// per-pixel alpha, the window's picture.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "toolkit/win32/WindowRecord.h"

using namespace DuiLib;
using namespace DuiLib::win32;

namespace {

bool EnsureBuffer(CToolkitWindow& window, int nWidth, int nHeight) {
    if (window.m_hMemDC && window.m_nBufferWidth == nWidth && window.m_nBufferHeight == nHeight)
        return true;
    window.FreeBuffer();
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = nWidth;
    // The buffer is reused while the window keeps its size. Otherwise the old buffer (and any
    // canvas over it) is freed first, so a failure here leaves the window with no buffer at all
    // and returns false.
    bmi.bmiHeader.biHeight = -nHeight;  // top-down, as the canvas lays out its rows
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = nullptr;
    // The bits belong to the DIB section and live until FreeBuffer deletes the bitmap.
    HBITMAP hBitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &pBits, nullptr, 0);
    if (!hBitmap || !pBits) return false;
    HDC hMemDC = ::CreateCompatibleDC(nullptr);
    if (!hMemDC) {
        ::DeleteObject(hBitmap);
        return false;
    }
    window.m_hMemDC = hMemDC;
    window.m_hBitmap = hBitmap;
    // The DC's original bitmap is kept so that FreeBuffer can select it back before deleting the
    // DC.
    window.m_hOldBitmap = ::SelectObject(hMemDC, hBitmap);
    window.m_pBits = static_cast<uint8_t*>(pBits);
    window.m_nBufferWidth = nWidth;
    window.m_nBufferHeight = nHeight;
    return true;
}

// Pixels outside the window's region become transparent, so the outline a window
// cuts (its rounded corners) is in the picture's alpha too.
void ClearOutsideRegion(HWND hWnd, const CToolkitWindow& window) {
    HRGN hRgn = ::CreateRectRgn(0, 0, 0, 0);
    if (!hRgn) return;
    // Only a window that has a region set is cut; without one (or on error) the buffer is left as
    // painted.
    int nKind = ::GetWindowRgn(hWnd, hRgn);
    if (nKind == SIMPLEREGION || nKind == COMPLEXREGION) {
        // The first call only asks for the size of the region's data; the second call fills it.
        DWORD nSize = ::GetRegionData(hRgn, 0, nullptr);
        std::vector<uint8_t> vecData(nSize);
        auto* pData = reinterpret_cast<RGNDATA*>(vecData.data());
        if (nSize > 0 && ::GetRegionData(hRgn, nSize, pData) == nSize) {
            int w = window.m_nBufferWidth;
            int h = window.m_nBufferHeight;
            // Marks the buffer pixels the region's rectangles cover, with each rectangle clamped
            // to the buffer; for example a rectangle from -2 to 5 across a buffer 4 wide marks
            // columns 0 to 3.
            std::vector<uint8_t> vecInside(static_cast<size_t>(w) * h, 0);
            const RECT* pRects = reinterpret_cast<const RECT*>(pData->Buffer);
            for (DWORD i = 0; i < pData->rdh.nCount; ++i) {
                int nLeft = std::clamp<int>(pRects[i].left, 0, w);
                int nRight = std::clamp<int>(pRects[i].right, 0, w);
                for (int y = std::max<int>(pRects[i].top, 0);
                     y < std::min<int>(pRects[i].bottom, h); ++y)
                    std::fill(vecInside.begin() + static_cast<size_t>(y) * w + nLeft,
                              vecInside.begin() + static_cast<size_t>(y) * w + nRight, 1);
            }
            // All four bytes of an uncovered pixel are zeroed, colour as well as alpha, so the
            // pixel is fully transparent in the premultiplied buffer.
            for (size_t i = 0; i < vecInside.size(); ++i) {
                if (!vecInside[i]) std::memset(window.m_pBits + i * 4, 0, 4);
            }
        }
    }
    ::DeleteObject(hRgn);
}

// The outline: each corner's pixels keep the part of them inside the corner ellipse
// (4 x 4 samples a pixel), so the edge is smooth and the outside transparent.
void CutToOutline(const CToolkitWindow& window) {
    const SIZE szCorner = window.m_szOutline;
    if (szCorner.cx <= 0 || szCorner.cy <= 0) return;
    const double dScale = window.m_dScale;
    const int w = window.m_nBufferWidth;
    const int h = window.m_nBufferHeight;
    // The window's size in layout pixels, which is what InsideOutline measures in.
    const double dWidth = w / dScale;
    const double dHeight = h / dScale;
    // How far each corner reaches, in device pixels: a corner 10 wide at scale 1.5 gives ceil(7.5)
    // = 8 columns. Only the four corner blocks these bounds make are sampled.
    const int nCornerW = std::min(w, static_cast<int>(std::ceil(szCorner.cx / 2.0 * dScale)));
    const int nCornerH = std::min(h, static_cast<int>(std::ceil(szCorner.cy / 2.0 * dScale)));
    constexpr int kSamples = 4;
    for (int y = 0; y < h; ++y) {
        if (y >= nCornerH && y < h - nCornerH) continue;
        for (int x = 0; x < w; ++x) {
            if (x >= nCornerW && x < w - nCornerW) continue;
            int nInside = 0;
            // Samples sit at the centres of a 4 x 4 grid within the device pixel and are converted
            // to layout pixels.
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx)
                    nInside += InsideOutline(szCorner, dWidth, dHeight,
                                             (x + (sx + 0.5) / kSamples) / dScale,
                                             (y + (sy + 0.5) / kSamples) / dScale);
            if (nInside == kSamples * kSamples) continue;
            uint8_t* p = window.m_pBits + (static_cast<size_t>(y) * w + x) * 4;
            // All four channels are scaled alike, as premultiplied pixels need, and rounded: 8 of
            // 16 samples inside turns 200 into (1600 + 8) / 16 = 100.
            for (int c = 0; c < 4; ++c)
                p[c] = static_cast<uint8_t>((p[c] * nInside + kSamples * kSamples / 2) /
                                            (kSamples * kSamples));
        }
    }
}

}  // namespace

namespace DuiLib::win32 {

bool InsideOutline(SIZE szCorner, double dWidth, double dHeight, double x, double y) {
    if (x < 0 || y < 0 || x >= dWidth || y >= dHeight) return false;
    // Each radius is capped at half the window, so corners larger than the window meet in its
    // middle.
    const double rx = std::min(szCorner.cx / 2.0, dWidth / 2);
    const double ry = std::min(szCorner.cy / 2.0, dHeight / 2);
    // A zero radius leaves the whole rectangle inside.
    if (rx <= 0 || ry <= 0) return true;
    // The nearest corner's ellipse centre; points between the corners are inside.
    const double cx = x < rx ? rx : (x > dWidth - rx ? dWidth - rx : x);
    const double cy = y < ry ? ry : (y > dHeight - ry ? dHeight - ry : y);
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    // Example: a window 100 wide with a corner of 20 gives rx = 10; the point (2, 2) takes the
    // centre (10, 10), so dx = dy = -0.8 and the sum is 1.28, which is outside.
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace DuiLib::win32

BOOL SetWindowOutline(HWND hWnd, SIZE szCorner) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    if (!pWindow) return FALSE;
    // Negative sizes become 0, which means no outline. The window is repainted only when the size
    // actually changes.
    const SIZE szNew{std::max<LONG>(0, szCorner.cx), std::max<LONG>(0, szCorner.cy)};
    if (szNew.cx != pWindow->m_szOutline.cx || szNew.cy != pWindow->m_szOutline.cy) {
        pWindow->m_szOutline = szNew;
        ::InvalidateRect(hWnd, nullptr, FALSE);
    }
    return TRUE;
}

SIZE GetWindowOutline(HWND hWnd) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    return pWindow ? pWindow->m_szOutline : SIZE{};
}

HDC BeginWindowPaint(HWND hWnd, PAINTSTRUCT* pPaint) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    // A second BeginWindowPaint before EndWindowPaint is refused, since m_hPaintDC still holds the
    // first one.
    if (!pWindow || !pPaint || pWindow->m_hPaintDC) return nullptr;
    HDC hPaintDC = ::BeginPaint(hWnd, pPaint);
    if (!hPaintDC) return nullptr;
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    // The buffer covers the whole window rectangle, at least 1 x 1. It is cleared to transparent
    // on every paint, so anything left unpainted shows through.
    int w = std::max(1, static_cast<int>(rc.right - rc.left));
    int h = std::max(1, static_cast<int>(rc.bottom - rc.top));
    double dScale = pWindow->m_dScale;
    if (EnsureBuffer(*pWindow, w, h)) {
        std::memset(pWindow->m_pBits, 0, static_cast<size_t>(w) * h * 4);
        pWindow->m_pCanvas = CreatePixelCanvas(pWindow->m_pBits, w, h, w * 4, dScale);
    }
    // With no buffer there is no canvas, and the system's paint is closed here.
    if (!pWindow->m_pCanvas) {
        ::EndPaint(hWnd, pPaint);
        return nullptr;
    }
    SetDCCanvas(pWindow->m_hMemDC, pWindow->m_pCanvas.get());
    pWindow->m_hPaintDC = hPaintDC;
    // The caller draws on the memory DC; the system's DC stays hidden until EndWindowPaint.
    pPaint->hdc = pWindow->m_hMemDC;
    pPaint->fErase = FALSE;
    // The whole window is the area to paint, in layout pixels rounded down: 301 device pixels at
    // scale 1.5 give 200.
    pPaint->rcPaint = RECT{0, 0, static_cast<LONG>(std::floor(w / dScale)),
                           static_cast<LONG>(std::floor(h / dScale))};
    return pWindow->m_hMemDC;
}

BOOL EndWindowPaint(HWND hWnd, const PAINTSTRUCT* pPaint) {
    CToolkitWindow* pWindow = FindToolkitWindow(hWnd);
    // Only the PAINTSTRUCT that BeginWindowPaint filled, still holding the memory DC, is accepted.
    if (!pWindow || !pPaint || !pWindow->m_hPaintDC || pPaint->hdc != pWindow->m_hMemDC)
        return FALSE;
    // The canvas is flushed first so its drawing is in the bits before the corners and the region
    // are cut.
    pWindow->m_pCanvas->Flush();
    CutToOutline(*pWindow);
    ClearOutsideRegion(hWnd, *pWindow);
    RECT rc{};
    ::GetWindowRect(hWnd, &rc);
    POINT ptDest{rc.left, rc.top};
    POINT ptSource{0, 0};
    SIZE size{pWindow->m_nBufferWidth, pWindow->m_nBufferHeight};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    // The buffer is placed at the window's top-left at its full size, and ULW_ALPHA blends it by
    // its own per-pixel alpha.
    BOOL bShown = ::UpdateLayeredWindow(hWnd, nullptr, &ptDest, &size, pWindow->m_hMemDC, &ptSource,
                                        0, &blend, ULW_ALPHA);
    // The canvas is detached and dropped after every paint, while the buffer is kept for the next
    // one.
    SetDCCanvas(pWindow->m_hMemDC, nullptr);
    pWindow->m_pCanvas.reset();
    // The caller's structure is const and holds the memory DC, so a copy carries the system's DC
    // back to EndPaint.
    PAINTSTRUCT ps = *pPaint;
    ps.hdc = pWindow->m_hPaintDC;
    pWindow->m_hPaintDC = nullptr;
    ::EndPaint(hWnd, &ps);
    return bShown;
}
