// The window-system vocabulary of the toolkit: handle types, records, message
// numbers, system commands and flags, with the values Windows gives them, so that
// window code written for Windows reads and behaves the same here.
//
// Everything here is plain data; the operations on windows live in Win32.h and
// the drawing objects in Gdi.h. Names are global (not in DuiLib) because window
// code uses them unqualified, as on Windows.
#pragma once

#ifdef _WIN32
// On Windows the vocabulary is the system's own; only the toolkit's additions follow.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <windowsx.h>

#include <cstdint>

// A colour with its alpha in one 32-bit value, declared on both targets so colour code compiles
// the same on each.
typedef uint32_t ARGBCOLOR;
// The styles of an ordinary visible top-level frame: WS_OVERLAPPEDWINDOW brings the caption,
// system menu, sizing frame and minimise and maximise boxes.
constexpr UINT UI_WNDSTYLE_FRAME = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
constexpr UINT UI_WNDSTYLE_DIALOG =
    WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
#else

#include <cstdint>

// Opaque handles. HWND__ is defined by the window system, the GDI records by Gdi.cpp.
struct HWND__;
// Each handle points to its own incomplete struct, so an HDC passed where an HWND is wanted fails
// to compile instead of mixing silently.
typedef HWND__* HWND;
struct HDC__;
typedef HDC__* HDC;
struct HGDIOBJ__;
typedef HGDIOBJ__* HGDIOBJ;
struct HBITMAP__;
typedef HBITMAP__* HBITMAP;
struct HFONT__;
typedef HFONT__* HFONT;
struct HRGN__;
typedef HRGN__* HRGN;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
// These three stay untyped pointers, so the compiler does not tell them apart.
typedef void* HINSTANCE;
typedef void* HMENU;
typedef void* HICON;

// BOOL is an int, as on Windows, so TRUE and FALSE compare as plain integers and any non-zero
// value counts as true.
typedef unsigned int UINT;
typedef int BOOL;
// The type of the coordinates of POINT, SIZE and RECT (Windows' LONG is 32 bits).
typedef int LONG;
// WPARAM, LPARAM and LRESULT are pointer-wide, so a message can carry a pointer, as
// WM_GETMINMAXINFO's lParam carries a MINMAXINFO*. LRESULT is signed, so hit-test results such as
// HTTRANSPARENT (-1) fit.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
// wchar_t is 32 bits on Linux and 16 on Windows, so code must not assume a TCHAR's width when it
// counts or converts characters.
typedef wchar_t TCHAR;
typedef const wchar_t* LPCTSTR;
typedef wchar_t* LPTSTR;
// COLORREF holds red in the low byte, then green, then blue (see RGB below), with the top byte
// zero.
typedef uint32_t COLORREF;
typedef uint32_t ARGBCOLOR;

#ifndef TRUE
// Guarded so that a header which already defines TRUE or FALSE does not clash with these.
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef _T
// Makes a literal wide: _T("Ok") becomes L"Ok", a const wchar_t* that fits LPCTSTR.
#define _T(x) L##x
#endif

// Every record here zero-initialises its fields, so a default-constructed POINT, SIZE or RECT is
// all zeros.
struct POINT {
    LONG x = 0;
    LONG y = 0;
};

struct SIZE {
    LONG cx = 0;
    LONG cy = 0;
};

// The width is right - left and the height bottom - top; CenterWindow computes them this way, and
// HitTest treats right and bottom as just outside the rectangle.
struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

// A queued message: the target window, message number and parameters, plus the time and pointer
// position when it was queued.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0;
    POINT pt;
    uint32_t lPrivate = 0;  // modifier keys down when the input arrived (E_KEY_MOD bits)
};

// rcPaint is the part of the window to repaint; hdc is the surface to paint it on.
struct PAINTSTRUCT {
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint;
};

// A window answers WM_GETMINMAXINFO by filling this record; WindowChrome::GetMinMaxInfo sets only
// ptMaxPosition and ptMaxSize.
struct MINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
};

