// CMainWindow. Sections: window procedure and creation; controls and language;
// licence line; notifications; installation; folder rules.
#include "ui/MainWindow.h"

#include <cmath>
#include <memory>
#include <optional>
#include <utility>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "toolkit/Combo.h"
#include "toolkit/Gdi.h"
#include "toolkit/Label.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/Option.h"
#include "toolkit/Win32.h"
#include "ui/FolderBrowser.h"
#include "ui/InstallCheckDialog.h"
#include "ui/QuitDialog.h"
#include "ui/WebPageOpener.h"

using namespace DuiLib;

namespace {

// Both modal dialogs opened from this window use this style; WS_VISIBLE means they appear as soon
// as they are created.
constexpr UINT DIALOG_STYLE =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
// Pixels added after each piece of the licence line when the pieces are packed side by side.
constexpr int LICENSE_GAP = 5;
// Indexes into the paint manager's font table: plain licence text and the licence links are
// measured with different fonts, so their widths differ.
constexpr int FONT_LICENSE_TEXT = 6;
constexpr int FONT_LICENSE_LINK = 7;

CInstallPublic* Context() { return CSingleton<CInstallPublic>::GetInstance(); }
CLanguageManager* Languages() { return CSingleton<CLanguageManager>::GetInstance(); }

}  // namespace

// ---- Window procedure and creation ------------------------------------------

CMainWindow::CMainWindow() {
    // The listed control names are handed to the base dialog's text handling through
    // AddTextControl, together with the title key.
    SetTitleKey(L"Corvanta Reelwright Setup");
    for (LPCTSTR pstrName :
         {L"InstallNow", L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick",
          L"CustomInstall", L"Language", L"InstallationPath", L"Experience", L"filepathtip"})
        AddTextControl(pstrName);
}

LRESULT CMainWindow::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // bHandled starts TRUE; cases that clear it let the paint manager and then the default window
    // procedure see the message as well.
    LRESULT lRes = 0;
    BOOL bHandled = TRUE;
    switch (uMsg) {
        case WM_CREATE:
            lRes = OnCreate();
            break;
        case WM_DESTROY:
            lRes = OnDestroy();
            // Destroy is passed on after the result is recorded, so the base window code still
            // runs its own teardown.
            bHandled = FALSE;
            break;
        case WM_SIZE:
            lRes = OnSize(uMsg, wParam, lParam, bHandled);
            break;
        case WM_CLOSE:
            // The system's close (Alt+F4, the window manager's button) asks like the close
            // button does; the window's own decided close goes through.
            if (!m_bClosing) {
                OnCloseButton();
                return 0;
            }
            lRes = OnClose();
            bHandled = FALSE;
            break;
        case WM_QUERYENDSESSION:
            // Returning TRUE lets the session end; the actual stop happens in WM_ENDSESSION.
            return TRUE;
        case WM_ENDSESSION:
            // A zero wParam means the session is not ending after all, so nothing changes.
            if (wParam) EndSession();
            return 0;
        case WM_GETMINMAXINFO:
            lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCHITTEST:
            // Without this, a press on the open drop list could hit-test as caption and start a
            // window drag.
            lRes = IsOverDropList(lParam) ? HTCLIENT : OnNcHitTest(uMsg, wParam, lParam, bHandled);
            break;
        case WM_NCLBUTTONDBLCLK:
            // Swallowing the caption double click stops the system from maximizing the
            // fixed-layout window.
            lRes = 0;
            break;
        case WM_SYSCOMMAND:
            lRes = OnSysCommand(uMsg, wParam, lParam, bHandled);
            break;
        case WM_TIMER:
            lRes = OnTimer(uMsg, wParam, lParam, bHandled);
            break;
        default:
            bHandled = FALSE;
            break;
    }
    if (bHandled) return lRes;
    // The paint manager gets the message before the default procedure so the controls receive
    // their input.
    if (m_pm.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

// The window deletes itself after its last message, so it must be heap-allocated and nothing may
// use it afterwards.
void CMainWindow::OnFinalMessage(HWND) { delete this; }

// The open list of the language combo lies over other controls (upward when it
// has no room below); a press there belongs to the list, never to a drag.
bool CMainWindow::IsOverDropList(LPARAM lParam) const {
    CComboUI* pDropped = m_pm.GetDropDown();
    if (!pDropped) return false;
    // WM_NCHITTEST carries screen coordinates; the drop list tests client points, hence the
    // conversion.
    POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &pt);
    return pDropped->IsDropListPoint(pt);
}

