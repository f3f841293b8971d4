// The state of a toolkit window, named and shaped as the Windows calls it stands in
// for: geometry, styles and title, showing and the maximised, minimised and
// restored states, focus and activation, painting, regions and monitors. Win32.h
// includes it with the rest of the window services.
//
// Threads: only the thread that created a window may call these on it. Failures are
// return values (FALSE, nullptr, 0), as on Windows.
#pragma once

#include <string>
#include <vector>

#include "toolkit/WinDef.h"

#ifdef _WIN32
// On Windows geometry, states, activation, regions and monitors are the system's
// own (<windows.h>); the toolkit's additions follow.

// The window's text and its steady name for tools (kept with the toolkit window; the
// title is translated, the role is not).
std::wstring GetWindowTextString(HWND hWnd);
BOOL SetWindowRole(HWND hWnd, LPCTSTR pstrRole);
// Marks an owned toolkit window as the modal dialog of its owner (ShowModal sets it
// before the window shows); FALSE for a window without owner.
BOOL SetWindowModal(HWND hWnd, BOOL bModal);
// The window that takes the input of hWnd while hWnd is disabled: its topmost
// enabled, visible owned window, found down the chain of owners. Null without one.
HWND GetModalOwnedWindow(HWND hWnd);
// The window's icon from the program's icon resource nResId (small and large), else
// from the pictures registered for the number (host paths or paths relative to the
// working folder, PNG). The number is kept also when neither gives an icon.
BOOL SetWindowIconResource(HWND hWnd, UINT nResId);
UINT GetWindowIconResource(HWND hWnd);
void RegisterIconResource(UINT nResId, const std::vector<std::wstring>& vecImageNames);
// The application's identity for the desktop (its taskbar grouping): strClass.
void SetApplicationIdentity(const std::wstring& strInstance, const std::wstring& strClass);
// The outline of a toolkit window: a rounded rectangle over the whole window with
// the corner ellipse szCorner in layout pixels (0 x 0: square corners). The painted
// picture's alpha is cut to it, anti-aliased, and the hit test outside it answers
// HTNOWHERE. It stands in for a window region, which on a layered window would clip
// with hard edges. FALSE for a window the toolkit did not make.
BOOL SetWindowOutline(HWND hWnd, SIZE szCorner);
SIZE GetWindowOutline(HWND hWnd);
// Device pixels per layout pixel of the window's monitor (1 to 3 in steps of 0.25);
// it follows the window to another monitor (WM_DPICHANGED).
double GetWindowDisplayScale(HWND hWnd);

// Layout pixels of a toolkit window: what its procedure gets is in layout pixels
// already (mouse points, WM_SIZE, and WM_NCHITTEST's point as a screen point whose
// distance from the window's corner is in layout pixels, so ScreenToClient gives the
// layout point); the client size in the same pixels is GetClientLayoutRect's.
BOOL GetClientLayoutRect(HWND hWnd, RECT* pRect);

// Painting: BeginWindowPaint validates the window and gives a context whose canvas
// (GetDCCanvas) draws into the window's buffer at its display scale, cleared to
// transparent; rcPaint is the whole client area in layout pixels. EndWindowPaint
// shows the buffer as the window's picture (per-pixel alpha; pixels outside the
// window's region are transparent) and ends the paint. Null when the window is not a
// toolkit window or no buffer could be made.
HDC BeginWindowPaint(HWND hWnd, PAINTSTRUCT* pPaint);
BOOL EndWindowPaint(HWND hWnd, const PAINTSTRUCT* pPaint);
#else
// Geometry (screen coordinates; the client area is the whole window).
BOOL GetWindowRect(HWND hWnd, RECT* pRect);
BOOL GetClientRect(HWND hWnd, RECT* pRect);
BOOL SetWindowPos(HWND hWnd, HWND hInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
BOOL MoveWindow(HWND hWnd, int x, int y, int cx, int cy, BOOL bRepaint);
BOOL ScreenToClient(HWND hWnd, POINT* pPt);
BOOL ClientToScreen(HWND hWnd, POINT* pPt);

// Styles and text.
long GetWindowLongW(HWND hWnd, int nIndex);
long SetWindowLongW(HWND hWnd, int nIndex, long nValue);
BOOL SetWindowTextW(HWND hWnd, LPCTSTR pstrText);
// The window's steady name for the desktop and its tools (on X11 its WM_WINDOW_ROLE):
// the class name of the window object, which stays while the title is translated.
BOOL SetWindowRole(HWND hWnd, LPCTSTR pstrRole);
std::wstring GetWindowTextString(HWND hWnd);

// Showing, states and activation.
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL IsWindowVisible(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
// Marks an owned window modal for the desktop, which keeps it above its owner and
// treats the owner as blocked. ShowModal sets it before the window is shown.
BOOL SetWindowModal(HWND hWnd, BOOL bModal);
// The window that takes the input of hWnd while hWnd is disabled: its enabled,
// visible owned window, found down the chain of owners (a dialog over a dialog).
// Null when there is none.
HWND GetModalOwnedWindow(HWND hWnd);
BOOL IsWindowEnabled(HWND hWnd);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hWnd);
// Sets the window's icon from a numbered resource of the program: the pictures
// registered for the number (there are no icon resources on this platform), every
// size at once so the desktop picks the one it shows. The number is kept also
// when nothing is registered for it.
BOOL SetWindowIconResource(HWND hWnd, UINT nResId);
UINT GetWindowIconResource(HWND hWnd);
// The pictures of an icon number: image names of the resource folder, one per
// size; missing pictures are left out.
void RegisterIconResource(UINT nResId, const std::vector<std::wstring>& vecImageNames);
// The application's names for the desktop (WM_CLASS on X11: instance and class)
// for the windows created from now on. By default the program's file name, and
// the same with a capital first letter.
void SetApplicationIdentity(const std::wstring& strInstance, const std::wstring& strClass);

// Painting: the whole client area is one back buffer that WM_PAINT fills.
BOOL InvalidateRect(HWND hWnd, const RECT* pRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* pRect);
BOOL UpdateWindow(HWND hWnd);
BOOL RedrawWindow(HWND hWnd, const RECT* pRect, HRGN hRgn, UINT nFlags);
BOOL GetUpdateRect(HWND hWnd, RECT* pRect, BOOL bErase);
// A context over the window's back buffer, clipped to nothing; EndPaint shows the
// buffer on the display and frees the context.
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* pPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* pPaint);

// Window regions: the window takes ownership of hRgn (null removes the region);
// GetWindowRgn copies the current region into hRgn and returns 0 when there is none.
int SetWindowRgn(HWND hWnd, HRGN hRgn, BOOL bRedraw);
int GetWindowRgn(HWND hWnd, HRGN hRgn);

// Monitors: the display a window is on, with its full and work (usable) areas.
HMONITOR MonitorFromWindow(HWND hWnd, uint32_t nFlags);
BOOL GetMonitorInfoW(HMONITOR hMonitor, MONITORINFO* pInfo);

// The client area in layout pixels (the back end keeps the window in them here).
inline BOOL GetClientLayoutRect(HWND hWnd, RECT* pRect) { return GetClientRect(hWnd, pRect); }
// The painting seam both targets share (on Windows a buffer shown as a layered window).
inline HDC BeginWindowPaint(HWND hWnd, PAINTSTRUCT* pPaint) { return BeginPaint(hWnd, pPaint); }
inline BOOL EndWindowPaint(HWND hWnd, const PAINTSTRUCT* pPaint) { return EndPaint(hWnd, pPaint); }
#endif  // _WIN32
