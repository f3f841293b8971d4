// A toolkit window for tests: builds a layout given as XML text, records every
// notification, and on Linux runs without a display (SDL's offscreen driver) unless
// the test run sets SDL_VIDEODRIVER itself. On Windows the windows are real ones on
// the desktop of the run (the Wine prefix's display, or Wine's null driver).
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/DialogBuilder.h"
#include "toolkit/Option.h"
#include "toolkit/PaintManager.h"
#include "toolkit/UITest.h"
#include "toolkit/Window.h"

namespace rwtest {

// Linux: SDL draws off screen unless a test run chose a display. Windows: the
// windows are the system's, and the pointer is parked where none of them lies.
inline void UseOffscreenDisplay() {
#ifdef _WIN32
    DuiLib::UITest::ParkPointer();
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
}

struct TRecordedNotify {
    std::wstring strType;
    std::wstring strSender;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool bSenderChecked = false;  // a check box's state when the click was reported
};

class CTestWindow : public DuiLib::CWindowWnd, public DuiLib::INotifyUI {
public:
    explicit CTestWindow(std::wstring strLayout) : m_strLayout(std::move(strLayout)) {}

    DuiLib::CPaintManagerUI m_pm;
    std::vector<TRecordedNotify> m_vecNotify;
    std::vector<UINT> m_vecMessages;  // messages of interest, in the order handled
    bool m_bRecordAll = false;
    // Runs first for every message; returning true takes the message (result 0).
    std::function<bool(UINT, WPARAM, LPARAM)> m_fnOnMessage;
    // The hit test at a client point, when set (otherwise the default: client).
    std::function<LRESULT(POINT)> m_fnHitTest;

    HWND CreateAt(int x, int y, int cx, int cy, HWND hOwner = nullptr) {
#ifdef _WIN32
        // Real windows see the real pointer: it waits in the screen's far corner,
        // away from every test window, so that no control shows hot unless a test
        // moves the mouse there.
        ::SetCursorPos(::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1);
#endif
        return Create(hOwner, L"test", WS_POPUP | WS_VISIBLE, 0, x, y, cx, cy);
    }

    DuiLib::CControlUI* Find(const wchar_t* pName) { return m_pm.FindControl(pName); }

    // The centre of a control, in client coordinates.
    POINT CentreOf(const wchar_t* pName) {
        m_pm.UpdateLayout();
        DuiLib::CControlUI* p = Find(pName);
        if (!p) return POINT{-1, -1};
        const RECT& rc = p->GetPos();
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }

    size_t CountNotify(const wchar_t* pType, const wchar_t* pSender = nullptr) const {
        size_t n = 0;
        for (const auto& r : m_vecNotify)
            n += r.strType == pType && (!pSender || r.strSender == pSender);
        return n;
    }

    void Notify(DuiLib::TNotifyUI& msg) override {
        TRecordedNotify r;
        r.strType = msg.sType.Str();
        r.strSender = msg.pSender ? msg.pSender->GetName().Str() : std::wstring();
        r.wParam = msg.wParam;
        r.lParam = msg.lParam;
        if (msg.pSender) {
            if (auto* pOption =
                    static_cast<DuiLib::COptionUI*>(msg.pSender->GetInterface(L"Option")))
                r.bSenderChecked = pOption->IsSelected();
        }
        m_vecNotify.push_back(r);
    }

protected:
    LPCTSTR GetWindowClassName() const override { return L"TestWindow"; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (m_bRecordAll || uMsg >= WM_USER) m_vecMessages.push_back(uMsg);
        if (m_fnOnMessage && m_fnOnMessage(uMsg, wParam, lParam)) return 0;
        if (uMsg == WM_NCHITTEST && m_fnHitTest) {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(m_hWnd, &pt);
            return m_fnHitTest(pt);
        }
        if (uMsg == WM_CREATE) {
            m_pm.Init(m_hWnd);
            DuiLib::CDialogBuilder builder;
            DuiLib::CControlUI* pRoot =
                builder.Create(m_strLayout.c_str(), nullptr, nullptr, &m_pm);
            if (pRoot) m_pm.AttachDialog(pRoot);
            m_pm.AddNotifier(this);
            return 0;
        }
        LRESULT lRes = 0;
        if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
        return DuiLib::CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

private:
    std::wstring m_strLayout;
};

}  // namespace rwtest