LRESULT CMainWindow::OnCreate() {
    // The controls are built from MainUI.xml first; InitControls relies on FindControl, which
    // needs them to exist.
    RunCreationProcedure(*this, L"MainUI.xml", nullptr, this);
    InitControls();
    return 0;
}

LRESULT CMainWindow::OnClose() {
    // Both close and destroy record m_nGoOn, so the context holds the outcome whichever path ends
    // the window.
    Context()->SetResult(m_nGoOn);
    return 0;
}

LRESULT CMainWindow::OnDestroy() {
    Context()->SetResult(m_nGoOn);
    ::PostQuitMessage(0);
    return 0;
}

LRESULT CMainWindow::OnTimer(UINT, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
    // Timers of the controls (the edit's caret, for one) run through the same
    // message; they go on to the paint manager.
    if (wParam != LICENSE_LAYOUT_TIMER) {
        LRESULT lRes = 0;
        m_pm.MessageHandler(WM_TIMER, wParam, lParam, lRes);
        bHandled = TRUE;
        return 0;
    }
    // The layout timer fires once: it lays out the licence line, shows the combo with its first
    // item, and then kills itself.
    LayoutLicenseLine();
    if (auto* pCombo = static_cast<CComboUI*>(m_pm.FindControl(L"Languagecombo"))) {
        if (pCombo->GetInterface(L"Combo")) {
            pCombo->SetInternVisible(true);
            pCombo->SelectItem(0, false);
        }
    }
    ::KillTimer(m_hWnd, LICENSE_LAYOUT_TIMER);
    return 0;
}

// ---- Controls and language --------------------------------------------------

void CMainWindow::InitControls() {
    // The language list is loaded first because ListedCodeFor and FillLanguageCombo read it.
    Languages()->LoadLanguageList();
    if (CControlUI* pInstall = m_pm.FindControl(L"InstallNow")) pInstall->SetEnabled(true);
    CControlUI* pEdit = m_pm.FindControl(L"filepathedit");
    if (m_pm.FindControl(L"filepathbtn") && pEdit) {
        // The default is built the way the browse button builds it: if the last component is not
        // already FolderName, the default dir name (which carries its own leading separator) is
        // appended.
        std::wstring strFolder = NormalizeFolder(L"C:\\Program Files");
        if (!EndsWithFolderName(strFolder, FolderName()))
            strFolder += Context()->GetDefaultDirName();
        pEdit->SetText(strFolder.c_str());
        pEdit->SetEnabled(true);
        Context()->SetInstallDir(strFolder);
    }
    // The licence box starts ticked; the experience programme asks for consent,
    // so its box starts empty and the context holds no consent until it is ticked.
    const std::pair<LPCTSTR, bool> boxes[] = {{L"chkOption", true}, {L"chkExperience", false}};
    for (const auto& [pstrName, bChecked] : boxes) {
        CControlUI* pControl = m_pm.FindControl(pstrName);
        if (auto* pCheck =
                pControl ? static_cast<CCheckBoxUI*>(pControl->GetInterface(L"CheckBox")) : nullptr)
            pCheck->SetCheck(bChecked, false);
    }
    // The context's consent is cleared to match the unticked experience box set just above.
    Context()->SetAgreeImprove(false);
    // The account names a bare language ("zh"); the list may name it with a
    // country ("zh_CN"). A language the list does not offer, or none, shows
    // English, the layout's own first item.
    std::string strCode = Languages()->ListedCodeFor(Languages()->GetUserLanguageCode());
    if (strCode.empty()) strCode = "en";
    ApplyLanguage(strCode);
    // Languages are applied before the combo is filled, so the texts and the combo's first item
    // show the same language.
    FillLanguageCombo(strCode);
    ::SetTimer(m_hWnd, LICENSE_LAYOUT_TIMER, 10, nullptr);
}

