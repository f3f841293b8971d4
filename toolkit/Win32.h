// The window services of the toolkit, named and shaped as the Windows calls they
// stand in for: window creation and destruction, the thread message queue and its
// loop, posting and sending, timers; and, through WindowState.h, positions, states,
// painting, monitors and regions.
//
// Threads: every window belongs to the thread that created it, and only that
// thread may call the operations here on it, except PostMessageW, which any thread
// may call at any time (also on a window that is gone: it then returns FALSE).
// The first thread that creates a window becomes the UI thread that talks to the
// display; the toolkit expects every window on that one thread.
// Failures are return values (FALSE, nullptr, 0), as on Windows.
#pragma once

#include <string>

#include "toolkit/WinDef.h"
#include "toolkit/WindowState.h"

#ifdef _WIN32
// On Windows the calls named after Windows (PostMessageW, SendMessageW, GetMessageW,
// SetTimer, ShowWindow, ...) are the system's own, from <windows.h>. What follows is
// what the toolkit adds: its windows are of one registered class whose procedure
// hands every message from WM_CREATE on to fnProc. They are borderless popups
// (WS_CAPTION and WS_THICKFRAME give way to WS_POPUP) and layered: the picture
// painted through BeginWindowPaint, alpha included, is the window. Position and size
// are layout pixels, multiplied by the display scale (DisplayScale.h), which the
// first window decides from the system's DPI unless a caller set it before. The
// process is made aware of each monitor's DPI before its first window.
//
// The toolkit's form of CreateWindowExW (eleven arguments; the system's has twelve).
// Returns null when WM_CREATE answers -1 or the system refuses the window.
HWND CreateWindowExW(UINT dwExStyle, LPCTSTR pstrClass, LPCTSTR pstrTitle, UINT dwStyle, int x,
                     int y, int cx, int cy, HWND hwndOwner, WNDPROC fnProc, void* pUserData);
// The class name the toolkit window was created with (the window object's class);
// empty for a window the toolkit did not make.
std::wstring GetClassNameString(HWND hWnd);
// lpParam of the toolkit's CreateWindowExW; null for other windows.
void* GetWindowUserData(HWND hWnd);
void SetWindowUserData(HWND hWnd, void* pUserData);
#else
// Window procedure: every message of a window goes through it.
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// Creates a top-level window (hwndOwner may be null) and sends it WM_CREATE, with
// lpParam reachable through GetWindowUserData. With WS_VISIBLE the window shows
// after WM_CREATE. Returns null when WM_CREATE answers -1. The class name (may be
// null) stays with the window for its life: the display learns it as the window's
// role, a name that does not change with the language of the title.
HWND CreateWindowExW(UINT dwExStyle, LPCTSTR pstrClass, LPCTSTR pstrTitle, UINT dwStyle, int x,
                     int y, int cx, int cy, HWND hwndOwner, WNDPROC fnProc, void* pUserData);
// The class name the window was created with.
std::wstring GetClassNameString(HWND hWnd);
void* GetWindowUserData(HWND hWnd);
void SetWindowUserData(HWND hWnd, void* pUserData);
BOOL DestroyWindow(HWND hWnd);
BOOL IsWindow(HWND hWnd);
HWND GetWindowOwner(HWND hWnd);
HWND GetParent(HWND hWnd);

// Messages.
LRESULT DefWindowProcW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT SendMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageW(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int nExitCode);
// Waits for the next message of the calling thread; returns FALSE for WM_QUIT.
BOOL GetMessageW(MSG* pMsg, HWND hWnd, UINT nMin, UINT nMax);
// Takes the next message without waiting; FALSE when there is none.
BOOL PeekMessageW(MSG* pMsg, HWND hWnd, UINT nMin, UINT nMax, UINT nRemove);
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;
BOOL TranslateMessage(const MSG* pMsg);
LRESULT DispatchMessageW(const MSG* pMsg);
// GetKeyState of VK_SHIFT, VK_CONTROL and VK_MENU: the high bit is set while the key
// was down when the message being handled was taken from the queue.
short GetKeyState(int nVirtKey);

// Timers: WM_TIMER with the id in wParam, delivered when nothing else is waiting.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIdEvent, UINT nElapse, void* pReserved);
BOOL KillTimer(HWND hWnd, UINT_PTR nIdEvent);
#endif  // _WIN32
