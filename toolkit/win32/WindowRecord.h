// Inside the Win32 back end only: what the toolkit keeps with each of its windows
// (in the window's extra bytes) and the operations the back end's files share.
// UI thread only, like the windows themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/Win32.h"

namespace DuiLib::win32 {

struct CToolkitWindow {
    WNDPROC m_fnProc = nullptr;
    void* m_pUserData = nullptr;
    std::wstring m_strClass;
    std::wstring m_strRole;
    bool m_bCreated = false;  // WM_CREATE reached fnProc: from then on it gets every message
    bool m_bModal = false;
    double m_dScale = 1.0;
    SIZE m_szOutline{};  // the outline's corner ellipse, layout pixels (SetWindowOutline)
    UINT m_nIconRes = 0;
    HICON m_hIconSmall = nullptr;  // owned
    HICON m_hIconBig = nullptr;    // owned

    // The paint buffer: a 32-bit top-down DIB section selected into m_hMemDC, the
    // size of the window in device pixels; made again when the size changes.
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    uint8_t* m_pBits = nullptr;
    int m_nBufferWidth = 0;
    int m_nBufferHeight = 0;
    // Between BeginWindowPaint and EndWindowPaint: the system's paint context and
    // the canvas over the buffer.
    HDC m_hPaintDC = nullptr;
    std::unique_ptr<ICanvas> m_pCanvas;

    // A caption drag that test input started (see TestInputMessage): where the press
    // was in the window (client device pixels) and where the window was then (screen
    // device pixels).
    bool m_bTestDragging = false;
    POINT m_ptTestDragStart{};
    POINT m_ptTestDragOrigin{};

    CToolkitWindow() = default;
    CToolkitWindow(const CToolkitWindow&) = delete;
    CToolkitWindow& operator=(const CToolkitWindow&) = delete;
    ~CToolkitWindow();
    // Frees the paint buffer (the canvas first).
    void FreeBuffer();
};

// The record of a toolkit window; null for any other window or handle.
CToolkitWindow* FindToolkitWindow(HWND hWnd);

// The test seam's input (UITest): registered messages a toolkit window handles as the
// system would handle real input. TestInputMessage: wParam's low word is a mouse
// message, its high word the MK_ key bits (the wheel's delta for WM_MOUSEWHEEL); lParam
// the point in client device pixels (screen device pixels for the wheel). A press is
// hit-tested first: on HTCAPTION it drags the window with the moves that follow, on
// another non-client answer it is dropped; a disabled window's press brings its modal
// dialog to the front. TestKeyStateMessage: wParam holds the UITest modifier bits
// that GetKeyState reports from then on.
UINT TestInputMessage();
UINT TestKeyStateMessage();

// Whether a point in layout pixels from the window's top-left lies inside the
// outline of a window of that size.
bool InsideOutline(SIZE szCorner, double dWidth, double dHeight, double x, double y);

// The display scale a DPI gives (96 is 1x), in DisplayScale's steps.
double ScaleOfDpi(unsigned nDpi);
// The DPI of the window's monitor: GetDpiForWindow, else GetDpiForMonitor, else the
// screen's. 96 when none answers.
unsigned DpiOfWindow(HWND hWnd);

}  // namespace DuiLib::win32
