// CPaintManagerUI: one per window. It owns nothing of the control tree but the
// attached root (which it deletes), lays the tree out, paints it into the window's
// back buffer, turns window messages into control events (hover, press, focus, Tab,
// Enter, the open drop-down list), sends notifications to the notifiers, and holds
// the window's fonts, default attributes, caption rectangle and round corner.
//
// Its statics (instance, resource path, images) are the process-wide resources of
// its base CResourceCache (ResourceCache.h), reached under its own name as windows
// written for the toolkit expect. Layout and image names are taken relative to the resource path
// unless they are absolute themselves. Statics and instances are UI-thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/ResourceCache.h"
#include "toolkit/UIString.h"
#include "toolkit/WinDef.h"

namespace DuiLib {

class CComboUI;

struct TFontInfo {
    HFONT hFont = nullptr;
    CDuiString sFontName;
    int iSize = 0;
    bool bBold = false;
    bool bUnderline = false;
    bool bItalic = false;
};

class CPaintManagerUI : public CResourceCache {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    void Init(HWND hWnd);
    HWND GetPaintWindow() const { return m_hWndPaint; }
    // A context for measuring text (select a font into it); owned by the manager.
    HDC GetPaintDC();
    POINT GetMousePos() const { return m_ptLastMousePos; }
    SIZE GetClientSize() const;
    SIZE GetInitSize() const { return m_szInitWindowSize; }
    void SetInitSize(int cx, int cy);
    RECT& GetSizeBox() { return m_rcSizeBox; }
    void SetSizeBox(const RECT& rcSizeBox) { m_rcSizeBox = rcSizeBox; }
    RECT& GetCaptionRect() { return m_rcCaption; }
    void SetCaptionRect(const RECT& rcCaption) { m_rcCaption = rcCaption; }
    SIZE GetRoundCorner() const { return m_szRoundCorner; }
    void SetRoundCorner(int cx, int cy);
    SIZE GetMinInfo() const { return m_szMinWindow; }
    void SetMinInfo(int cx, int cy);
    SIZE GetMaxInfo() const { return m_szMaxWindow; }
    void SetMaxInfo(int cx, int cy);

    // Language of the UI text, which picks Japanese or Chinese glyph forms.
    static void SetTextLanguage(const std::string& strCode);

    // Fonts by id. GetFont of an unknown id gives the default font.
    HFONT AddFont(int id, LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline,
                  bool bItalic);
    HFONT GetFont(int id);
    const TFontInfo* GetFontInfo(int id);
    void SetDefaultFont(LPCTSTR pStrFontName, int nSize, bool bBold, bool bUnderline, bool bItalic);
    const TFontInfo* GetDefaultFontInfo();
    ARGBCOLOR GetDefaultFontColor() const { return m_dwDefaultFontColor; }
    void SetDefaultFontColor(ARGBCOLOR dwColor) { m_dwDefaultFontColor = dwColor; }
    ARGBCOLOR GetDefaultDisabledColor() const { return m_dwDefaultDisabledColor; }
    void SetDefaultDisabledColor(ARGBCOLOR dwColor) { m_dwDefaultDisabledColor = dwColor; }

    void AddDefaultAttributeList(LPCTSTR pStrControlName, LPCTSTR pStrControlAttrList);
    LPCTSTR GetDefaultAttributeList(LPCTSTR pStrControlName) const;

    // The control tree.
    bool AttachDialog(CControlUI* pControl);
    bool InitControls(CControlUI* pControl, CControlUI* pParent = nullptr);
    void ReapObjects(CControlUI* pControl);
    CControlUI* GetRoot() const { return m_pRoot; }
    CControlUI* FindControl(POINT pt) const;
    CControlUI* FindControl(LPCTSTR pstrName) const;
    CControlUI* FindSubControlByPoint(CControlUI* pParent, POINT pt) const;
    CControlUI* FindSubControlByName(CControlUI* pParent, LPCTSTR pstrName) const;
    void NeedUpdate() { m_bUpdateNeeded = true; }
    void Invalidate();
    void Invalidate(const RECT& rcItem);
    // Lays the tree out when something changed (done before every paint).
    void UpdateLayout();

