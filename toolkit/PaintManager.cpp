// The per-window paint manager; the process-wide resources are CResourceCache's.
//
// Sections: [window and resources] [fonts] [tree] [focus and timers]
// [notifications] [messages] [painting]
#include "toolkit/PaintManager.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Gdi.h"
#include "toolkit/TextLayout.h"
#include "toolkit/Win32.h"

namespace DuiLib {

// [window and resources] ------------------------------------------------------

namespace {

// FindControl callback: returns the control when its name equals the string passed as data, null
// otherwise.
CControlUI* FindByName(CControlUI* pControl, void* pData) {
    return pControl->GetName() == static_cast<LPCTSTR>(pData) ? pControl : nullptr;
}

// Accepts every control it is given; the point passed as data and the UIFIND_HITTEST flag decide
// which one is reached.
CControlUI* FindByPoint(CControlUI* pControl, void*) { return pControl; }

// Collects visible, enabled tab stops into the vector passed as data, in visit order, and returns
// null so that no control is picked as the result.
CControlUI* CollectTabStops(CControlUI* pControl, void* pData) {
    if ((pControl->GetControlFlags() & UIFLAG_TABSTOP) && pControl->IsVisible() &&
        pControl->IsEnabled())
        static_cast<std::vector<CControlUI*>*>(pData)->push_back(pControl);
    return nullptr;
}

// Matches a button marked as default only while it is visible and enabled.
CControlUI* FindDefaultButton(CControlUI* pControl, void*) {
    auto* pButton = static_cast<CButtonUI*>(pControl->GetInterface(L"Button"));
    return pButton && pButton->IsDefault() && pButton->IsVisible() && pButton->IsEnabled()
               ? pControl
               : nullptr;
}

// The buttons of the window's frame (WindowImplBase's names) come after its
// content in the Tab order, so Tab starts in what the window is about.
bool IsFrameButton(CControlUI* pControl) {
    // Matched by exact name only, so a control named like one of these anywhere in the tree is
    // also moved to the end.
    const CDuiString& sName = pControl->GetName();
    return sName == L"closebtn" || sName == L"minbtn" || sName == L"maxbtn" ||
           sName == L"restorebtn";
}

// Walks up the parent chain from the control itself; true when the root is the control or one of
// its ancestors. With a null root it always returns false.
bool IsInTree(CControlUI* pRoot, CControlUI* pControl) {
    for (CControlUI* p = pControl; p; p = p->GetParent()) {
        if (p == pRoot) return true;
    }
    return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    // Every window timer still registered is stopped before the window handle can go away.
    for (const TTimerInfo& t : m_vecTimers) ::KillTimer(m_hWndPaint, t.uWinTimer);
    m_vecTimers.clear();
    // The root is detached and the hover, click, focus and drop-down pointers are cleared before
    // the tree is deleted, so nothing reached during the deletion finds them still set.
    CControlUI* pRoot = m_pRoot;
    m_pRoot = nullptr;
    m_pFocus = m_pEventHover = m_pEventClick = nullptr;
    m_pDropDown = nullptr;
    delete pRoot;
    // The measuring context goes first: Windows deletes no font still selected into one.
    if (m_hDcMeasure) DeleteDC(m_hDcMeasure);
    // The fonts in the map and the default font are deleted after the context.
    for (auto& kv : m_mapFonts) DeleteObject(kv.second.hFont);
    DeleteObject(m_DefaultFont.hFont);
}

void CPaintManagerUI::Init(HWND hWnd) { m_hWndPaint = hWnd; }

HDC CPaintManagerUI::GetPaintDC() {
    // The memory context is created on first use and kept until the destructor; every caller gets
    // the same one.
    if (!m_hDcMeasure) m_hDcMeasure = CreateCompatibleDC(nullptr);
    return m_hDcMeasure;
}

SIZE CPaintManagerUI::GetClientSize() const {
    RECT rc{};
    // Returns 0 x 0 when the layout rectangle can't be read; otherwise the right and bottom are
    // taken as the width and height.
    if (!::GetClientLayoutRect(m_hWndPaint, &rc)) return SIZE{};
    return SIZE{rc.right, rc.bottom};
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    // The size is always stored; the window itself is resized only while no root is attached and a
    // window exists.
    m_szInitWindowSize = SIZE{cx, cy};
    if (!m_pRoot && m_hWndPaint) {
#ifdef _WIN32
        // The system sizes windows in its own pixels.
        const double dScale = ::GetWindowDisplayScale(m_hWndPaint);
        // Example: 800 x 600 at a display scale of 1.25 becomes 1000 x 750 system pixels.
        cx = static_cast<int>(std::lround(cx * dScale));
        cy = static_cast<int>(std::lround(cy * dScale));
#endif
        ::SetWindowPos(m_hWndPaint, nullptr, 0, 0, cx, cy,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CPaintManagerUI::SetRoundCorner(int cx, int cy) {
    // Negative corner sizes are clamped to 0.
    m_szRoundCorner = SIZE{std::max(0, cx), std::max(0, cy)};
}

void CPaintManagerUI::SetMinInfo(int cx, int cy) { m_szMinWindow = SIZE{cx, cy}; }

void CPaintManagerUI::SetMaxInfo(int cx, int cy) { m_szMaxWindow = SIZE{cx, cy}; }

void CPaintManagerUI::SetTextLanguage(const std::string& strCode) {
    DuiLib::SetTextLanguage(strCode);
}

// [fonts] ---------------------------------------------------------------------

HFONT CPaintManagerUI::AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                               bool bItalic) {
    TFontInfo info;
    info.sFontName = pStrFontName;
    info.iSize = nSize;
    info.bBold = bBold;
    info.bUnderline = bUnderline;
    info.bItalic = bItalic;
    // The new font is created before the old one is freed. An id already in the map has its
    // previous font deleted, so a handle returned by an earlier AddFont with that id is no longer
    // valid.
    info.hFont = CreateUIFont(info.sFontName.Str(), nSize, bBold, bUnderline, bItalic);
    auto it = m_mapFonts.find(id);
    if (it != m_mapFonts.end()) DeleteObject(it->second.hFont);
    m_mapFonts[id] = info;
    // Repaints so that controls drawing with this id pick up the new font.
    Invalidate();
    return info.hFont;
}

HFONT CPaintManagerUI::GetFont(int id) {
    auto it = m_mapFonts.find(id);
    if (it != m_mapFonts.end()) return it->second.hFont;
    // An unknown id, including a label's default of -1, gives the default font, which is created
    // on demand.
    return GetDefaultFontInfo()->hFont;
}

const TFontInfo* CPaintManagerUI::GetFontInfo(int id) {
    auto it = m_mapFonts.find(id);
    if (it != m_mapFonts.end()) return &it->second;
    return GetDefaultFontInfo();
}

void CPaintManagerUI::SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                                     bool bItalic) {
    // The previous default font is freed before a new one is made; unlike AddFont, nothing is
    // repainted here.
    DeleteObject(m_DefaultFont.hFont);
    m_DefaultFont.sFontName = pStrFontName;
    m_DefaultFont.iSize = nSize;
    m_DefaultFont.bBold = bBold;
    m_DefaultFont.bUnderline = bUnderline;
    m_DefaultFont.bItalic = bItalic;
    m_DefaultFont.hFont =
        CreateUIFont(m_DefaultFont.sFontName.Str(), nSize, bBold, bUnderline, bItalic);
}

const TFontInfo* CPaintManagerUI::GetDefaultFontInfo() {
    // The default font is made on first request with an empty face name and size 13, unless
    // SetDefaultFont ran first.
    if (!m_DefaultFont.hFont) SetDefaultFont(L"", 13, false, false, false);
    return &m_DefaultFont;
}

void CPaintManagerUI::AddDefaultAttributeList(LPCTSTR pStrControlName,
                                              LPCTSTR pStrControlAttrList) {
    if (!pStrControlName || !pStrControlAttrList) return;
    // A second call for the same control name replaces its list; a null name or list is ignored.
    m_mapDefaultAttrs[pStrControlName] = pStrControlAttrList;
}

LPCTSTR CPaintManagerUI::GetDefaultAttributeList(LPCTSTR pStrControlName) const {
    if (!pStrControlName) return nullptr;
    auto it = m_mapDefaultAttrs.find(pStrControlName);
    return it == m_mapDefaultAttrs.end() ? nullptr : it->second.c_str();
}

// [tree] ----------------------------------------------------------------------

bool CPaintManagerUI::AttachDialog(CControlUI* pControl) {
    if (!pControl) return false;
    // A new root clears focus (sending kill-focus to the old holder) and drops hover, click and
    // drop-down, so none of them refers to the old tree.
    SetFocus(nullptr);
    m_pEventHover = m_pEventClick = nullptr;
    m_pDropDown = nullptr;
    // The old root is deleted unless the same control is attached again.
    if (m_pRoot && m_pRoot != pControl) delete m_pRoot;
    m_pRoot = pControl;
    m_bUpdateNeeded = true;
    // Both flags make the next UpdateLayout position the tree even if the client size is
    // unchanged.
    m_bFirstLayout = true;
    InitControls(pControl, nullptr);
    Invalidate();
    return true;
}

bool CPaintManagerUI::InitControls(CControlUI* pControl, CControlUI* pParent) {
    if (!pControl) return false;
    // Without a given parent, the control keeps its current parent; bInit is passed as true.
    pControl->SetManager(this, pParent ? pParent : pControl->GetParent(), true);
    return true;
}

// Called for a control that is going away: every reference the manager keeps is dropped, its
// timers are killed, and queued asynchronous notifications from it are discarded so they are never
// delivered with it as sender.
void CPaintManagerUI::ReapObjects(CControlUI* pControl) {
    if (pControl == m_pEventHover) m_pEventHover = nullptr;
    if (pControl == m_pEventClick) m_pEventClick = nullptr;
    if (pControl == m_pFocus) m_pFocus = nullptr;
    if (m_pDropDown && static_cast<CControlUI*>(m_pDropDown) == pControl) m_pDropDown = nullptr;
    if (pControl == m_pRoot) m_pRoot = nullptr;
    KillTimer(pControl);
    std::erase_if(m_vecAsyncNotify,
                  [pControl](const TNotifyUI& m) { return m.pSender == pControl; });
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    if (!m_pRoot) return nullptr;
    return m_pRoot->FindControl(FindByPoint, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindControl(LPCTSTR pstrName) const {
    // Null or empty names find nothing here; FindSubControlByName below rejects only null.
    if (!m_pRoot || !pstrName || !*pstrName) return nullptr;
    return m_pRoot->FindControl(FindByName, const_cast<wchar_t*>(pstrName),
                                UIFIND_ALL | UIFIND_ME_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByPoint(CControlUI* pParent, POINT pt) const {
    // A null parent means the whole tree.
    if (!pParent) pParent = m_pRoot;
    if (!pParent) return nullptr;
    return pParent->FindControl(FindByPoint, &pt,
                                UIFIND_VISIBLE | UIFIND_HITTEST | UIFIND_TOP_FIRST);
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const {
    if (!pParent) pParent = m_pRoot;
    if (!pParent || !pstrName) return nullptr;
    return pParent->FindControl(FindByName, const_cast<wchar_t*>(pstrName),
                                UIFIND_ALL | UIFIND_ME_FIRST);
}

void CPaintManagerUI::Invalidate() {
    // The whole client area is marked for repaint, without erasing the background.
    if (m_hWndPaint) ::InvalidateRect(m_hWndPaint, nullptr, FALSE);
}

// The rectangle is ignored; the whole window is repainted.
void CPaintManagerUI::Invalidate(const RECT&) { Invalidate(); }

void CPaintManagerUI::UpdateLayout() {
    if (!m_pRoot || !m_hWndPaint) return;
    RECT rcClient{};
    ::GetClientLayoutRect(m_hWndPaint, &rcClient);
    const RECT& rcRoot = m_pRoot->GetPos();
    // The root's size is compared with the client rectangle's right and bottom. Example: a root at
    // 0,0,800,600 in an 820 x 600 client area counts as changed.
    bool bSizeChanged = rcRoot.right - rcRoot.left != rcClient.right ||
                        rcRoot.bottom - rcRoot.top != rcClient.bottom;
    if (m_bUpdateNeeded || bSizeChanged || m_pRoot->IsUpdateNeeded()) {
        // The flag is cleared before SetPos, so a request raised during this layout is kept for
        // the next one.
        m_bUpdateNeeded = false;
        m_pRoot->SetPos(rcClient, false);
        m_bFirstLayout = false;
    }
}

// [focus and timers] ----------------------------------------------------------

void CPaintManagerUI::SetFocus(CControlUI* pControl) {
    // Focusing the control that already has focus sends no events.
    if (pControl == m_pFocus) return;
    if (m_pFocus) {
        CControlUI* pOld = m_pFocus;
        // Focus is cleared before the old holder hears about it, so its handlers see no focused
        // control.
        m_pFocus = nullptr;
        SendEvent(pOld, UIEVENT_KILLFOCUS, m_ptLastMousePos);
        SendNotify(pOld, DUI_MSGTYPE_KILLFOCUS);
    }
    // Only a visible, enabled control of this manager takes focus; otherwise focus stays null
    // after the old holder has lost it.
    if (pControl && pControl->GetManager() == this && pControl->IsVisible() &&
        pControl->IsEnabled()) {
        m_pFocus = pControl;
        SendEvent(pControl, UIEVENT_SETFOCUS, m_ptLastMousePos);
        SendNotify(pControl, DUI_MSGTYPE_SETFOCUS);
    }
}

bool CPaintManagerUI::SetNextTabControl(bool bForward) {
    if (!m_pRoot) return false;
    // Layout runs first so that visibility and enabled state reflect the current page.
    UpdateLayout();
    std::vector<CControlUI*> vecStops;
    m_pRoot->FindControl(CollectTabStops, &vecStops,
                         UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
    if (vecStops.empty()) return false;
    // Frame buttons move to the end, and each part keeps its tree order.
    std::stable_partition(vecStops.begin(), vecStops.end(),
                          [](CControlUI* p) { return !IsFrameButton(p); });
    auto it = std::find(vecStops.begin(), vecStops.end(), m_pFocus);
    size_t nNext = 0;
    if (it == vecStops.end()) {
        // With no focused stop, forward starts at the first one and backward at the last.
        nNext = bForward ? 0 : vecStops.size() - 1;
    } else {
        size_t i = static_cast<size_t>(it - vecStops.begin());
        // Wraps around both ways. Example: with 4 stops and focus at index 0, backward gives (0 +
        // 4 - 1) % 4 = 3.
        nNext = bForward ? (i + 1) % vecStops.size() : (i + vecStops.size() - 1) % vecStops.size();
    }
    // Tab makes the focus ring visible; a left click hides it again.
    m_bFocusVisible = true;
    SetFocus(vecStops[nNext]);
    Invalidate();
    return true;
}

CControlUI* CPaintManagerUI::GetDefaultButton() const {
    if (!m_pRoot) return nullptr;
    return m_pRoot->FindControl(FindDefaultButton, nullptr,
                                UIFIND_VISIBLE | UIFIND_ENABLED | UIFIND_ME_FIRST);
}

void CPaintManagerUI::FocusDefaultButton() {
    // Acts only when nothing has focus, so it never takes focus from another control.
    if (m_pFocus) return;
    if (CControlUI* pDefault = GetDefaultButton()) SetFocus(pDefault);
}

bool CPaintManagerUI::SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse) {
    if (!pControl || !m_hWndPaint) return false;
    for (TTimerInfo& t : m_vecTimers) {
        // An existing pair of control and local id is restarted with the new interval under the
        // same system timer id.
        if (t.pSender == pControl && t.nLocalID == nTimerID)
            return ::SetTimer(m_hWndPaint, t.uWinTimer, uElapse, nullptr) != 0;
    }
    // System timer ids come from a counter in this manager, so local ids may repeat across
    // controls without clashing.
    UINT_PTR uId = ++m_uNextTimerId;
    // If the system refuses the timer, nothing is recorded.
    if (::SetTimer(m_hWndPaint, uId, uElapse, nullptr) == 0) return false;
    m_vecTimers.push_back(TTimerInfo{pControl, nTimerID, uId});
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* pControl, UINT nTimerID) {
    for (auto it = m_vecTimers.begin(); it != m_vecTimers.end(); ++it) {
        if (it->pSender == pControl && it->nLocalID == nTimerID) {
            ::KillTimer(m_hWndPaint, it->uWinTimer);
            m_vecTimers.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* pControl) {
    for (const TTimerInfo& t : m_vecTimers) {
        if (t.pSender == pControl) ::KillTimer(m_hWndPaint, t.uWinTimer);
    }
    // Every timer of the control is stopped first, then all of its records are removed.
    std::erase_if(m_vecTimers, [pControl](const TTimerInfo& t) { return t.pSender == pControl; });
}

void CPaintManagerUI::SetDropDown(CComboUI* pCombo) {
    // Repaints because PaintTo draws the open list of this combo over the tree.
    m_pDropDown = pCombo;
    Invalidate();
}

// [notifications] -------------------------------------------------------------

bool CPaintManagerUI::AddNotifier(INotifyUI* pControl) {
    // Null and duplicate notifiers are refused.
    if (!pControl ||
        std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), pControl) != m_vecNotifiers.end())
        return false;
    m_vecNotifiers.push_back(pControl);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* pControl) {
    auto it = std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), pControl);
    if (it == m_vecNotifiers.end()) return false;
    m_vecNotifiers.erase(it);
    return true;
}

void CPaintManagerUI::SendNotify(TNotifyUI& Msg, bool bAsync) {
    // The last mouse position is stamped when the message is sent, so for an asynchronous message
    // it is the position at the time it was queued.
    Msg.ptMouse = m_ptLastMousePos;
    if (bAsync) {
        // Asynchronous messages wait for the next WM_PAINT, which delivers them; Invalidate makes
        // sure that paint comes.
        m_vecAsyncNotify.push_back(Msg);
        Invalidate();
        return;
    }
    // A notifier may remove itself or others while handling; walk a copy.
    std::vector<INotifyUI*> vecNotifiers = m_vecNotifiers;
    for (INotifyUI* p : vecNotifiers) {
        // Membership is checked again so that a notifier removed by an earlier one during this
        // send is skipped.
        if (std::find(m_vecNotifiers.begin(), m_vecNotifiers.end(), p) != m_vecNotifiers.end())
            p->Notify(Msg);
    }
}

void CPaintManagerUI::SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam,
                                 LPARAM lParam, bool bAsync) {
    TNotifyUI Msg;
    Msg.pSender = pControl;
    Msg.sType = pstrMessage;
    Msg.wParam = wParam;
    Msg.lParam = lParam;
    SendNotify(Msg, bAsync);
}

void CPaintManagerUI::SendPendingNotifications() {
    std::vector<TNotifyUI> vecPending;
    // The queue is swapped out, so messages queued while these are delivered wait for the
    // following paint instead of extending this loop.
    vecPending.swap(m_vecAsyncNotify);
    // Each queued message is now sent synchronously, and its stamped mouse position is replaced by
    // the current one.
    for (TNotifyUI& msg : vecPending) SendNotify(msg, false);
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* pFilter) {
    if (!pFilter ||
        std::find(m_vecPreFilters.begin(), m_vecPreFilters.end(), pFilter) != m_vecPreFilters.end())
        return false;
    m_vecPreFilters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* pFilter) {
    // True when at least one entry was removed.
    return std::erase(m_vecPreFilters, pFilter) > 0;
}

bool CPaintManagerUI::AddMessageFilter(IMessageFilterUI* pFilter) {
    if (!pFilter ||
        std::find(m_vecFilters.begin(), m_vecFilters.end(), pFilter) != m_vecFilters.end())
        return false;
    m_vecFilters.push_back(pFilter);
    return true;
}

bool CPaintManagerUI::RemoveMessageFilter(IMessageFilterUI* pFilter) {
    return std::erase(m_vecFilters, pFilter) > 0;
}

// [messages] ------------------------------------------------------------------

void CPaintManagerUI::SendEvent(CControlUI* pControl, int nType, POINT pt, WPARAM wParam,
                                LPARAM lParam, wchar_t chKey) {
    if (!pControl) return;
    TEventUI event;
    event.Type = nType;
    event.pSender = pControl;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.lParam = lParam;
    event.chKey = chKey;
    // The key state is read when the event is built; only Shift and Control are reported.
    event.wKeyState = (::GetKeyState(static_cast<int>(VK_SHIFT)) < 0 ? MK_SHIFT : 0) |
                      (::GetKeyState(static_cast<int>(VK_CONTROL)) < 0 ? MK_CONTROL : 0);
    pControl->Event(event);
}

bool CPaintManagerUI::PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    // Filters are walked over a copy so one may remove itself; the first to set bHandled decides
    // the result.
    std::vector<IMessageFilterUI*> vecFilters = m_vecPreFilters;
    for (IMessageFilterUI* p : vecFilters) {
        bool bHandled = false;
        LRESULT lResult = p->MessageHandler(uMsg, wParam, lParam, bHandled);
        if (bHandled) {
            lRes = lResult;
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::OnMouseMove(POINT pt, WPARAM wParam) {
    m_ptLastMousePos = pt;
    // Over an open drop list, the list gets the move and any hovered control is told the mouse
    // left; nothing else in the tree sees the move.
    if (m_pDropDown && m_pDropDown->IsDropListPoint(pt)) {
        m_pDropDown->DropListEvent(UIEVENT_MOUSEMOVE, pt);
        if (m_pEventHover) {
            CControlUI* pOld = m_pEventHover;
            m_pEventHover = nullptr;
            SendEvent(pOld, UIEVENT_MOUSELEAVE, pt);
        }
        return;
    }
    CControlUI* pNew = FindControl(pt);
    if (m_pEventClick) {
        // A pressed control keeps the mouse until the button comes up.
        SendEvent(m_pEventClick, UIEVENT_MOUSEMOVE, pt, wParam);
        // While a control is pressed it gets every move. The hover moves only back onto the
        // pressed control; moving off it clears the hover if it was the pressed one and otherwise
        // leaves the hover where it was.
        if (pNew != m_pEventClick) pNew = m_pEventHover == m_pEventClick ? nullptr : m_pEventHover;
    }
    if (pNew != m_pEventHover) {
        CControlUI* pOld = m_pEventHover;
        m_pEventHover = pNew;
        if (pOld) SendEvent(pOld, UIEVENT_MOUSELEAVE, pt);
        if (pNew) SendEvent(pNew, UIEVENT_MOUSEENTER, pt);
    }
    // The pressed control has already had this move above, so it is not sent twice.
    if (m_pEventHover && m_pEventHover != m_pEventClick)
        SendEvent(m_pEventHover, UIEVENT_MOUSEMOVE, pt, wParam);
}

bool CPaintManagerUI::OnKeyDown(WPARAM wParam, LPARAM lParam) {
    // An open drop list sees keys before anything else.
    if (m_pDropDown && m_pDropDown->DropListKey(wParam)) return true;
    // The window's own keys (Escape, Enter) come next: a dialog answers Escape.
    LRESULT lRes = 0;
    if (PreMessageHandler(WM_KEYDOWN, wParam, lParam, lRes)) return true;
    // A filter may have destroyed the window; the key then counts as handled and nothing more
    // touches the window.
    if (!::IsWindow(m_hWndPaint)) return true;
    if (wParam == VK_TAB) {
        // Tab moves forward, Shift+Tab backward.
        SetNextTabControl(::GetKeyState(static_cast<int>(VK_SHIFT)) >= 0);
        return true;
    }
    // The page may have changed since the last paint: Enter goes to its default.
    FocusDefaultButton();
    if (m_pFocus) {
        bool bNavigation = wParam == VK_RETURN || wParam == VK_SPACE || wParam == VK_UP ||
                           wParam == VK_DOWN || wParam == VK_LEFT || wParam == VK_RIGHT ||
                           wParam == VK_HOME || wParam == VK_END;
        // Keys that act on the focused control make the focus ring visible.
        if (bNavigation && !m_bFocusVisible) {
            m_bFocusVisible = true;
            Invalidate();
        }
        // The virtual key code is also passed as the character.
        SendEvent(m_pFocus, UIEVENT_KEYDOWN, m_ptLastMousePos, wParam, lParam,
                  static_cast<wchar_t>(wParam));
        return true;
    }
    return false;
}

bool CPaintManagerUI::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes) {
    if (!m_hWndPaint) return false;
    {
        // Message filters are walked over a copy, like the pre-filters; the first that handles a
        // message ends it.
        std::vector<IMessageFilterUI*> vecFilters = m_vecFilters;
        for (IMessageFilterUI* p : vecFilters) {
            bool bHandled = false;
            LRESULT lResult = p->MessageHandler(uMsg, wParam, lParam, bHandled);
            if (bHandled) {
                lRes = lResult;
                return true;
            }
        }
    }
    switch (uMsg) {
        case WM_PAINT: {
            // On the first paint with a root, layout runs and windowinit is sent once; a handler
            // may destroy the window.
            if (!m_bWindowInitSent && m_pRoot) {
                m_bWindowInitSent = true;
                UpdateLayout();
                SendNotify(m_pRoot, DUI_MSGTYPE_WINDOWINIT);
                if (!::IsWindow(m_hWndPaint)) return true;
            }
            // Queued notifications are delivered before painting, and their handlers may destroy
            // the window too.
            SendPendingNotifications();
            if (!::IsWindow(m_hWndPaint)) return true;
            // A page shown since the last paint gets its default button focused if nothing has
            // focus.
            FocusDefaultButton();
            PAINTSTRUCT ps;
            HDC hDC = ::BeginWindowPaint(m_hWndPaint, &ps);
            if (hDC) {
                // Paints only when the system gave a context; lRes is 0 either way.
                PaintTo(hDC, ps.rcPaint);
                ::EndWindowPaint(m_hWndPaint, &ps);
            }
            lRes = 0;
            return true;
        }
        case WM_SIZE:
            // Layout is redone on the next paint and any open list is closed; returning false
            // leaves WM_SIZE to other handlers.
            m_bUpdateNeeded = true;
            if (m_pDropDown) m_pDropDown->CloseDropList();
            Invalidate();
            return false;
        case WM_TIMER:
            for (const TTimerInfo& t : m_vecTimers) {
                // The system timer id is mapped back to its control, and the control's local id is
                // passed as wParam.
                if (t.uWinTimer == wParam) {
                    SendEvent(t.pSender, UIEVENT_TIMER, m_ptLastMousePos, t.nLocalID);
                    lRes = 0;
                    return true;
                }
            }
            // A timer not in the list is not handled here.
            return false;
        case WM_MOUSEMOVE:
            OnMouseMove(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, wParam);
            // Mouse messages are reported as unhandled so the window's own handling still runs.
            return false;
        case WM_MOUSELEAVE:
            // While a control is pressed, the hover is kept when the mouse leaves the window.
            if (m_pEventHover && !m_pEventClick) {
                CControlUI* pOld = m_pEventHover;
                m_pEventHover = nullptr;
                SendEvent(pOld, UIEVENT_MOUSELEAVE, m_ptLastMousePos);
            }
            if (m_pDropDown) m_pDropDown->DropListEvent(UIEVENT_MOUSELEAVE, m_ptLastMousePos);
            return false;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            m_ptLastMousePos = pt;
            // A mouse click hides the focus ring.
            m_bFocusVisible = false;
            if (m_pDropDown) {
                // A click inside the open list goes only to the list.
                if (m_pDropDown->IsDropListPoint(pt)) {
                    m_pDropDown->DropListEvent(UIEVENT_BUTTONDOWN, pt);
                    return true;
                }
                CComboUI* pCombo = m_pDropDown;
                // A click outside closes the list first. A click on the combo that owns the list
                // is then swallowed, so it only closes the list.
                pCombo->CloseDropList();
                // A click on the combo itself only closes its list.
                CControlUI* pHit = FindControl(pt);
                if (pHit == pCombo) return true;
            }
            CControlUI* pControl = FindControl(pt);
            if (!pControl) return false;
            // A tab stop takes focus on click; clicking anything else takes focus away from
            // another control.
            if (pControl->GetControlFlags() & UIFLAG_TABSTOP)
                SetFocus(pControl);
            else if (m_pFocus && m_pFocus != pControl)
                SetFocus(nullptr);
            // The pressed control is remembered for later moves and the button-up.
            m_pEventClick = pControl;
            SendEvent(pControl, uMsg == WM_LBUTTONDBLCLK ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN,
                      pt, wParam);
            return false;
        }
        case WM_LBUTTONUP: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            m_ptLastMousePos = pt;
            // The list gets the button-up only when no control was pressed; a press that started
            // elsewhere ends at that control.
            if (m_pDropDown && m_pDropDown->IsDropListPoint(pt) && !m_pEventClick) {
                m_pDropDown->DropListEvent(UIEVENT_BUTTONUP, pt);
                return true;
            }
            CControlUI* pControl = m_pEventClick;
            m_pEventClick = nullptr;
            // The pressed control is cleared before it gets the button-up.
            if (pControl) SendEvent(pControl, UIEVENT_BUTTONUP, pt, wParam);
            // The hover may have changed while the button was held.
            if (::IsWindow(m_hWndPaint)) OnMouseMove(pt, 0);
            return false;
        }
        case WM_RBUTTONDOWN: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // A right click goes to the control under the point, without changing focus or the
            // pressed control.
            if (CControlUI* pControl = FindControl(pt))
                SendEvent(pControl, UIEVENT_RBUTTONDOWN, pt, wParam);
            return false;
        }
        case WM_MOUSEWHEEL: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ::ScreenToClient(m_hWndPaint, &pt);
            m_ptLastMousePos = pt;
            // The high word is read as signed: 0xFF88 gives -120.
            int nDelta = static_cast<int16_t>(HIWORD(wParam));
            if (m_pDropDown && m_pDropDown->IsDropListPoint(pt)) {
                m_pDropDown->DropListEvent(UIEVENT_SCROLLWHEEL, pt, nDelta);
                return true;
            }
            if (CControlUI* pControl = FindControl(pt))
                SendEvent(pControl, UIEVENT_SCROLLWHEEL, pt, static_cast<WPARAM>(nDelta));
            return false;
        }
        case WM_KEYDOWN:
            // A key handled by OnKeyDown is consumed with a result of 0.
            if (OnKeyDown(wParam, lParam)) {
                lRes = 0;
                return true;
            }
            return false;
        case WM_KEYUP:
            // Key-up goes to the focused control without being consumed.
            if (m_pFocus)
                SendEvent(m_pFocus, UIEVENT_KEYUP, m_ptLastMousePos, wParam, lParam,
                          static_cast<wchar_t>(wParam));
            return false;
        case WM_CHAR:
            // Characters are consumed only when a control has focus.
            if (m_pFocus) {
                SendEvent(m_pFocus, UIEVENT_CHAR, m_ptLastMousePos, wParam, lParam,
                          static_cast<wchar_t>(wParam));
                lRes = 0;
                return true;
            }
            return false;
        case WM_ENABLE:
            // A disabled window gets no more mouse input, so nothing in it may stay
            // hot or pressed (a modal dialog opened by a click leaves the pointer on
            // the dialog): the press is cancelled, released where no control is.
            if (!wParam) {
                if (m_pDropDown) m_pDropDown->CloseDropList();
                if (CControlUI* pClick = m_pEventClick) {
                    m_pEventClick = nullptr;
                    SendEvent(pClick, UIEVENT_BUTTONUP, POINT{-32768, -32768});
                    if (!::IsWindow(m_hWndPaint)) return false;
                }
                if (CControlUI* pOld = m_pEventHover) {
                    m_pEventHover = nullptr;
                    SendEvent(pOld, UIEVENT_MOUSELEAVE, m_ptLastMousePos);
                }
            }
            return false;
        case WM_ACTIVATE:
            // Deactivation (low word 0) closes an open list.
            if (LOWORD(wParam) == 0 && m_pDropDown) m_pDropDown->CloseDropList();
            return false;
        case WM_KILLFOCUS:
            // Losing keyboard focus also closes an open list.
            if (m_pDropDown) m_pDropDown->CloseDropList();
            return false;
        default:
            return false;
    }
}

// [painting] ------------------------------------------------------------------

void CPaintManagerUI::PaintTo(HDC hDC, const RECT& rcPaint) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    // A context with no canvas paints nothing.
    if (!pCanvas) return;
    UpdateLayout();
    // Layout runs before the canvas is cleared in full, then the tree paints into the dirty
    // rectangle.
    pCanvas->Clear();
    if (m_pRoot) m_pRoot->DoPaint(hDC, rcPaint);
    // The open list is drawn last, over the whole tree, and only while its combo is still in this
    // tree.
    if (m_pDropDown && IsInTree(m_pRoot, m_pDropDown)) m_pDropDown->PaintDropList(hDC);
}

void CPaintManagerUI::MessageLoop() {
    MSG msg;
    while (::GetMessageW(&msg, nullptr, 0, 0)) {
        // TranslateMessage below always returns false, so every message is translated and
        // dispatched.
        if (!TranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
}

// No message is taken here, so MessageLoop passes each one on.
bool CPaintManagerUI::TranslateMessage(const MSG*) { return false; }

}  // namespace DuiLib
