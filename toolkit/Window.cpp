/*
 * Binds a C++ object to one window. Create passes the object as the window's user data with
 * __WndProc as its procedure; __WndProc records the handle on WM_CREATE, passes every message to
 * HandleMessage, and on WM_NCDESTROY detaches and calls OnFinalMessage. The destructor detaches
 * first when the object dies before its window. ShowModal runs a nested loop until the window is
 * gone, and Close writes the result through m_pnModalResult, which WM_NCDESTROY clears.
 */
#include "toolkit/Window.h"

#include <algorithm>
#include <cmath>

namespace DuiLib {

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    // A window object destroyed before its window: detach so no message reaches it.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowUserData(m_hWnd, nullptr);
        // m_hWnd is cleared before the window is destroyed, and with the user data already null,
        // the closing messages go to the default procedure and never reach a half-destroyed
        // derived object.
        HWND hWnd = m_hWnd;
        m_hWnd = nullptr;
        ::DestroyWindow(hWnd);
    }
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, UINT dwStyle, UINT dwExStyle,
                        const RECT rc, HMENU hMenu) {
    // Turns the rectangle into an origin and a size: {10, 20, 110, 70} becomes x 10, y 20, cx 100,
    // cy 50.
    return Create(hwndParent, pstrName, dwStyle, dwExStyle, rc.left, rc.top, rc.right - rc.left,
                  rc.bottom - rc.top, hMenu);
}

HWND CWindowWnd::Create(HWND hwndParent, LPCTSTR pstrName, UINT dwStyle, UINT dwExStyle, int x,
                        int y, int cx, int cy, HMENU) {
    HWND hWnd = ::CreateWindowExW(dwExStyle, GetWindowClassName(), pstrName, dwStyle, x, y, cx, cy,
                                  hwndParent, __WndProc, this);
    // WM_CREATE has set m_hWnd already; a failed creation leaves it null.
    return ::IsWindow(hWnd) ? hWnd : nullptr;
}

HWND CWindowWnd::CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, UINT dwStyle,
                                 UINT dwExStyle) {
    // Creates the window at the origin with zero size; the caller sizes it later, for example with
    // ResizeClient.
    return Create(hwndParent, pstrWindowName, dwStyle, dwExStyle, 0, 0, 0, 0, nullptr);
}

void CWindowWnd::ShowWindow(bool bShow, bool bTakeFocus) {
    if (!::IsWindow(m_hWnd)) return;
    ::ShowWindow(m_hWnd, bShow ? (bTakeFocus ? SW_SHOWNORMAL : SW_SHOWNOACTIVATE) : SW_HIDE);
}