// cbSize starts as the record's own size, so a caller need not set it as Windows requires.
struct MONITORINFO {
    uint32_t cbSize = sizeof(MONITORINFO);
    RECT rcMonitor;
    RECT rcWork;
    uint32_t dwFlags = 0;
};

// A constant alpha of 255 leaves the source's own alpha unscaled.
struct BLENDFUNCTION {
    uint8_t BlendOp = 0;
    uint8_t BlendFlags = 0;
    uint8_t SourceConstantAlpha = 255;
    uint8_t AlphaFormat = 0;
};

// Bitmaps default to one plane of 32 bits per pixel.
struct BITMAP {
    int bmType = 0;
    int bmWidth = 0;
    int bmHeight = 0;
    int bmWidthBytes = 0;
    uint16_t bmPlanes = 1;
    uint16_t bmBitsPixel = 32;
    void* bmBits = nullptr;
};

// Window messages.
constexpr UINT WM_NULL = 0x0000;
// Message numbers match Windows, so code that compares or forwards them behaves the same on both
// targets.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_ENABLE = 0x000A;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUERYENDSESSION = 0x0011;
// GetMessageW returns FALSE when it takes this message, which ends a message loop; UITest's
// PumpPending posts it again so the outer loop still sees it.
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_ENDSESSION = 0x0016;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_GETMINMAXINFO = 0x0024;
constexpr UINT WM_WINDOWPOSCHANGED = 0x0047;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NCCREATE = 0x0081;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_NCCALCSIZE = 0x0083;
constexpr UINT WM_NCHITTEST = 0x0084;
constexpr UINT WM_NCPAINT = 0x0085;
constexpr UINT WM_NCACTIVATE = 0x0086;
constexpr UINT WM_NCMOUSEMOVE = 0x00A0;
constexpr UINT WM_NCLBUTTONDOWN = 0x00A1;
constexpr UINT WM_NCLBUTTONUP = 0x00A2;
constexpr UINT WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_MOUSEWHEEL = 0x020A;
constexpr UINT WM_CAPTURECHANGED = 0x0215;
constexpr UINT WM_MOUSELEAVE = 0x02A3;
// WM_USER starts the range for a window class's own messages, and WM_APP the range for the
// application's.
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// System commands (wParam of WM_SYSCOMMAND; the low four bits are the system's).
constexpr WPARAM SC_SIZE = 0xF000;
// Compare a WM_SYSCOMMAND wParam with these after masking with 0xFFF0, since the system may use
// the low four bits: 0xF012 is still SC_MOVE.
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;

// Hit-test codes (result of WM_NCHITTEST).
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
// A press that WM_NCHITTEST answers with HTCAPTION drags the window; WindowChrome::HitTest returns
// it for plain areas.
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTCLOSE = 20;

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;

// Window styles.
constexpr UINT WS_OVERLAPPED = 0x00000000u;
constexpr UINT WS_POPUP = 0x80000000u;
constexpr UINT WS_CHILD = 0x40000000u;
constexpr UINT WS_MINIMIZE = 0x20000000u;
constexpr UINT WS_VISIBLE = 0x10000000u;
constexpr UINT WS_DISABLED = 0x08000000u;
constexpr UINT WS_CLIPSIBLINGS = 0x04000000u;
constexpr UINT WS_CLIPCHILDREN = 0x02000000u;
constexpr UINT WS_MAXIMIZE = 0x01000000u;
constexpr UINT WS_BORDER = 0x00800000u;
constexpr UINT WS_DLGFRAME = 0x00400000u;
// WS_CAPTION is WS_BORDER | WS_DLGFRAME: 0x00800000 | 0x00400000 = 0x00C00000, so clearing
// WS_CAPTION clears both bits.
constexpr UINT WS_CAPTION = 0x00C00000u;
constexpr UINT WS_SYSMENU = 0x00080000u;
constexpr UINT WS_THICKFRAME = 0x00040000u;
constexpr UINT WS_MINIMIZEBOX = 0x00020000u;
constexpr UINT WS_MAXIMIZEBOX = 0x00010000u;
// 0x00CF0000 is WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX:
// 0xC00000 + 0x80000 + 0x40000 + 0x20000 + 0x10000.
constexpr UINT WS_OVERLAPPEDWINDOW = 0x00CF0000u;
constexpr UINT UI_WNDSTYLE_FRAME = WS_VISIBLE | WS_OVERLAPPEDWINDOW;
// A visible popup that still has a caption and a system menu, and clips its siblings and children
// when it paints.
constexpr UINT UI_WNDSTYLE_DIALOG =
    WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// Window long indexes.
