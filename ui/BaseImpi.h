// What every window of the installer shares: the list of controls whose texts come
// from the message catalogue, the procedure that turns a freshly created window into
// a borderless toolkit window, and the handlers that make it draggable, keep its
// maximise and restore buttons right, bound its maximised size to the monitor's work
// area and cut its rounded outline after every resize.
//
// CBaseImpi is a base of the two main windows and owns their paint manager;
// CBaseImpiEx is a base of the dialogs and borrows the paint manager of their
// WindowImplBase. Neither has a virtual operation. UI thread only.
#pragma once

#include <string>
#include <vector>

#include "toolkit/UIlib.h"

// Creation, texts and the hit test, shared by both mix-ins; the other handlers are
// the toolkit's window chrome (toolkit/WindowChrome.h).
namespace BaseImpi {

// Which controls keep their clicks in the hit test: the main windows also keep
// texts ("TextUI"); in the dialogs a text is a place to drag the window by.
enum E_HITTEST_VARIANT { HITTEST_MAIN_WINDOW, HITTEST_DIALOG };

// The icon resource every window sets.
constexpr UINT ICON_RESOURCE_ID = 129;

// Steps 1 to 5 of the creation procedure (WM_CREATE): drop the caption bits, keep
// the clipping bits, init the paint manager, build the layout (relative to the
// resource folder) with the callback, attach it, add the notifier, set icon 129.
// False when the layout built nothing (the window then stays empty).
bool CreateBorderless(DuiLib::CWindowWnd& wnd, DuiLib::CPaintManagerUI& pm, LPCTSTR pstrLayout,
                      DuiLib::IDialogBuilderCallback* pCallback, DuiLib::INotifyUI* pNotifier);
// Sets icon 129, the skin's application icon in every size it has.
void SetApplicationIcon(DuiLib::CWindowWnd& wnd);
// Sets the translated user data of every listed control as its text; names without
// a control are skipped. With a title key, the window's title becomes its translation.
void ApplyTexts(DuiLib::CPaintManagerUI& pm, const std::vector<std::wstring>& vecNames,
                const std::wstring& strTitleKey = std::wstring());
// The toolkit's hit test (WindowChrome.h) over the whole window below the caption's
// top, with the class list of the variant.
LRESULT NcHitTest(DuiLib::CPaintManagerUI& pm, LPARAM lParam, E_HITTEST_VARIANT eVariant);

}  // namespace BaseImpi

class CBaseImpi {
public:
    void AddTextControl(const std::wstring& strName);
    // The catalogue key of the window's title, translated by ApplyTexts.
    void SetTitleKey(const std::wstring& strKey) { m_strTitleKey = strKey; }
    void ApplyTexts();

    // WM_CREATE steps 1 to 5 for this window; the window runs its own step after it.
    bool RunCreationProcedure(DuiLib::CWindowWnd& wnd, LPCTSTR pstrLayout,
                              DuiLib::IDialogBuilderCallback* pCallback,
                              DuiLib::INotifyUI* pNotifier);
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSize(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    std::vector<std::wstring> m_vecTextControls;
    std::wstring m_strTitleKey;
    DuiLib::CPaintManagerUI m_pm;
};

class CBaseImpiEx {
public:
    explicit CBaseImpiEx(DuiLib::CPaintManagerUI* pPaintManager) : m_pPaintManager(pPaintManager) {}

    void AddTextControl(const std::wstring& strName);
    // The catalogue key of the dialog's title, translated by ApplyTexts.
    void SetTitleKey(const std::wstring& strKey) { m_strTitleKey = strKey; }
    void ApplyTexts();

    bool RunCreationProcedure(DuiLib::CWindowWnd& wnd, LPCTSTR pstrLayout,
                              DuiLib::IDialogBuilderCallback* pCallback,
                              DuiLib::INotifyUI* pNotifier);
    // The dialog variant: texts are drag areas.
    LRESULT OnNcHitTest(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);
    LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled);

    std::vector<std::wstring> m_vecTextControls;
    std::wstring m_strTitleKey;
    DuiLib::CPaintManagerUI* m_pPaintManager = nullptr;
};