UINT CWindowWnd::ShowModal() {
    HWND hWnd = m_hWnd;
    if (!::IsWindow(hWnd)) return 0;
    // The result lives on this call's stack and Close writes it through the pointer, so the value
    // survives even when OnFinalMessage deletes the object.
    UINT nResult = 0;
    m_pnModalResult = &nResult;
    HWND hOwner = ::GetWindowOwner(hWnd);
    // The desktop learns that the dialog is modal before it first shows it.
    if (hOwner) ::SetWindowModal(hWnd, TRUE);
    ::ShowWindow(hWnd, SW_SHOWNORMAL);
    // Re-enables the owner afterwards only if it was enabled here, so a dialog opened over an
    // already-disabled owner does not enable it.
    bool bOwnerWasEnabled = hOwner && ::IsWindowEnabled(hOwner);
    if (hOwner) ::EnableWindow(hOwner, FALSE);
    bool bQuit = false;
    int nQuitCode = 0;
    MSG msg;
    while (::IsWindow(hWnd)) {
        // A quit message ends the nested loop; its code is kept so it can be posted again once the
        // owner is restored.
        if (!::GetMessageW(&msg, nullptr, 0, 0)) {
            bQuit = true;
            nQuitCode = static_cast<int>(msg.wParam);
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    // The window (and perhaps this object) may be gone: use only locals from here.
    if (hOwner && bOwnerWasEnabled && ::IsWindow(hOwner)) {
        ::EnableWindow(hOwner, TRUE);
        ::SetActiveWindow(hOwner);
    }
    if (bQuit) {
        // The dialog may still stand when the quit arrived, so it is destroyed here; the quit is
        // then posted again so the outer loop ends too.
        if (::IsWindow(hWnd)) ::DestroyWindow(hWnd);
        ::PostQuitMessage(nQuitCode);
    }
    return nResult;
}

void CWindowWnd::Close(UINT nRet) {
    // The result is stored at once, before WM_CLOSE is handled, so it holds even if the window is
    // destroyed some other way.
    if (m_pnModalResult) *m_pnModalResult = nRet;
    if (::IsWindow(m_hWnd)) ::PostMessageW(m_hWnd, WM_CLOSE, nRet, 0);
}

void CWindowWnd::CenterWindow() {
    if (!::IsWindow(m_hWnd)) return;
    RECT rcDlg{};
    ::GetWindowRect(m_hWnd, &rcDlg);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);  // Windows reads the record's size first
    if (!::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi)) return;
    RECT rcArea = mi.rcWork;
    RECT rcCenter = rcArea;
    HWND hOwner = ::GetWindowOwner(m_hWnd);
    if (hOwner && ::IsWindowVisible(hOwner) && !::IsIconic(hOwner))
        ::GetWindowRect(hOwner, &rcCenter);
    int w = rcDlg.right - rcDlg.left;
    int h = rcDlg.bottom - rcDlg.top;
    // Centre over the owner, or else the work area: for a centre rectangle {0, 0, 1920, 1040} and
    // a 400x300 window, x = 960 - 200 = 760 and y = 520 - 150 = 370.
    int x = (rcCenter.left + rcCenter.right) / 2 - w / 2;
    int y = (rcCenter.top + rcCenter.bottom) / 2 - h / 2;
    // Keep the window on its monitor's work area.
    if (x + w > rcArea.right) x = rcArea.right - w;
    if (y + h > rcArea.bottom) y = rcArea.bottom - h;
    // Pulled back from the right and bottom edges first and then from the left and top, so a
    // window larger than the work area lines up with its top-left corner.
    x = std::max<int>(x, rcArea.left);
    y = std::max<int>(y, rcArea.top);
    ::SetWindowPos(m_hWnd, nullptr, x, y, -1, -1, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CWindowWnd::SetIcon(UINT nRes) { ::SetWindowIconResource(m_hWnd, nRes); }

LRESULT CWindowWnd::SendMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, uMsg, wParam, lParam);
}

LRESULT CWindowWnd::PostMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    // cx and cy are layout pixels; the window's size is set in the system's pixels.
    RECT rc{};
    if (!::GetClientRect(m_hWnd, &rc)) return;
#ifdef _WIN32
    const double dScale = ::GetWindowDisplayScale(m_hWnd);
    // -1 keeps that side's current size. On Windows, at a display scale of 1.5, cx 200 becomes 300
    // pixels.
    if (cx != -1) rc.right = static_cast<LONG>(std::lround(cx * dScale));
    if (cy != -1) rc.bottom = static_cast<LONG>(std::lround(cy * dScale));
#else
    if (cx != -1) rc.right = cx;
    if (cy != -1) rc.bottom = cy;
#endif
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rc.right, rc.bottom,
                   SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

LPCTSTR CWindowWnd::GetSuperClassName() const { return nullptr; }

UINT CWindowWnd::GetClassStyle() const { return 0; }

LRESULT CWindowWnd::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, uMsg, wParam, lParam);
}

void CWindowWnd::OnFinalMessage(HWND) {}

LRESULT CWindowWnd::__WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    auto* pThis = static_cast<CWindowWnd*>(::GetWindowUserData(hWnd));
    // Messages for a window with no object attached (before creation finishes, or after detaching)
    // get the default processing.
    if (!pThis) return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    if (uMsg == WM_CREATE) {
        // m_hWnd is set before HandleMessage sees WM_CREATE, so the handler can already use the
        // window; the class name also becomes the window's role.
        pThis->m_hWnd = hWnd;
        ::SetWindowRole(hWnd, pThis->GetWindowClassName());
    }
    if (uMsg == WM_NCDESTROY) {
        // The derived class sees WM_NCDESTROY first. The window is then detached and the modal
        // pointer cleared, and OnFinalMessage runs last because it may delete this object; pThis
        // is not used after it.
        LRESULT lRes = pThis->HandleMessage(uMsg, wParam, lParam);
        ::SetWindowUserData(hWnd, nullptr);
        pThis->m_hWnd = nullptr;
        pThis->m_pnModalResult = nullptr;
        pThis->OnFinalMessage(hWnd);
        return lRes;
    }
    return pThis->HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