void CMainWindow::ApplyLanguage(const std::string& strCode) {
    Languages()->SetLocale(strCode, CatalogueFolder());
    // The paint manager's text language changes only for a non-empty code; the catalogue is
    // reloaded either way.
    if (!strCode.empty()) CPaintManagerUI::SetTextLanguage(strCode);
    ApplyTexts();
}

void CMainWindow::FillLanguageCombo(const std::string& strCode) {
    CControlUI* pControl = m_pm.FindControl(L"Languagecombo");
    // GetInterface returns null when the control is not a combo, so a layout without a real combo
    // is ignored.
    auto* pCombo = pControl ? static_cast<CComboUI*>(pControl->GetInterface(L"Combo")) : nullptr;
    if (!pCombo) return;
    for (const auto& [strName, strLanguage] : Languages()->GetLanguageList()) {
        // List entries with no language code, or whose display name is already an item, are
        // skipped.
        if (strLanguage.empty() || HasItemNamed(pCombo, strName)) continue;
        auto* pItem = new CListLabelElementUI();
        pItem->SetText(strName.c_str());
        pItem->SetUserData(strLanguage.c_str());
        // The entry matching the shown code goes to index 0, so the SelectItem(0) below picks it;
        // the others follow in list order.
        if (platform::ToUtf8(strLanguage) == strCode)
            pCombo->AddAt(pItem, 0);
        else
            pCombo->Add(pItem);
    }
    pCombo->SelectItem(0, false);
}

// Once the user's language has been put first, the layout's own item is no
// longer first: every item is compared, so no language is listed twice.
bool CMainWindow::HasItemNamed(CComboUI* pCombo, const std::wstring& strName) {
    // Items are compared by displayed text only, in a linear scan over the combo.
    for (int i = 0; i < pCombo->GetCount(); ++i)
        if (pCombo->GetItemAt(i)->GetText() == strName.c_str()) return true;
    return false;
}

std::wstring CMainWindow::CatalogueFolder() {
    // The catalogues sit in skin_anima\lang under the instance path, the same folder the
    // install-check dialog loads from.
    return std::wstring(CPaintManagerUI::GetInstancePath().Str()) + L"skin_anima\\lang";
}

std::wstring CMainWindow::FolderName() {
    std::wstring strName = Context()->GetDefaultDirName();
    // The first character of the default dir name is dropped, since that name is appended directly
    // to folders that have lost their trailing backslash; an empty name stays empty.
    return strName.empty() ? strName : strName.substr(1);
}

// ---- Licence line -----------------------------------------------------------

SIZE CMainWindow::MeasureText(const std::wstring& strText, int nFont) {
    SIZE sz;
    // Text can be measured only once the paint window exists; before that no DC is used.
    HDC hDC = m_pm.GetPaintWindow() ? m_pm.GetPaintDC() : nullptr;
    if (strText.empty() || !hDC) return sz;
    ::SetBkMode(hDC, TRANSPARENT);
    // The piece's font is selected for the measurement and the previous object is restored
    // afterwards, leaving the shared paint DC unchanged.
    HGDIOBJ hOld = ::SelectObject(hDC, m_pm.GetFont(nFont));
    ::GetTextExtentPoint32W(hDC, strText.c_str(), static_cast<int>(strText.size()), &sz);
    ::SelectObject(hDC, hOld);
    return sz;
}

// Gives a piece its rectangle. A floating piece also takes it as its layout
// position, so that the next layout pass (after a resize, say) keeps it.
void CMainWindow::PlacePiece(CControlUI* pControl, const RECT& rc) {
    if (pControl->IsFloat()) {
        if (CControlUI* pParent = pControl->GetParent()) {
            const RECT& rcParent = pParent->GetPos();
            // The fixed position is relative to the parent, so a parent at x 40 and a piece at x
            // 100 give a fixed x of 60.
            pControl->SetFixedXY(SIZE{rc.left - rcParent.left, rc.top - rcParent.top});
        }
        pControl->SetFixedWidth(rc.right - rc.left);
        pControl->SetFixedHeight(rc.bottom - rc.top);
    }
    pControl->SetPos(rc);
}