constexpr int GWL_STYLE = -16;
constexpr int GWL_EXSTYLE = -20;

// Class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr UINT CS_SAVEBITS = 0x0800;

// ShowWindow commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
// SW_MAXIMIZE and SW_SHOWMAXIMIZED share the value 3, so either name does the same.
constexpr int SW_MAXIMIZE = 3;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr int SW_SHOW = 5;
constexpr int SW_MINIMIZE = 6;
constexpr int SW_SHOWNA = 8;
constexpr int SW_RESTORE = 9;

// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;

// RedrawWindow flags.
constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;

// Monitor look-up.
constexpr uint32_t MONITOR_DEFAULTTONULL = 0;
constexpr uint32_t MONITOR_DEFAULTTOPRIMARY = 1;
constexpr uint32_t MONITOR_DEFAULTTONEAREST = 2;
constexpr uint32_t MONITORINFOF_PRIMARY = 1;

// Dialog results.
constexpr UINT IDOK = 1;
constexpr UINT IDCANCEL = 2;

// Blending.
constexpr uint8_t AC_SRC_OVER = 0x00;
// AC_SRC_ALPHA blends with each pixel's own alpha, which UITest's captures hold premultiplied.
constexpr uint8_t AC_SRC_ALPHA = 0x01;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mouse key state (wParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;

// Virtual keys.
constexpr WPARAM VK_BACK = 0x08;
constexpr WPARAM VK_TAB = 0x09;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_SHIFT = 0x10;
constexpr WPARAM VK_CONTROL = 0x11;
constexpr WPARAM VK_MENU = 0x12;
constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_PRIOR = 0x21;
constexpr WPARAM VK_NEXT = 0x22;
constexpr WPARAM VK_END = 0x23;
constexpr WPARAM VK_HOME = 0x24;
constexpr WPARAM VK_LEFT = 0x25;
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr WPARAM VK_DELETE = 0x2E;
constexpr WPARAM VK_F4 = 0x73;

// Text drawing flags.
constexpr UINT DT_TOP = 0x0000;
// DT_TOP and DT_LEFT are zero, so they are the defaults and ORing them in changes nothing.
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;

// Packing helpers for message parameters.
inline int GET_X_LPARAM(LPARAM lp) {
    return static_cast<int16_t>(static_cast<uint16_t>(lp & 0xFFFF));
}
// Sign-extends the high 16 bits in the same way, for the y coordinate.
inline int GET_Y_LPARAM(LPARAM lp) {
    return static_cast<int16_t>(static_cast<uint16_t>((lp >> 16) & 0xFFFF));
}
// Keeps 16 bits of each half: MAKELPARAM(-1, 2) is 0x0002FFFF, which GET_X_LPARAM and GET_Y_LPARAM
// read back as -1 and 2. Values outside 16 bits wrap around.
inline LPARAM MAKELPARAM(int lo, int hi) {
    return static_cast<LPARAM>(static_cast<uint32_t>(static_cast<uint16_t>(lo)) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(hi)) << 16));
}
// Unlike GET_X_LPARAM these do not sign-extend: LOWORD(0xFFFF) is 65535.
inline unsigned LOWORD(uintptr_t v) { return static_cast<unsigned>(v & 0xFFFF); }
inline unsigned HIWORD(uintptr_t v) { return static_cast<unsigned>((v >> 16) & 0xFFFF); }

// Each component is masked to 8 bits, with red lowest: RGB(255, 128, 0) is 0x000080FF, and
// RGB(256, 0, 0) is 0.
inline COLORREF RGB(int r, int g, int b) {
    return static_cast<COLORREF>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

#endif  // _WIN32
