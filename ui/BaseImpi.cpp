#include "ui/BaseImpi.h"

#include <boost/locale/info.hpp>
#include <cwchar>
#include <locale>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"

using namespace DuiLib;

namespace BaseImpi {

namespace {

// The language of the catalogue now in use, so that Han characters take its forms.
void FollowCatalogueLanguage() {
    std::locale loc;
    if (!std::has_facet<boost::locale::info>(loc)) return;
    const auto& info = std::use_facet<boost::locale::info>(loc);
    std::string strCode = info.language();
    if (!info.country().empty() && strCode == "zh") strCode += "_" + info.country();
    CPaintManagerUI::SetTextLanguage(strCode);
}

}  // namespace

bool CreateBorderless(CWindowWnd& wnd, CPaintManagerUI& pm, LPCTSTR pstrLayout,
                      IDialogBuilderCallback* pCallback, INotifyUI* pNotifier) {
    HWND hWnd = wnd.GetHWND();
    long nStyle = ::GetWindowLongW(hWnd, GWL_STYLE);
    nStyle &= ~static_cast<long>(WS_CAPTION);
    ::SetWindowLongW(hWnd, GWL_STYLE,
                     nStyle | static_cast<long>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    pm.Init(hWnd);
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(pstrLayout, nullptr, pCallback, &pm, nullptr);
    if (pRoot) pm.AttachDialog(pRoot);
    pm.AddNotifier(pNotifier);
    wnd.SetIcon(ICON_RESOURCE_ID);
    return pRoot != nullptr;
}

void ApplyTexts(CPaintManagerUI& pm, const std::vector<std::wstring>& vecNames) {
    FollowCatalogueLanguage();
    CLanguageManager* pLanguage = CSingleton<CLanguageManager>::GetInstance();
    for (const std::wstring& strName : vecNames) {
        CControlUI* pControl = pm.FindControl(strName.c_str());
        if (!pControl) continue;
        std::wstring strKey = pControl->GetUserData().Str();
        pControl->SetText(pLanguage->Translate(strKey).c_str());
    }
}

LRESULT NcHitTest(CPaintManagerUI& pm, LPARAM lParam, E_HITTEST_VARIANT eVariant) {
    HWND hWnd = pm.GetPaintWindow();
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(hWnd, &pt);
    RECT rcClient;
    ::GetClientRect(hWnd, &rcClient);
    const RECT& rcCaption = pm.GetCaptionRect();
    bool bInside = rcClient.left + rcCaption.left < pt.x &&
                   pt.x < rcClient.right - rcCaption.right && rcCaption.top < pt.y &&
                   pt.y < rcClient.bottom;
    if (!bInside) return HTCLIENT;
    CControlUI* pControl = pm.FindControl(pt);
    if (!pControl) return HTCLIENT;
    static const wchar_t* const kMainClasses[] = {L"ButtonUI",   L"OptionUI", L"TextUI",
                                                  L"CheckBoxUI", L"ComboUI",  L"EditUI"};
    static const wchar_t* const kDialogClasses[] = {L"ButtonUI", L"OptionUI", L"CheckBoxUI",
                                                    L"ComboUI", L"EditUI"};
    LPCTSTR pClass = pControl->GetClass();
    if (eVariant == HITTEST_MAIN_WINDOW) {
        for (const wchar_t* p : kMainClasses) {
            if (std::wcscmp(pClass, p) == 0) return HTCLIENT;
        }
    } else {
        for (const wchar_t* p : kDialogClasses) {
            if (std::wcscmp(pClass, p) == 0) return HTCLIENT;
        }
    }
    return HTCAPTION;
}

LRESULT SysCommand(CPaintManagerUI& pm, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    HWND hWnd = pm.GetPaintWindow();
    BOOL bZoomed = ::IsZoomed(hWnd);
    LRESULT lRes = ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    // A close command may have destroyed the window and its controls.
    if (!::IsWindow(hWnd) || ::IsZoomed(hWnd) == bZoomed) return lRes;
    CControlUI* pMax = pm.FindControl(L"maxbtn");
    CControlUI* pRestore = pm.FindControl(L"restorebtn");
    if (pMax) pMax->SetVisible(bZoomed != FALSE);
    if (pRestore) pRestore->SetVisible(bZoomed == FALSE);
    return lRes;
}

LRESULT GetMinMaxInfo(HWND hWnd, LPARAM lParam) {
    auto* pInfo = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO mi;
    if (!pInfo || !::GetMonitorInfoW(::MonitorFromWindow(hWnd, MONITOR_DEFAULTTOPRIMARY), &mi))
        return 0;
    RECT rcWork = mi.rcWork;
    rcWork.left -= mi.rcMonitor.left;
    rcWork.right -= mi.rcMonitor.left;
    rcWork.top -= mi.rcMonitor.top;
    rcWork.bottom -= mi.rcMonitor.top;
    pInfo->ptMaxPosition = POINT{rcWork.left, rcWork.top};
    pInfo->ptMaxSize = POINT{rcWork.right, rcWork.bottom};
    return 0;
}

LRESULT Size(CPaintManagerUI& pm) {
    HWND hWnd = pm.GetPaintWindow();
    SIZE szRound = pm.GetRoundCorner();
    RECT rc;
    if (::IsIconic(hWnd) || (szRound.cx == 0 && szRound.cy == 0) || !::GetWindowRect(hWnd, &rc))
        return 0;
    int w = rc.right - rc.left;
    int h = rc.bottom - rc.top;
    if (w == 0 && h == 0) return 0;
    ::SetWindowRgn(hWnd, ::CreateRoundRectRgn(0, 0, w + 1, h + 1, szRound.cx, szRound.cy), TRUE);
    return 0;
}

}  // namespace BaseImpi

void CBaseImpi::AddTextControl(const std::wstring& strName) {
    m_vecTextControls.push_back(strName);
}

void CBaseImpi::ApplyTexts() { BaseImpi::ApplyTexts(m_pm, m_vecTextControls); }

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
    return BaseImpi::SysCommand(m_pm, uMsg, wParam, lParam);
}

LRESULT CBaseImpi::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = FALSE;
    return BaseImpi::GetMinMaxInfo(m_pm.GetPaintWindow(), lParam);
}

LRESULT CBaseImpi::OnSize(UINT, WPARAM, LPARAM, BOOL& bHandled) {
    bHandled = FALSE;
    return BaseImpi::Size(m_pm);
}

void CBaseImpiEx::AddTextControl(const std::wstring& strName) {
    m_vecTextControls.push_back(strName);
}

void CBaseImpiEx::ApplyTexts() {
    if (m_pPaintManager) BaseImpi::ApplyTexts(*m_pPaintManager, m_vecTextControls);
}

bool CBaseImpiEx::RunCreationProcedure(CWindowWnd& wnd, LPCTSTR pstrLayout,
                                       IDialogBuilderCallback* pCallback, INotifyUI* pNotifier) {
    return m_pPaintManager &&
           BaseImpi::CreateBorderless(wnd, *m_pPaintManager, pstrLayout, pCallback, pNotifier);
}

LRESULT CBaseImpiEx::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    if (!m_pPaintManager) return HTCLIENT;
    return BaseImpi::NcHitTest(*m_pPaintManager, lParam, BaseImpi::HITTEST_DIALOG);
}

LRESULT CBaseImpiEx::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    bHandled = TRUE;
    if (!m_pPaintManager) return 0;
    return BaseImpi::SysCommand(*m_pPaintManager, uMsg, wParam, lParam);
}
