/*
 * Helpers for a borderless window's message handling. CreateBorderless drops the caption and
 * builds the layout into the paint manager. HitTest answers HTCAPTION over plain drag-area
 * controls so the system drags the window. SysCommand swaps the maximise and restore buttons when
 * the zoom state changes. GetMinMaxInfo maximises the window to its monitor's work area, and Size
 * shapes it to the manager's round corners.
 */
#include "toolkit/WindowChrome.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "toolkit/Gdi.h"
#include "toolkit/Win32.h"

namespace DuiLib::WindowChrome {

CControlUI* CreateBorderless(HWND hWnd, CPaintManagerUI& pm, LPCTSTR pstrLayout,
                             IDialogBuilderCallback* pCallback) {
    long nStyle = ::GetWindowLongW(hWnd, GWL_STYLE);
    nStyle &= ~static_cast<long>(WS_CAPTION);
    ::SetWindowLongW(hWnd, GWL_STYLE,
                     nStyle | static_cast<long>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    // The manager is attached to the window before the builder runs, so the built controls join
    // this manager.
    pm.Init(hWnd);
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(pstrLayout, nullptr, pCallback, &pm, nullptr);
    // A layout that fails to build returns null, and nothing is attached.
    if (pRoot) pm.AttachDialog(pRoot);
    return pRoot;
}

LRESULT HitTest(CPaintManagerUI& pm, LPARAM lParam, E_DRAG_AREA eArea,
                std::span<const LPCTSTR> vecInteractive) {
    HWND hWnd = pm.GetPaintWindow();
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(hWnd, &pt);
    RECT rcClient{};
    ::GetClientLayoutRect(hWnd, &rcClient);
    const RECT& rcCaption = pm.GetCaptionRect();
    // The drag area as a half-open rectangle; strict bounds start one pixel in.
    RECT rcDrag = eArea == DRAG_CAPTION_BAND
                      ? RECT{rcClient.left + rcCaption.left, rcCaption.top,
                             rcClient.right - rcCaption.right, rcCaption.bottom}
                      : RECT{rcClient.left + rcCaption.left + 1, rcCaption.top + 1,
                             rcClient.right - rcCaption.right, rcClient.bottom};
    if (pt.x < rcDrag.left || pt.x >= rcDrag.right || pt.y < rcDrag.top || pt.y >= rcDrag.bottom)
        return HTCLIENT;
    CControlUI* pControl = pm.FindControl(pt);
    if (!pControl) return HTCLIENT;
    LPCTSTR pClass = pControl->GetClass();
    // Class names must match exactly; a control whose class is listed stays clickable (HTCLIENT)
    // even inside the drag area.
    bool bInteractive = std::any_of(vecInteractive.begin(), vecInteractive.end(),
                                    [&](LPCTSTR p) { return std::wcscmp(pClass, p) == 0; });
    return bInteractive ? HTCLIENT : HTCAPTION;
}

LRESULT SysCommand(CPaintManagerUI& pm, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = pm.GetPaintWindow();
    // The zoom state is read before the default processing so a change can be detected; if it is
    // unchanged, the buttons stay as they are.
    BOOL bZoomed = ::IsZoomed(hWnd);
    LRESULT lRes = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // A close command may have destroyed the window and its controls.
    if (!::IsWindow(hWnd) || ::IsZoomed(hWnd) == bZoomed) return lRes;
    CControlUI* pMax = pm.FindControl(L"maxbtn");
    CControlUI* pRestore = pm.FindControl(L"restorebtn");
    // If the window was zoomed it has just been restored, so maximise shows and restore hides;
    // otherwise the reverse.
    if (pMax) pMax->SetVisible(bZoomed != FALSE);
    if (pRestore) pRestore->SetVisible(bZoomed == FALSE);
    return lRes;
}

LRESULT GetMinMaxInfo(HWND hWnd, LPARAM lParam) {
    auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);  // Windows reads the record's size first
    if (!pInfo || !::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi))
        return 0;
    RECT rcWork = mi.rcWork;
    // Made relative to the monitor's origin: a monitor at left 1920 whose work area also starts at
    // 1920 gives a left of 0.
    rcWork.left -= mi.rcMonitor.left;
    rcWork.right -= mi.rcMonitor.left;
    rcWork.top -= mi.rcMonitor.top;
    rcWork.bottom -= mi.rcMonitor.top;
#ifdef _WIN32
    // The monitor's figures are device pixels; the record is in layout pixels here.
    const double dScale = ::GetWindowDisplayScale(hWnd);
    // Example: at a scale of 1.5, a work-area right of 1920 device pixels becomes 1280 layout
    // pixels; floor rounds fractions down.
    rcWork = RECT{static_cast<LONG>(std::floor(rcWork.left / dScale)),
                  static_cast<LONG>(std::floor(rcWork.top / dScale)),
                  static_cast<LONG>(std::floor(rcWork.right / dScale)),
                  static_cast<LONG>(std::floor(rcWork.bottom / dScale))};
#endif
    pInfo->ptMaxPosition = POINT{rcWork.left, rcWork.top};
    pInfo->ptMaxSize = POINT{rcWork.right, rcWork.bottom};
    return 0;
}

LRESULT Size(CPaintManagerUI& pm) {
    HWND hWnd = pm.GetPaintWindow();
    SIZE szRound = pm.GetRoundCorner();
    RECT rc{};
    // A minimised window, one with no corner rounding, or one whose rectangle cannot be read keeps
    // its present shape.
    if (::IsIconic(hWnd) || (szRound.cx == 0 && szRound.cy == 0) || !::GetWindowRect(hWnd, &rc))
        return 0;
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    if (w == 0 && h == 0) return 0;
#ifdef _WIN32
    // A layered window's picture carries the outline in its alpha.
    ::SetWindowOutline(hWnd, szRound);
#else
    ::SetWindowRgn(hWnd, ::CreateRoundRectRgn(0, 0, w + 1, h + 1, szRound.cx, szRound.cy), TRUE);
#endif
    return 0;
}

}  // namespace DuiLib::WindowChrome