    // Focus and capture.
    CControlUI* GetFocus() const { return m_pFocus; }
    void SetFocus(CControlUI* pControl);
    bool SetNextTabControl(bool bForward = true);
    void SetCapture(CControlUI* pControl) { m_pEventClick = pControl; }
    void ReleaseCapture() { m_pEventClick = nullptr; }
    CControlUI* GetHover() const { return m_pEventHover; }
    // True while the focus was last moved by the keyboard (controls then draw a ring).
    bool IsFocusVisible() const { return m_bFocusVisible; }
    // The first shown, enabled default button of the tree (CButtonUI::IsDefault), or
    // null. Whenever nothing has the focus, the window paints with the focus on it,
    // so each window (and each page of it) starts with its main button focused and
    // Enter presses it.
    CControlUI* GetDefaultButton() const;

    // A control timer: UIEVENT_TIMER with the id in wParam, until KillTimer.
    bool SetTimer(CControlUI* pControl, UINT nTimerID, UINT uElapse);
    bool KillTimer(CControlUI* pControl, UINT nTimerID);
    void KillTimer(CControlUI* pControl);

    // The open drop-down list of a combo box, drawn above everything and first to
    // see the mouse; null closes it.
    void SetDropDown(CComboUI* pCombo);
    CComboUI* GetDropDown() const { return m_pDropDown; }

    // Notifications.
    bool AddNotifier(INotifyUI* pControl);
    bool RemoveNotifier(INotifyUI* pControl);
    void SendNotify(TNotifyUI& Msg, bool bAsync = false);
    void SendNotify(CControlUI* pControl, LPCTSTR pstrMessage, WPARAM wParam = 0, LPARAM lParam = 0,
                    bool bAsync = false);
    bool AddPreMessageFilter(IMessageFilterUI* pFilter);
    bool RemovePreMessageFilter(IMessageFilterUI* pFilter);
    bool AddMessageFilter(IMessageFilterUI* pFilter);
    bool RemoveMessageFilter(IMessageFilterUI* pFilter);

    bool PreMessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Handles the window's message when it concerns the controls; true when taken.
    bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
    // Paints the whole tree into hDC (used by WM_PAINT and by bitmap rendering).
    void PaintTo(HDC hDC, const RECT& rcPaint);

    // Pumps the calling thread's messages until WM_QUIT.
    static void MessageLoop();
    static bool TranslateMessage(const MSG* pMsg);

private:
    void SendEvent(CControlUI* pControl, int nType, POINT pt, WPARAM wParam = 0, LPARAM lParam = 0,
                   wchar_t chKey = 0);
    void OnMouseMove(POINT pt, WPARAM wParam);
    bool OnKeyDown(WPARAM wParam, LPARAM lParam);
    void FocusDefaultButton();
    void SendPendingNotifications();

    HWND m_hWndPaint = nullptr;
    HDC m_hDcMeasure = nullptr;
    CControlUI* m_pRoot = nullptr;
    CControlUI* m_pFocus = nullptr;
    CControlUI* m_pEventHover = nullptr;
    CControlUI* m_pEventClick = nullptr;
    CComboUI* m_pDropDown = nullptr;
    bool m_bUpdateNeeded = true;
    bool m_bFirstLayout = true;
    bool m_bWindowInitSent = false;
    bool m_bFocusVisible = false;
    POINT m_ptLastMousePos{-1, -1};
    SIZE m_szInitWindowSize{};
    SIZE m_szMinWindow{};
    SIZE m_szMaxWindow{};
    SIZE m_szRoundCorner{};
    RECT m_rcSizeBox{};
    RECT m_rcCaption{};
    std::map<int, TFontInfo> m_mapFonts;
    TFontInfo m_DefaultFont;
    ARGBCOLOR m_dwDefaultFontColor = 0xFF1F2329;
    ARGBCOLOR m_dwDefaultDisabledColor = 0xFFA0A4AB;
    std::map<std::wstring, std::wstring> m_mapDefaultAttrs;
    std::vector<INotifyUI*> m_vecNotifiers;
    std::vector<IMessageFilterUI*> m_vecPreFilters;
    std::vector<IMessageFilterUI*> m_vecFilters;
    std::vector<TNotifyUI> m_vecAsyncNotify;
    struct TTimerInfo {
        CControlUI* pSender;
        UINT nLocalID;
        UINT_PTR uWinTimer;
    };
    std::vector<TTimerInfo> m_vecTimers;
    UINT_PTR m_uNextTimerId = 0x1000;
};

}  // namespace DuiLib
