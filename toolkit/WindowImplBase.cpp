/*
 * Runs each message of a WindowImplBase through HandleMessage, whose switch hands the known
 * messages to virtual On* hooks that either take them (bHandled stays TRUE) or pass them on. A
 * message no hook takes goes to HandleCustomMessage, then to the paint manager, then to
 * CWindowWnd's default processing. The non-client hooks delegate to WindowChrome for the
 * borderless frame, the hit test, the maximised bounds and the rounded region. OnCreate builds the
 * layout and registers the window as notifier, and Notify turns clicks into window commands
 * through OnClick. From construction until OnFinalMessage the object is a pre-message filter of
 * its own paint manager, so Enter and Escape reach ResponseDefaultKeyEvent before any control.
 */
#include "toolkit/WindowImplBase.h"

#include "toolkit/WindowChrome.h"

namespace DuiLib {

// The window's own keys (ResponseDefaultKeyEvent) go first, also for a window whose
// OnCreate does not run this class's.
WindowImplBase::WindowImplBase() { m_PaintManager.AddPreMessageFilter(this); }
WindowImplBase::~WindowImplBase() = default;

void WindowImplBase::InitWindow() {}

// Both registrations are dropped here, so the paint manager keeps no pointer to this object once
// the window is gone.
void WindowImplBase::OnFinalMessage(HWND) {
    m_PaintManager.RemovePreMessageFilter(this);
    m_PaintManager.RemoveNotifier(this);
}

// Only clicks are routed; every other notification is dropped unless a derived class overrides
// Notify.
void WindowImplBase::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    // A click with no sender control is ignored.
    if (!msg.pSender) return;
    CDuiString sName = msg.pSender->GetName();
    // The names are compared exactly. The system commands are sent, not posted, so they pass
    // through OnSysCommand at once, and WindowChrome::SysCommand swaps "maxbtn" and "restorebtn"
    // before this returns.
    if (sName == L"closebtn")
        Close();
    else if (sName == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (sName == L"maxbtn")
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    else if (sName == L"restorebtn")
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

// With an empty folder, GetSkinFile alone names the layout.
CDuiString WindowImplBase::GetSkinFolder() { return CDuiString(); }
UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const { return UILIB_FILE; }
UINT WindowImplBase::GetClassStyle() const { return CS_DBLCLKS; }
UINT WindowImplBase::GetStyle() { return UI_WNDSTYLE_DIALOG; }
CControlUI* WindowImplBase::CreateControl(LPCTSTR) { return nullptr; }

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
    // Enter is never taken here; FALSE lets it go on to the focused control or the default button.
    if (wParam == VK_RETURN) return FALSE;
    if (wParam == VK_ESCAPE) {
        // Escape answers "cancel": the window closes as the system's close command
        // closes it (posted, as the key is still being handled).
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        return TRUE;
    }
    return FALSE;
}

// Only Enter and Escape key-downs are looked at. bHandled follows the hook's answer, so Enter
// (FALSE) still reaches the controls while Escape (TRUE) stops here.
LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
    if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) {
        LRESULT lRes = ResponseDefaultKeyEvent(wParam);
        bHandled = lRes != FALSE;
        return lRes;
    }
    return FALSE;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, BOOL&) {
    // Returns TRUE only for deactivation (wParam 0). bHandled is left TRUE, so the default
    // processing never runs for this message.
    return wParam == 0 ? TRUE : FALSE;
}

// bHandled stays TRUE and 0 is returned, so no frame is computed and the client area is the whole
// window.
LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

// Taken without drawing anything, so no default frame is painted.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL&) {
    // Only the layout's caption band drags the window; the toolkit's button, option, text, check
    // box, combo and edit controls keep their clicks there.
    return WindowChrome::HitTest(m_PaintManager, lParam, WindowChrome::DRAG_CAPTION_BAND,
                                 WindowChrome::kInteractiveClasses);
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    // The bounds are written first, and the message still goes on to HandleCustomMessage, the
    // paint manager and the default processing.
    bHandled = FALSE;
    return WindowChrome::GetMinMaxInfo(m_hWnd, lParam);
}

LRESULT WindowImplBase::OnMouseWheel(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    // The region is cut first; the paint manager and the default processing still see WM_SIZE
    // afterwards.
    bHandled = FALSE;
    return WindowChrome::Size(m_PaintManager);
}

LRESULT WindowImplBase::OnChar(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // The close command becomes a synchronous WM_CLOSE, so OnClose and its overrides decide
    // whether the window closes. The Escape key's posted SC_CLOSE arrives here too.
    if (wParam == SC_CLOSE) {
        bHandled = TRUE;
        SendMessage(WM_CLOSE);
        return 0;
    }
    // Every other command runs through the default processing inside WindowChrome::SysCommand, and
    // bHandled stays TRUE so it is not processed a second time.
    return WindowChrome::SysCommand(m_PaintManager, uMsg, wParam, lParam);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, BOOL&) {
    m_PaintManager.AddPreMessageFilter(this);
    // The layout path is simply the folder and the file joined.
    CDuiString sSkin = GetSkinFolder() + GetSkinFile();
    // The notifier is registered only when the layout built a root, so an empty layout gets no
    // Notify calls.
    if (WindowChrome::CreateBorderless(m_hWnd, m_PaintManager, sSkin.GetData(), this))
        m_PaintManager.AddNotifier(this);
    // Runs whether or not the layout built anything, after the root is attached, so it can look up
    // controls by name.
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnKeyDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return 0;
}

// bHandled starts TRUE, so a hook that does not touch it takes the message. For example, WM_SIZE:
// OnSize cuts the region and clears bHandled, HandleCustomMessage leaves it cleared, and the paint
// manager then gets its turn before CWindowWnd does.
LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    LRESULT lRes = 0;
    BOOL bHandled = TRUE;
    switch (uMsg) {
        case WM_CREATE:
            lRes = OnCreate(uMsg, wParam, lParam, bHandled);
            break;
        case WM_CLOSE:
            lRes = OnClose(uMsg, wParam, lParam, bHandled);
            break;
        case WM_DESTROY:
            lRes = OnDestroy(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCACTIVATE:
            lRes = OnNcActivate(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCCALCSIZE:
            lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCPAINT:
            lRes = OnNcPaint(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCHITTEST:
            lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled);
            break;
        case WM_GETMINMAXINFO:
            lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
            break;
        case WM_MOUSEWHEEL:
            lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SIZE:
            lRes = OnSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_CHAR:
            lRes = OnChar(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SYSCOMMAND:
            lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
            break;
        case WM_KEYDOWN:
            lRes = OnKeyDown(uMsg, wParam, lParam, bHandled);
            break;
        case WM_KILLFOCUS:
            lRes = OnKillFocus(uMsg, wParam, lParam, bHandled);
            break;
        case WM_SETFOCUS:
            lRes = OnSetFocus(uMsg, wParam, lParam, bHandled);
            break;
        case WM_LBUTTONUP:
            lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled);
            break;
        case WM_LBUTTONDOWN:
            lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled);
            break;
        case WM_MOUSEMOVE:
            lRes = OnMouseMove(uMsg, wParam, lParam, bHandled);
            break;
        default:
            bHandled = FALSE;
            break;
    }
    // Sees only messages that no hook took; an override that sets bHandled returns its own result.
    if (!bHandled) lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled);
    if (bHandled) return lRes;
    // When the paint manager consumes the message, the lRes it wrote is the answer.
    if (m_PaintManager.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

}  // namespace DuiLib
