// CWindowWnd: the C++ face of one window. A derived class gives the class name and
// its HandleMessage; whatever it does not handle goes to CWindowWnd::HandleMessage,
// the system's default processing (close destroys, system commands minimise,
// maximise, restore and close, caption presses drag). OnFinalMessage runs after the
// window is gone (a window created with new may delete itself there).
// UI thread only; PostMessage may be called from any thread.
#pragma once

#include "toolkit/UIString.h"
#include "toolkit/Win32.h"

namespace DuiLib {

class CWindowWnd {
public:
    CWindowWnd();
    virtual ~CWindowWnd();
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }

    HWND Create(HWND hwndParent, LPCTSTR pstrName, UINT dwStyle, UINT dwExStyle, const RECT rc,
                HMENU hMenu = nullptr);
    HWND Create(HWND hwndParent, LPCTSTR pstrName, UINT dwStyle, UINT dwExStyle, int x = 0,
                int y = 0, int cx = 0, int cy = 0, HMENU hMenu = nullptr);
    HWND CreateDuiWindow(HWND hwndParent, LPCTSTR pstrWindowName, UINT dwStyle = 0,
                         UINT dwExStyle = 0);

    void ShowWindow(bool bShow = true, bool bTakeFocus = true);
    // Shows the window modally: disables its owner, runs a nested message loop until
    // the window is destroyed, then enables the owner again (also when the loop ends
    // by a quit message, which is passed on to the outer loop). Returns Close's code.
    UINT ShowModal();
    // Asks the window to close (WM_CLOSE posted); nRet becomes ShowModal's result.
    void Close(UINT nRet = IDOK);
    // Centres over the owner, or over the work area of its monitor without one.
    void CenterWindow();
    void SetIcon(UINT nRes);

    LRESULT SendMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0);
#ifndef _WIN32
    // On Windows <windows.h> names SendMessage and PostMessage SendMessageW and
    // PostMessageW already.
    LRESULT SendMessageW(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(uMsg, wParam, lParam);
    }
    LRESULT PostMessageW(UINT uMsg, WPARAM wParam = 0, LPARAM lParam = 0) {
        return PostMessage(uMsg, wParam, lParam);
    }
#endif
    void ResizeClient(int cx = -1, int cy = -1);

protected:
    virtual LPCTSTR GetWindowClassName() const = 0;
    virtual LPCTSTR GetSuperClassName() const;
    virtual UINT GetClassStyle() const;
    virtual LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hWnd);

    static LRESULT __WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd = nullptr;
    UINT* m_pnModalResult = nullptr;  // the running ShowModal's result slot
};

}  // namespace DuiLib
