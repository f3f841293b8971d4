// The chrome of a captionless toolkit window, for any window that has a paint manager
// (WindowImplBase uses it, and so may a window built on the bare CWindowWnd): turning
// a fresh window borderless and building its layout, the hit test that makes the
// window draggable outside its interactive controls, the system commands that keep
// the maximise and restore buttons right, the maximised size bounded by the
// monitor's work area, and the rounded outline cut after every resize.
// UI thread only; nothing here keeps state of its own.
#pragma once

#include <span>

#include "toolkit/DialogBuilder.h"
#include "toolkit/PaintManager.h"

namespace DuiLib::WindowChrome {

// Where a press can drag the window. Both take the layout's caption rectangle: its
// left and right values inset the client area's sides.
enum E_DRAG_AREA {
    // Inside the caption band: caption.top <= y < caption.bottom, and
    // client.left + caption.left <= x < client.right - caption.right.
    DRAG_CAPTION_BAND,
    // Anywhere below the caption's top: caption.top < y < client.bottom, and
    // client.left + caption.left < x < client.right - caption.right (all strict).
    DRAG_BELOW_CAPTION_TOP,
};

// The toolkit's interactive controls, which keep their clicks in the hit test.
inline constexpr LPCTSTR kInteractiveClasses[] = {L"ButtonUI",   L"OptionUI", L"TextUI",
                                                  L"CheckBoxUI", L"ComboUI",  L"EditUI"};

// Makes a freshly created window borderless (caption bits off, clipping bits on),
// inits the paint manager, builds the layout (relative to the resource folder) with
// the callback and attaches it. Returns the root, or null when the layout built
// nothing (the window then stays empty).
CControlUI* CreateBorderless(HWND hWnd, CPaintManagerUI& pm, LPCTSTR pstrLayout,
                             IDialogBuilderCallback* pCallback);
// WM_NCHITTEST at the screen point in lParam: HTCAPTION inside the drag area over a
// control whose class is not one of vecInteractive, HTCLIENT everywhere else.
LRESULT HitTest(CPaintManagerUI& pm, LPARAM lParam, E_DRAG_AREA eArea,
                std::span<const LPCTSTR> vecInteractive);
// WM_SYSCOMMAND through the default processing; when the maximised state changed,
// "maxbtn" and "restorebtn" (each when the layout has it) follow it.
LRESULT SysCommand(CPaintManagerUI& pm, UINT uMsg, WPARAM wParam, LPARAM lParam);
// WM_GETMINMAXINFO: the maximised position and size are the work area of the
// window's monitor (the primary one when it is on none). Returns 0.
LRESULT GetMinMaxInfo(HWND hWnd, LPARAM lParam);
// WM_SIZE: with a round corner in the layout, the window's region becomes the
// rounded rectangle of its new size (not while minimised). Returns 0.
LRESULT Size(CPaintManagerUI& pm);

}  // namespace DuiLib::WindowChrome