void CMainWindow::PlaceAfter(CControlUI* pFirst, int nFirstFont, CControlUI* pSecond,
                             int nSecondFont, int nGap) {
    // Example: left 100, text 60 px, gap 5 gives the first piece 100..165; a 40 px second text
    // then spans 165..210.
    int nFirstWidth = MeasureText(pFirst->GetText().Str(), nFirstFont).cx;
    RECT rcFirst = pFirst->GetPos();
    rcFirst.right = rcFirst.left + nFirstWidth + nGap;
    PlacePiece(pFirst, rcFirst);
    // The maximum width stops later layout passes from stretching a piece past its text.
    pFirst->SetMaxWidth(nFirstWidth + nGap);

    int nSecondWidth = MeasureText(pSecond->GetText().Str(), nSecondFont).cx;
    RECT rcSecond = pSecond->GetPos();
    rcSecond.left = rcFirst.right;
    rcSecond.right = rcSecond.left + nSecondWidth + nGap;
    if (std::wstring(pSecond->GetClass()) == L"TextUI")
        static_cast<CLabelUI*>(pSecond)->SetAutoCalcWidth(false);
    PlacePiece(pSecond, rcSecond);
    pSecond->SetMaxWidth(nSecondWidth + nGap);
}

void CMainWindow::CaptureLicenseSlots() {
    for (LPCTSTR pstrName : {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"}) {
        CControlUI* pControl = m_pm.FindControl(pstrName);
        // A missing control still adds an empty rectangle, so slot i always matches the i-th name.
        m_vecLicenseSlots.push_back(pControl ? pControl->GetPos() : RECT{});
    }
}

void CMainWindow::LayoutLicenseLine() {
    // The slots are the rectangles of the laid-out line, so they are taken
    // only once a layout pass has run (the timer comes after the first paint).
    if (!m_bSlotsCaptured) {
        // One forced layout pass runs before the slots are read, so the rectangles are the
        // laid-out ones and not zeros.
        m_pm.UpdateLayout();
        m_bSlotsCaptured = true;
        CaptureLicenseSlots();
    }
    CControlUI* pTps = m_pm.FindControl(L"LicenseTps");
    CControlUI* pLicense = m_pm.FindControl(L"LicenseClick");
    CControlUI* pAnd = m_pm.FindControl(L"LicenseAnd");
    CControlUI* pPrivacy = m_pm.FindControl(L"PrivacyClick");
    struct TPiece {
        CControlUI* pControl;
        int nFont;
    };
    std::vector<TPiece> vecOrder;
    // With the ja context language, the links come first and the lead-in text comes last; the
    // slots remain in their original order.
    if (Context()->GetLanguage() == L"ja")
        vecOrder = {{pLicense, FONT_LICENSE_LINK},
                    {pAnd, FONT_LICENSE_TEXT},
                    {pPrivacy, FONT_LICENSE_LINK},
                    {pTps, FONT_LICENSE_TEXT}};
    else
        vecOrder = {{pTps, FONT_LICENSE_TEXT},
                    {pLicense, FONT_LICENSE_LINK},
                    {pAnd, FONT_LICENSE_TEXT},
                    {pPrivacy, FONT_LICENSE_LINK}};
    // Slot i gets the i-th piece in reading order; the loop stops at the shorter of the two
    // sequences.
    for (size_t i = 0; i < vecOrder.size() && i < m_vecLicenseSlots.size(); ++i)
        if (vecOrder[i].pControl) PlacePiece(vecOrder[i].pControl, m_vecLicenseSlots[i]);
    // Each adjacent pair is packed in turn: a piece placed as the second of a pair is re-measured
    // as the next first with the same width, so the whole line flows from slot 0's left edge.
    for (size_t i = 0; i + 1 < vecOrder.size(); ++i)
        if (vecOrder[i].pControl && vecOrder[i + 1].pControl)
            PlaceAfter(vecOrder[i].pControl, vecOrder[i].nFont, vecOrder[i + 1].pControl,
                       vecOrder[i + 1].nFont, LICENSE_GAP);
}

// ---- Notifications ----------------------------------------------------------

void CMainWindow::Notify(TNotifyUI& msg) {
    if (msg.sType == DUI_MSGTYPE_ITEMSELECT) {
        OnItemSelect(msg);
        return;
    }
    // Apart from item selection, only clicks from a known sender are handled; every other
    // notification is ignored.
    if (msg.sType != DUI_MSGTYPE_CLICK || !msg.pSender) return;
    CDuiString strName = msg.pSender->GetName();
    if (strName == L"closebtn") {
        OnCloseButton();
    } else if (strName == L"minbtn")
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else if (strName == L"InstallNow")
        OnInstallNow();
    else if (strName == L"filepathbtn")
        OnBrowseFolder();
    else if (strName == L"CustomInstall")
        OnToggleCustom();
    else if (strName == L"LicenseClick")
        OpenLicensePage();
    else if (strName == L"PrivacyClick")
        OpenPrivacyPage();
    else if (strName == L"chkOption")
        OnLicenseCheckClick();
    else if (strName == L"chkExperience")
        OnExperienceClick();
}

// A check box reports its click before its state changes: the handlers act on
// the state it is about to take.
void CMainWindow::OnLicenseCheckClick() {
    CControlUI* pControl = m_pm.FindControl(L"chkOption");
    auto* pCheck =
        pControl ? static_cast<CCheckBoxUI*>(pControl->GetInterface(L"CheckBox")) : nullptr;
    CControlUI* pInstall = m_pm.FindControl(L"InstallNow");
    // A ticked box is about to become unticked, so Install is disabled; unticked is about to
    // become ticked, so Install is enabled.
    if (pCheck && pInstall) pInstall->SetEnabled(!pCheck->GetCheck());
}

void CMainWindow::OnExperienceClick() {
    CControlUI* pControl = m_pm.FindControl(L"chkExperience");
    if (auto* pCheck =
            pControl ? static_cast<CCheckBoxUI*>(pControl->GetInterface(L"CheckBox")) : nullptr)
        Context()->SetAgreeImprove(!pCheck->GetCheck());
}

void CMainWindow::OnItemSelect(TNotifyUI& msg) {
    std::wstring strValue = msg.pSender ? msg.pSender->GetText().Str() : std::wstring();
    if (msg.pSender && msg.pSender->GetName() == L"Languagecombo") {
        auto* pCombo = static_cast<CComboUI*>(msg.pSender->GetInterface(L"Combo"));
        if (pCombo) {
            if (CControlUI* pItem = pCombo->GetItemAt(pCombo->GetCurSel())) {
                // For the language combo, the item's user data holds the language code, and that
                // code replaces the displayed text as the value.
                strValue = pItem->GetUserData().Str();
                Context()->SetLanguage(strValue);
            }
        }
        ApplyLanguage(platform::ToUtf8(strValue));
    }
    // A new language changes the piece texts and their widths, so the licence line is packed again
    // after any selection.
    LayoutLicenseLine();
}

void CMainWindow::OpenLicensePage() {
    CInstallPublic* pContext = Context();
    // The licence URL is joined with "&", so the address is expected to carry a query already;
    // edition and version queries are appended after it.
    CWebPageOpener::Open(pContext->GetLicenseUrl() + L"&cv_lang=" + pContext->GetLanguage() +
                         pContext->GetEditionQuery() + pContext->GetVersionQuery());
}

void CMainWindow::OpenPrivacyPage() {
    CInstallPublic* pContext = Context();
    std::wstring strPage = pContext->GetPrivacyPageUrl(pContext->GetLanguage());
    if (strPage.empty()) return;
    // The language code is appended directly to the page address, with no separator added here.
    CWebPageOpener::Open(strPage + pContext->GetLanguage() + pContext->GetEditionQuery() +
                         pContext->GetVersionQuery());
}

void CMainWindow::OnToggleCustom() {
    CControlUI* pArea = m_pm.FindControl(L"customHorizeontalLayout");
    if (!pArea) return;
    pArea->SetVisible(!pArea->IsVisible());
    // The window grows or shrinks by the custom area's height to match its new visibility;
    // SWP_NOMOVE keeps its position.
    ResizeBy(0, 0, 0, pArea->IsVisible() ? CUSTOM_AREA_HEIGHT : -CUSTOM_AREA_HEIGHT,
             SWP_NOMOVE | SWP_NOACTIVATE);
}

void CMainWindow::ResizeBy(int dx, int dy, int dw, int dh, UINT nFlags) {
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
#ifdef _WIN32
    // The system's window rectangle is in its own pixels; the change is in layout pixels.
    const double dScale = ::GetWindowDisplayScale(m_hWnd);
    // Example: at display scale 1.5, a change of 100 layout pixels becomes 150 device pixels,
    // rounded to the nearest integer.
    const auto ToDevice = [dScale](int n) { return static_cast<int>(std::lround(n * dScale)); };
    dx = ToDevice(dx);
    dy = ToDevice(dy);
    dw = ToDevice(dw);
    dh = ToDevice(dh);
#endif
    ::SetWindowPos(m_hWnd, nullptr, rc.left + dx, rc.top + dy, rc.right - rc.left + dw,
                   rc.bottom - rc.top + dh, nFlags);
    // Any growth in height selects the big background; a shrink or no change selects the normal
    // one.
    if (CControlUI* pBackground = m_pm.FindControl(L"VerticalLayout_background"))
        pBackground->SetBkImage(dh > 0 ? L"file='Main_Big.png'" : L"file='Main.png'");
}

void CMainWindow::OnBrowseFolder() {
    CControlUI* pEdit = m_pm.FindControl(L"filepathedit");
    std::wstring strStart = pEdit ? pEdit->GetText().Str() : std::wstring();
    std::optional<std::wstring> optPath =
        CFolderBrowser::Browse(m_hWnd, Languages()->Translate(L"Select the path:"), strStart);
    // A cancelled or empty choice, or a missing edit, leaves the text unchanged.
    if (!optPath || optPath->empty() || !pEdit) return;
    const std::wstring& strPath = *optPath;
    if (EndsWithFolderName(strPath, FolderName()))
        pEdit->SetText(strPath.c_str());
    else
        pEdit->SetText((NormalizeFolder(strPath) + Context()->GetDefaultDirName()).c_str());
}

// ---- Installation -----------------------------------------------------------

void CMainWindow::OnInstallNow() {
    CInstallPublic* pContext = Context();
    if (CControlUI* pEdit = m_pm.FindControl(L"filepathedit")) {
        static const wchar_t* const kBlanks = L" \f\n\r\t\v";
        std::wstring strFolder = pEdit->GetText().Str();
        size_t nFirst = strFolder.find_first_not_of(kBlanks);
        // Trimming works on the same blank set as iswspace in the C locale; an all-blank text
        // becomes empty.
        strFolder =
            nFirst == std::wstring::npos
                ? std::wstring()
                : strFolder.substr(nFirst, strFolder.find_last_not_of(kBlanks) - nFirst + 1);
        // A name Windows forbids is refused, not replaced: the user sees why
        // under the folder and can mend it.
        CControlUI* pTip = m_pm.FindControl(L"filepathtip");
        if (pTip) pTip->SetVisible(false);
        if (CFolderBrowser::HasForbiddenCharacter(strFolder)) {
            CControlUI* pArea = m_pm.FindControl(L"customHorizeontalLayout");
            // The custom area is opened if it is hidden, so the tip and the edit can be seen.
            if (pArea && !pArea->IsVisible()) OnToggleCustom();
            if (pTip) pTip->SetVisible(true);
            pEdit->SetFocus();
            return;
        }
        // Text without a drive letter, such as "Apps" or a UNC path, falls back to the default
        // install directory.
        if (strFolder.size() < 2 || strFolder[1] != L':')
            strFolder = pContext->GetDefaultInstallDir();
        // A folder that cannot be created also falls back to the default directory before the
        // program's folder name is added.
        if (!CFileUtil::PathExists(strFolder) && !CFileUtil::CreateFolderChain(strFolder))
            strFolder = pContext->GetDefaultInstallDir();
        strFolder = NormalizeFolder(strFolder);
        if (!EndsWithFolderName(strFolder, FolderName()))
            strFolder += pContext->GetDefaultDirName();
        // If even the final folder cannot be created, the install stops here and the window stays
        // open.
        if (!CFileUtil::PathExists(strFolder) && !CFileUtil::CreateFolderChain(strFolder)) return;
        pContext->SetInstallDir(strFolder);
    }
    if (pContext->FindPreviousInstallWow64() || pContext->FindPreviousInstallNative()) {
        auto pDialog = std::make_unique<CInstallCheckDialog>();
        pDialog->Create(m_hWnd, L"", DIALOG_STYLE, 0, 0, 0, 650, 520);
        pDialog->CenterWindow();
        pDialog->ShowModal();
        // The check dialog writes its button's result into the context; anything other than 1 (go
        // on) keeps this window open.
        if (pContext->GetResult() != 1) return;
    }
    m_nGoOn = 1;
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    // The window's screen origin is stored in the context, alongside the go-on result.
    pContext->SetWindowOrigin(_tagPoint{rc.left, rc.top});
    pContext->SetResult(m_nGoOn);
    // m_bClosing is set before Close, so the WM_CLOSE this produces passes the close-request check
    // instead of asking again.
    m_bClosing = true;
    Close(1);
}

void CMainWindow::OnCloseButton() {
    // A second request while the question is open (the window manager's close of the
    // disabled owner) is the same request.
    if (m_bClosing || m_bAsking) return;
    m_bAsking = true;
    const bool bQuit = ConfirmQuit();
    m_bAsking = false;
    // m_bClosing is checked again because EndSession may have run during the question's modal
    // loop.
    if (!bQuit || m_bClosing) return;
    m_nGoOn = 0;
    Context()->SetResult(0);
    m_bClosing = true;
    // Posting lets the modal question unwind first; WM_CLOSE then arrives with m_bClosing set and
    // goes through OnClose.
    PostMessage(WM_CLOSE);
}

void CMainWindow::EndSession() {
    // The session ends or the program was told to end: no question, no installation. The
    // quit also ends a dialog's modal loop; the entry then destroys this window.
    m_nGoOn = 0;
    // m_bClosing blocks any later close question or install from acting after the session ends.
    m_bClosing = true;
    Context()->SetResult(0);
    ::PostQuitMessage(0);
}

bool CMainWindow::ConfirmQuit() {
    auto pDialog = std::make_unique<CQuitDialog>();
    pDialog->ShowCentredOver(m_hWnd, L"", DIALOG_STYLE, 454, 242);
    // The quit dialog reports through the context result; 1 means quit.
    return Context()->GetResult() == 1;
}

// ---- Folder rules -----------------------------------------------------------

std::wstring CMainWindow::NormalizeFolder(std::wstring strText) {
    for (wchar_t& c : strText)
        if (c == L'/') c = L'\\';
    while (!strText.empty() && strText.back() == L'\\') strText.pop_back();
    return strText;
}

bool CMainWindow::EndsWithFolderName(const std::wstring& strText, const std::wstring& strName) {
    size_t nSlash = strText.rfind(L'\\');
    // Text with no backslash, or ending in one, has no last component and so never matches.
    if (nSlash == std::wstring::npos || nSlash + 1 == strText.size()) return false;
    // The last component must equal the name exactly, including case: "C:\Program Files\Foo"
    // matches "Foo" but not "foo".
    return strText.compare(nSlash + 1, std::wstring::npos, strName) == 0;
}
