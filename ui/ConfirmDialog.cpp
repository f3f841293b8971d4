#include "ui/ConfirmDialog.h"

#include "context/InstallPublic.h"
#include "platform/Singleton.h"
#include "toolkit/Win32.h"

using namespace DuiLib;

CConfirmDialog::CConfirmDialog() : CBaseImpiEx(&m_PaintManager) {
    for (LPCTSTR pstrName : {L"TipTitle", L"TipstextTitle", L"Tipstext", L"Quitbtn", L"Cancelbtn"})
        AddTextControl(pstrName);
}

UINT CConfirmDialog::ShowCentredOver(HWND hOwner, LPCTSTR pstrTitle, UINT dwStyle, int cx, int cy) {
    Create(hOwner, pstrTitle, dwStyle, 0, 0, 0, cx, cy);
    // Both rectangles in the window system's pixels (on Windows the system's own, not
    // layout pixels), so the dialog is centred at any display scale.
    RECT rc{};
    ::GetWindowRect(hOwner, &rc);
    RECT rcDialog{};
    ::GetWindowRect(GetHWND(), &rcDialog);
    int x = rc.left + (rc.right - rc.left - (rcDialog.right - rcDialog.left)) / 2;
    int y = rc.top + (rc.bottom - rc.top - (rcDialog.bottom - rcDialog.top)) / 2;
    ::SetWindowPos(GetHWND(), nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return ShowModal();
}

void CConfirmDialog::OnFinalMessage(HWND hWnd) { WindowImplBase::OnFinalMessage(hWnd); }

LRESULT CConfirmDialog::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    RunCreationProcedure(*this, GetSkinFile().GetData(), nullptr, this);
    InitDialogContent();
    return 0;
}

LRESULT CConfirmDialog::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    BOOL bHandled = TRUE;
    switch (uMsg) {
        case WM_NCHITTEST:
            return OnNcHitTest(uMsg, wParam, lParam, bHandled);
        case WM_NCLBUTTONDBLCLK:
            return 0;
        case WM_SYSCOMMAND:
            return OnSysCommand(uMsg, wParam, lParam, bHandled);
        case WM_CLOSE:
            // Dismissed without an answer (Alt+F4, the window manager's close): the answer is
            // "no", never whatever the result held before the dialog opened.
            if (!m_bAnswered) CSingleton<CInstallPublic>::GetInstance()->SetResult(0);
            m_bAnswered = true;
            break;
        default:
            break;
    }
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return WindowImplBase::HandleMessage(uMsg, wParam, lParam);
}

LRESULT CConfirmDialog::OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    return CBaseImpiEx::OnNcHitTest(uMsg, wParam, lParam, bHandled);
}

LRESULT CConfirmDialog::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    return CBaseImpiEx::OnSysCommand(uMsg, wParam, lParam, bHandled);
}

// Escape dismisses the dialog as Alt+F4 and its close button do: the answer is
// "no" (0). Enter presses the focused button, at first the default answer.
LRESULT CConfirmDialog::ResponseDefaultKeyEvent(WPARAM wParam) {
    return WindowImplBase::ResponseDefaultKeyEvent(wParam);
}

void CConfirmDialog::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK && msg.pSender) {
        CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
        CDuiString strName = msg.pSender->GetName();
        if (strName == L"closebtn") {
            m_bAnswered = true;
            pContext->SetResult(0);
            Close(8);
        } else if (strName == L"Quitbtn") {
            m_bAnswered = true;
            pContext->SetResult(1);
            Close(1);
        } else if (strName == L"Cancelbtn") {
            m_bAnswered = true;
            pContext->SetResult(2);
            Close(2);
        }
    }
    WindowImplBase::Notify(msg);
}

void CConfirmDialog::OnClick(TNotifyUI& msg) { WindowImplBase::OnClick(msg); }

void CConfirmDialog::SetMessageImage(LPCTSTR pstrFile) {
    if (CControlUI* pImage = m_PaintManager.FindControl(L"msg_img")) pImage->SetBkImage(pstrFile);
}
