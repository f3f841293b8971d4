/*
 * Shares window set-up between two helper classes: CBaseImpi owns its paint manager, while
 * CBaseImpiEx reaches one through m_pPaintManager, which may be null, and then falls back to
 * neutral results. Both classes delegate to the BaseImpi free functions. Creation builds a
 * borderless window through WindowChrome, attaches the notifier and sets the application icon.
 * ApplyTexts first matches the text language to the current catalogue, then translates each listed
 * control. Hit-testing and system commands go to WindowChrome.
 */
#include "ui/BaseImpi.h"

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "toolkit/WindowChrome.h"

using namespace DuiLib;

namespace BaseImpi {

namespace {

// The language of the catalogue now in use, so that Han characters take its forms.
void FollowCatalogueLanguage() {
    const CLanguageManager* pLanguage = CSingleton<CLanguageManager>::GetInstance();
    // Without a locale the paint manager's text language is left as it was.
    if (!pLanguage->HasLocale()) return;
    std::string strCode = pLanguage->GetCurrentLanguage();
    const std::string strCountry = pLanguage->GetCurrentCountry();
    // Only Chinese gets the country appended: "zh" with "TW" becomes "zh_TW", while "fr" with "CA"
    // stays "fr".
    if (!strCountry.empty() && strCode == "zh") strCode += "_" + strCountry;
    CPaintManagerUI::SetTextLanguage(strCode);
}

}  // namespace

bool CreateBorderless(CWindowWnd& wnd, CPaintManagerUI& pm, LPCTSTR pstrLayout,
                      IDialogBuilderCallback* pCallback, INotifyUI* pNotifier) {
    // The notifier and icon are applied even when the build failed; the build result is only
    // reported back.
    bool bBuilt = WindowChrome::CreateBorderless(wnd.GetHWND(), pm, pstrLayout, pCallback);
    pm.AddNotifier(pNotifier);
    SetApplicationIcon(wnd);
    return bBuilt;
}

void SetApplicationIcon(CWindowWnd& wnd) {
    // A function-local static is initialised once per process, so the five PNG sizes from 16 to
    // 128 are registered under ICON_RESOURCE_ID on the first call only; later calls just set the
    // icon.
    static const bool s_bIconRegistered = [] {
        std::vector<std::wstring> vecSizes;
        for (int nSize : {16, 32, 48, 64, 128})
            vecSizes.push_back(L"AppIcon_" + std::to_wstring(nSize) + L".png");
        ::RegisterIconResource(ICON_RESOURCE_ID, vecSizes);
        return true;
    }();
    (void)s_bIconRegistered;
    wnd.SetIcon(ICON_RESOURCE_ID);
}

void ApplyTexts(CPaintManagerUI& pm, const std::vector<std::wstring>& vecNames,
                const std::wstring& strTitleKey) {
    // Runs before any text is set, so the translated strings are shaped in the catalogue's
    // language.
    FollowCatalogueLanguage();
    CLanguageManager* pLanguage = CSingleton<CLanguageManager>::GetInstance();
    for (const std::wstring& strName : vecNames) {
        CControlUI* pControl = pm.FindControl(strName.c_str());
        // Names with no matching control in this window are skipped silently.
        if (!pControl) continue;
        // The control's user data holds the catalogue key; its text is replaced by that key's
        // translation.
        std::wstring strKey = pControl->GetUserData().Str();
        pControl->SetText(pLanguage->Translate(strKey).c_str());
    }
    // The title is changed only when a key was given and the window exists.
    if (!strTitleKey.empty() && pm.GetPaintWindow())
        ::SetWindowTextW(pm.GetPaintWindow(), pLanguage->Translate(strTitleKey).c_str());
}

LRESULT NcHitTest(CPaintManagerUI& pm, LPARAM lParam, E_HITTEST_VARIANT eVariant) {
    // In the dialogs a text is a place to drag the window by.
    static const LPCTSTR kDialogClasses[] = {L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI",
                                             L"EditUI"};
    // The main window uses WindowChrome's own list of interactive classes; dialogs use the shorter
    // list above.
    if (eVariant == HITTEST_MAIN_WINDOW)
        return WindowChrome::HitTest(pm, lParam, WindowChrome::DRAG_BELOW_CAPTION_TOP,
                                     WindowChrome::kInteractiveClasses);
    return WindowChrome::HitTest(pm, lParam, WindowChrome::DRAG_BELOW_CAPTION_TOP, kDialogClasses);
}

}  // namespace BaseImpi

void CBaseImpi::AddTextControl(const std::wstring& strName) {
    m_vecTextControls.push_back(strName);
}

void CBaseImpi::ApplyTexts() { BaseImpi::ApplyTexts(m_pm, m_vecTextControls, m_strTitleKey); }

bool CBaseImpi::RunCreationProcedure(CWindowWnd& wnd, LPCTSTR pstrLayout,
                                     IDialogBuilderCallback* pCallback, INotifyUI* pNotifier) {
    return BaseImpi::CreateBorderless(wnd, m_pm, pstrLayout, pCallback, pNotifier);
}

LRESULT CBaseImpi::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    return BaseImpi::NcHitTest(m_pm, lParam, BaseImpi::HITTEST_MAIN_WINDOW);
}

LRESULT CBaseImpi::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    return WindowChrome::SysCommand(m_pm, uMsg, wParam, lParam);
}

LRESULT CBaseImpi::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    // bHandled stays FALSE here and in OnSize, so the message is not marked handled after
    // WindowChrome has had it.
    bHandled = FALSE;
    return WindowChrome::GetMinMaxInfo(m_pm.GetPaintWindow(), lParam);
}

LRESULT CBaseImpi::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return WindowChrome::Size(m_pm);
}

void CBaseImpiEx::AddTextControl(const std::wstring& strName) {
    m_vecTextControls.push_back(strName);
}

void CBaseImpiEx::ApplyTexts() {
    if (m_pPaintManager) BaseImpi::ApplyTexts(*m_pPaintManager, m_vecTextControls, m_strTitleKey);
}

bool CBaseImpiEx::RunCreationProcedure(CWindowWnd& wnd, LPCTSTR pstrLayout,
                                       IDialogBuilderCallback* pCallback, INotifyUI* pNotifier) {
    // Short-circuits, so without a paint manager no window is built and false is returned.
    return m_pPaintManager &&
           BaseImpi::CreateBorderless(wnd, *m_pPaintManager, pstrLayout, pCallback, pNotifier);
}

LRESULT CBaseImpiEx::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    // With no paint manager every point counts as client area, so nothing acts as a drag area.
    if (!m_pPaintManager) return HTCLIENT;
    return BaseImpi::NcHitTest(*m_pPaintManager, lParam, BaseImpi::HITTEST_DIALOG);
}

LRESULT CBaseImpiEx::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    if (!m_pPaintManager) return 0;
    return WindowChrome::SysCommand(*m_pPaintManager, uMsg, wParam, lParam);
}
