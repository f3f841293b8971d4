// The install-options window driven as a user drives it: typing the folder,
// clicking the check boxes, the custom area, the licence links, the language
// list and the close button, with the context and the window checked after.
#include <filesystem>
#include <fstream>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "tests/ui/UiFixture.h"
#include "toolkit/UIlib.h"
#include "ui/FolderBrowser.h"

using namespace DuiLib;

namespace {

// Every test reads the window's outcome from this shared context: folder, result, language,
// consent and window origin.
CInstallPublic* Context() { return CSingleton<CInstallPublic>::GetInstance(); }

// The rectangle is in screen coordinates, so its top-left can be compared with the stored window
// origin.
RECT WindowRect(HWND hWnd) {
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    return rc;
}

// A missing control, or one that is not a check box, counts as unchecked rather than failing.
bool IsChecked(CPaintManagerUI& pm, const wchar_t* pName) {
    CControlUI* p = pm.FindControl(pName);
    auto* pCheck = p ? static_cast<CCheckBoxUI*>(p->GetInterface(L"CheckBox")) : nullptr;
    return pCheck && pCheck->GetCheck();
}

class MainWindowTest : public CUiFixture {};

}  // namespace

// Each row is typed text and the folder it must become. Normalised text gets the product name
// appended unless it already ends with that name exactly; the lower-case row gets it appended.
// Relative, network or empty text falls back to the default, and surrounding blanks, tabs and line
// breaks are trimmed.
TEST_F(MainWindowTest, FolderTextBecomesTheInstallationFolder) {
    const std::wstring strDefault = L"C:\\Program Files\\Corvanta Reelwright";
    const struct {
        const wchar_t* pTyped;
        const wchar_t* pFolder;
    } cases[] = {
        {L"D:", L"D:\\Corvanta Reelwright"},
        {L"D:\\", L"D:\\Corvanta Reelwright"},
        {L"D:/", L"D:\\Corvanta Reelwright"},
        {L"D:/Apps/", L"D:\\Apps\\Corvanta Reelwright"},
        {L"D:\\Apps\\Corvanta Reelwright", L"D:\\Apps\\Corvanta Reelwright"},
        {L"D:\\Apps\\corvanta reelwright", L"D:\\Apps\\corvanta reelwright\\Corvanta Reelwright"},
        {L"Apps", strDefault.c_str()},
        {L"\\\\server\\share\\Apps", strDefault.c_str()},
        {L"", strDefault.c_str()},
        {L" \t D:\\Spaced \r\n", L"D:\\Spaced\\Corvanta Reelwright"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pTyped));
        HWND hWnd = nullptr;
        // Each row needs a fresh window, because a successful install closes the one before.
        CMainWindow* pMain = OpenMainWindow(hWnd);
        // The custom area is opened first so the folder field is shown and can be clicked.
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
        UITest::PumpPending();
        // Select what is there and type over it, as a user does; blanks a user
        // cannot type (tab, line breaks) come in by setting the text.
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"filepathedit"));
        // Ctrl+A then Delete clears the default folder before typing.
        UITest::Key(hWnd, 'A', UITest::WITH_CONTROL);
        UITest::Key(hWnd, VK_DELETE);
        UITest::PumpPending();
        std::wstring strTyped = c.pTyped;
        // Only text without tab or line breaks is typed key by key. The rest is set directly, as
        // the comment above says.
        if (strTyped.find_first_of(L"\t\r\n") == std::wstring::npos)
            UITest::Type(hWnd, strTyped);
        else
            Find(pMain->m_pm, L"filepathedit")->SetText(c.pTyped);
        UITest::PumpPending();
        // The field shows the text exactly as entered. Trimming and normalising happen only when
        // Install is clicked.
        EXPECT_EQ(Find(pMain->m_pm, L"filepathedit")->GetText().Str(), strTyped);
        // The rectangle is taken before the click, because the window is gone afterwards.
        RECT rc = WindowRect(hWnd);
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
        ASSERT_TRUE(PumpUntilClosed(hWnd));
        // A result of 1 marks an accepted install.
        EXPECT_EQ(Context()->GetInstallDir(), c.pFolder);
        EXPECT_TRUE(CFileUtil::PathExists(c.pFolder));
        EXPECT_EQ(Context()->GetResult(), 1);
        // The stored origin is the window's top-left as it was at install time.
        EXPECT_EQ(Context()->GetWindowOrigin().x, rc.left);
        EXPECT_EQ(Context()->GetWindowOrigin().y, rc.top);
    }
    // Drive D: maps to the host folder drive_d, where the "D:/Apps/" row must have made the folder
    // on disk.
    EXPECT_TRUE(std::filesystem::is_directory(HostPath("drive_d/Apps/Corvanta Reelwright")));
}

// A typed folder that Windows would refuse, or that would break the
// installer's command line, is refused with the reason shown under it: the
// window stays, and no folder is made or stored.
TEST_F(MainWindowTest, FolderWithForbiddenCharactersIsRefusedAndSaysWhy) {
    const std::wstring strDefault = L"C:\\Program Files\\Corvanta Reelwright";
    // The cases cover the quote alone, a quote that would end the folder argument and add another,
    // each other forbidden sign, a control character, a tab and DEL.
    for (const wchar_t* pTyped :
         {L"D:\\Bad\"Name", L"D:\\a\" /DIR=\"E:\\evil", L"D:\\a<b", L"D:\\a>b", L"D:\\a|b",
          L"D:\\a?b", L"D:\\a*b", L"D:\\a\x01b", L"D:\\a\tb",
          L"D:\\a\x7f"
          L"b"}) {
        SCOPED_TRACE(testing::PrintToString(pTyped));
        // A successful install from the previous loop pass left the result at 1, so it is reset
        // before the check that a refusal does not set 1.
        Context()->SetResult(0);
        HWND hWnd = nullptr;
        CMainWindow* pMain = OpenMainWindow(hWnd);
        // The text is set with the custom area still closed, so the test shows that a refused
        // click is what opens the area.
        Find(pMain->m_pm, L"filepathedit")->SetText(pTyped);
        CControlUI* pArea = Find(pMain->m_pm, L"customHorizeontalLayout");
        CControlUI* pTip = Find(pMain->m_pm, L"filepathtip");
        ASSERT_NE(pTip, nullptr);
        EXPECT_FALSE(pArea->IsVisible());
        EXPECT_FALSE(pTip->IsVisible());
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
        UITest::PumpPending();
        ASSERT_TRUE(::IsWindow(hWnd)) << "the window stays";
        // The folder area opens to show the folder and the reason.
        EXPECT_TRUE(pArea->IsVisible());
        EXPECT_TRUE(pTip->IsVisible());
        EXPECT_EQ(pTip->GetText().Str(), CSingleton<CLanguageManager>::GetInstance()->Translate(
                                             CFolderBrowser::FORBIDDEN_CHARACTER_MESSAGE));
        RECT rcTip = pTip->GetPos();
        // The reason tip must have a height and end within the window's height, so it is not cut
        // off.
        EXPECT_GT(rcTip.bottom, rcTip.top);
        EXPECT_LE(rcTip.bottom, WindowRect(hWnd).bottom - WindowRect(hWnd).top);
        // A refused folder leaves the default folder in the context.
        EXPECT_EQ(Context()->GetInstallDir(), strDefault);
        EXPECT_NE(Context()->GetResult(), 1);
        // Neither the folder from the first part of the text nor the quoted name may have been
        // created on the host.
        EXPECT_FALSE(std::filesystem::exists(HostPath("drive_d/a")));
        EXPECT_FALSE(std::filesystem::exists(HostPath("drive_d/Bad\"Name")));
        SaveScreenshot(hWnd, "options_forbidden_folder");

        // Mended, the same click installs.
        Find(pMain->m_pm, L"filepathedit")->SetText(L"D:\\Good");
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
        ASSERT_TRUE(PumpUntilClosed(hWnd));
        // After the text is corrected, the product name is appended as it is for any accepted
        // folder.
        EXPECT_EQ(Context()->GetInstallDir(), L"D:\\Good\\Corvanta Reelwright");
    }
}

TEST_F(MainWindowTest, StartsWithDefaultFolderLicenceTickedAndNoConsent) {
    // Consent left over in the context from anywhere else is not carried in.
    Context()->SetAgreeImprove(true);
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    // The field and the context both begin with the default folder.
    EXPECT_EQ(Find(pMain->m_pm, L"filepathedit")->GetText().Str(),
              L"C:\\Program Files\\Corvanta Reelwright");
    EXPECT_EQ(Context()->GetInstallDir(), L"C:\\Program Files\\Corvanta Reelwright");
    // The licence box starts ticked and the experience box unticked.
    EXPECT_TRUE(IsChecked(pMain->m_pm, L"chkOption"));
    EXPECT_FALSE(IsChecked(pMain->m_pm, L"chkExperience"));
    EXPECT_FALSE(Context()->GetAgreeImprove());
    EXPECT_TRUE(Find(pMain->m_pm, L"InstallNow")->IsEnabled());
    EXPECT_FALSE(Find(pMain->m_pm, L"customHorizeontalLayout")->IsVisible());
    CloseMainWindow(hWnd);
}

// Unticking the licence box disables Install, and ticking it enables it again. The experience box
// writes its state straight into the context on each click.
TEST_F(MainWindowTest, LicenceBoxEnablesInstallButtonAndExperienceBoxIsStored) {
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    CControlUI* pInstall = Find(pMain->m_pm, L"InstallNow");
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"chkOption"));
    UITest::PumpPending();
    EXPECT_FALSE(IsChecked(pMain->m_pm, L"chkOption"));
    EXPECT_FALSE(pInstall->IsEnabled());
    // A disabled install button ignores the click: the window stays.
    ClickControl(hWnd, pMain->m_pm, L"InstallNow");
    UITest::PumpPending();
    EXPECT_TRUE(::IsWindow(hWnd));
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"chkOption"));
    UITest::PumpPending();
    EXPECT_TRUE(pInstall->IsEnabled());

    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"chkExperience"));
    UITest::PumpPending();
    EXPECT_TRUE(IsChecked(pMain->m_pm, L"chkExperience"));
    EXPECT_TRUE(Context()->GetAgreeImprove());
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"chkExperience"));
    UITest::PumpPending();
    EXPECT_FALSE(IsChecked(pMain->m_pm, L"chkExperience"));
    EXPECT_FALSE(Context()->GetAgreeImprove());
    CloseMainWindow(hWnd);
}

// Opening the custom area grows the window from 520 to 640 pixels downward, with its top-left
// fixed, and swaps the background image. A second click restores both.
TEST_F(MainWindowTest, CustomAreaGrowsAndShrinksTheWindowWithItsBackground) {
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    CControlUI* pBackground = Find(pMain->m_pm, L"VerticalLayout_background");
    CControlUI* pArea = Find(pMain->m_pm, L"customHorizeontalLayout");
    RECT rcStart = WindowRect(hWnd);
    // Asserted, because the heights checked later assume this starting size.
    ASSERT_EQ(rcStart.bottom - rcStart.top, 520);
    RECT rcLicense = Find(pMain->m_pm, L"LicenseTps")->GetPos();

    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    RECT rcBig = WindowRect(hWnd);
    EXPECT_EQ(rcBig.bottom - rcBig.top, 640);
    EXPECT_EQ(rcBig.left, rcStart.left);
    EXPECT_EQ(rcBig.top, rcStart.top);
    EXPECT_TRUE(pArea->IsVisible());
    EXPECT_EQ(std::wstring(pBackground->GetBkImage()), L"file='Main_Big.png'");
    // The licence line keeps its place and measured widths through the relayout.
    EXPECT_EQ(Find(pMain->m_pm, L"LicenseTps")->GetPos().left, rcLicense.left);
    EXPECT_EQ(Find(pMain->m_pm, L"LicenseTps")->GetPos().right, rcLicense.right);
    // The folder field is inside the window and reachable.
    RECT rcEdit = Find(pMain->m_pm, L"filepathedit")->GetPos();
    EXPECT_LE(rcEdit.bottom, 640);
    // The captured image must be the full 640-pixel height, so the grown window is painted all the
    // way down.
    UITest::CCapture shot = UITest::CaptureWindow(hWnd);
    EXPECT_EQ(shot.nHeight, 640);
    SaveScreenshot(hWnd, "options_custom_en");

    // The same button toggles, so a second click closes the area.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    RECT rcSmall = WindowRect(hWnd);
    EXPECT_EQ(rcSmall.bottom - rcSmall.top, 520);
    EXPECT_FALSE(pArea->IsVisible());
    EXPECT_EQ(std::wstring(pBackground->GetBkImage()), L"file='Main.png'");
    CloseMainWindow(hWnd);
}

// Both links open pages that the fixture records in click order, one address per line. Each
// address carries language, edition and version, and the licence address also carries the product.
TEST_F(MainWindowTest, LicenceAndPrivacyPagesCarryLanguageAndQueries) {
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    // One page at a time: the two browsers would otherwise race to the file.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"LicenseClick"));
    UITest::PumpPending();
    WaitForOpenedPages(1);
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"PrivacyClick"));
    UITest::PumpPending();
    // WaitForOpenedPages returns every address recorded so far, so this holds both pages.
    std::string strPages = WaitForOpenedPages(2);
    EXPECT_EQ(strPages,
              "https://www.corvanta.com/reelwright/"
              "eula.html?product=reelwright&cv_lang=en&cv_edition=free&cv_ver=1.0.0\n"
              "https://www.corvanta.com/privacy.html?cv_lang=en&cv_edition=free&cv_ver=1.0.0\n");
    CloseMainWindow(hWnd);
}

// Each account language is checked where the system lets the test take it:
// on Linux all three here, on Windows each in the test run of its language.
TEST_F(MainWindowTest, UserLanguageComesFirstAndIsSelected) {
    // nChecked counts the languages the system let the test switch to, so the test is skipped only
    // when none could be checked.
    int nChecked = 0;
    HWND hWnd = nullptr;
    CMainWindow* pMain = nullptr;
    CComboUI* pCombo = nullptr;
    // German is offered by the list, so it comes first, is selected and becomes the context
    // language.
    if (SetUserLanguage("de")) {
        ++nChecked;
        pMain = OpenMainWindow(hWnd);
        pCombo = static_cast<CComboUI*>(Find(pMain->m_pm, L"Languagecombo"));
        ASSERT_NE(pCombo, nullptr);
        EXPECT_EQ(pCombo->GetItemAt(0)->GetUserData().Str(), L"de");
        EXPECT_EQ(pCombo->GetCurSel(), 0);
        EXPECT_EQ(Context()->GetLanguage(), L"de");
        // The button shows the German translation, which must differ from the English key.
        EXPECT_EQ(Find(pMain->m_pm, L"InstallNow")->GetText().Str(),
                  CSingleton<CLanguageManager>::GetInstance()->Translate(L"Install Now"));
        EXPECT_NE(Find(pMain->m_pm, L"InstallNow")->GetText().Str(), L"Install Now");
        // Every language of the list once, the layout's English entry included.
        EXPECT_EQ(pCombo->GetCount(), 7);
        int nEnglish = 0;
        for (int i = 0; i < pCombo->GetCount(); ++i)
            nEnglish += pCombo->GetItemAt(i)->GetText() == L"English";
        EXPECT_EQ(nEnglish, 1);
        CloseMainWindow(hWnd);
    }

    // The account names Chinese without a country; the list has it as zh_CN.
    if (SetUserLanguage("zh_CN.UTF-8")) {
        ++nChecked;
        pMain = OpenMainWindow(hWnd);
        pCombo = static_cast<CComboUI*>(Find(pMain->m_pm, L"Languagecombo"));
        ASSERT_NE(pCombo, nullptr);
        // The encoding suffix is dropped, and the code then matches the list entry zh_CN.
        EXPECT_EQ(pCombo->GetItemAt(0)->GetUserData().Str(), L"zh_CN");
        EXPECT_EQ(pCombo->GetCurSel(), 0);
        EXPECT_EQ(Context()->GetLanguage(), L"zh_CN");
        EXPECT_EQ(pCombo->GetCount(), 7);
        EXPECT_NE(Find(pMain->m_pm, L"InstallNow")->GetText().Str(), L"Install Now");
        CloseMainWindow(hWnd);
    }

    // Korean is not in the list, so English comes first and is selected, and the context falls
    // back to "en".
    if (SetUserLanguage("ko")) {
        ++nChecked;
        pMain = OpenMainWindow(hWnd);
        pCombo = static_cast<CComboUI*>(Find(pMain->m_pm, L"Languagecombo"));
        ASSERT_NE(pCombo, nullptr);
        // The English entry is found by its shown text.
        EXPECT_EQ(pCombo->GetItemAt(0)->GetText().Str(), L"English");
        EXPECT_EQ(pCombo->GetCurSel(), 0);
        EXPECT_EQ(Context()->GetLanguage(), L"en");
        EXPECT_EQ(Find(pMain->m_pm, L"InstallNow")->GetText().Str(), L"Install Now");
        // The English catalogue maps the other product name in this message to this product's
        // name.
        EXPECT_EQ(CSingleton<CLanguageManager>::GetInstance()->Translate(
                      L"Quit setup and start Corvanta Clipmorph immediately."),
                  L"Quit setup and start Corvanta Reelwright immediately.")
            << "the English wording applies to a language the list does not offer";
        CloseMainWindow(hWnd);
    }
    // Skipped only when none of the three languages could be set.
    if (nChecked == 0) GTEST_SKIP() << "the test runs in German, Chinese and Korean check it";
}

TEST_F(MainWindowTest, LicenceLineOrderFollowsTheLanguage) {
    // The rectangles come back in one fixed order: acceptance text, licence link, connecting word,
    // privacy link. The indices then name the same control in both languages.
    auto Lefts = [](CPaintManagerUI& pm) {
        std::vector<RECT> v;
        for (const wchar_t* p : {L"LicenseTps", L"LicenseClick", L"LicenseAnd", L"PrivacyClick"})
            v.push_back(pm.FindControl(p)->GetPos());
        return v;
    };
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    std::vector<RECT> en = Lefts(pMain->m_pm);
    // Acceptance text, licence link, connecting word, privacy link, edge to edge.
    EXPECT_EQ(en[0].right, en[1].left);
    EXPECT_EQ(en[1].right, en[2].left);
    EXPECT_EQ(en[2].right, en[3].left);
    // The line must end before x = 614.
    EXPECT_LT(en[3].right, 614);
    SaveScreenshot(hWnd, "options_en");

    // Pick Japanese in the list as a user does: open it, click the entry.
    auto* pCombo = static_cast<CComboUI*>(Find(pMain->m_pm, L"Languagecombo"));
    // The Japanese entry is found by its user data, since its position in the list depends on the
    // user's language.
    int nJa = -1;
    for (int i = 0; i < pCombo->GetCount(); ++i)
        if (pCombo->GetItemAt(i)->GetUserData() == L"ja") nJa = i;
    ASSERT_GE(nJa, 0);
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"Languagecombo"));
    UITest::PumpPending();
    ASSERT_TRUE(pCombo->IsDropped());
    RECT rcList = pCombo->GetDropListRect();
    // The item height is the drop list's height less 8, divided by the entry count capped at 7 and
    // at least 1. A 218-pixel list of 7 entries gives (218 − 8) / 7 = 30, so entry 3 is clicked at
    // top + 4 + 90 + 15 = top + 109, its middle.
    int nItem = (rcList.bottom - rcList.top - 8) / std::max(1, std::min(pCombo->GetCount(), 7));
    UITest::Click(hWnd, rcList.left + 40, rcList.top + 4 + nItem * nJa + nItem / 2);
    UITest::PumpPending();
    // Asserted, because every check below assumes Japanese.
    ASSERT_EQ(Context()->GetLanguage(), L"ja");

    std::vector<RECT> ja = Lefts(pMain->m_pm);
    // Licence link, connecting word, privacy link, acceptance text.
    EXPECT_EQ(ja[1].left, en[0].left);
    EXPECT_EQ(ja[1].right, ja[2].left);
    EXPECT_EQ(ja[2].right, ja[3].left);
    EXPECT_EQ(ja[3].right, ja[0].left);
    EXPECT_LT(ja[0].right, 614);
    // The licence link shows the Japanese translation of "EULA".
    EXPECT_EQ(Find(pMain->m_pm, L"LicenseClick")->GetText().Str(),
              CSingleton<CLanguageManager>::GetInstance()->Translate(L"EULA"));
    SaveScreenshot(hWnd, "options_ja");
    // The custom area is opened only for a Japanese screenshot of the grown window.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    SaveScreenshot(hWnd, "options_custom_ja");

    // The licence address now carries the chosen language.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"LicenseClick"));
    UITest::PumpPending();
    // Only the language part of the address is checked, as a substring.
    EXPECT_NE(WaitForOpenedPages(1).find("&cv_lang=ja&cv_edition=free"), std::string::npos);
    CloseMainWindow(hWnd);
}

// Each row gives a dialog button, the expected result and whether the window ends: Cancel sets 2
// and keeps it, the dialog's close button sets 0 and keeps it, and Quit sets 0 and closes it.
TEST_F(MainWindowTest, CloseButtonAsksAndOnlyQuitEndsTheWindow) {
    const struct {
        const wchar_t* pButton;
        int nResult;
        bool bClosed;
    } cases[] = {{L"Cancelbtn", 2, false}, {L"closebtn", 0, false}, {L"Quitbtn", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.pButton));
        HWND hWnd = nullptr;
        // The window opens at 100,100, which the fixed dialog position checked below relies on.
        CMainWindow* pMain = OpenMainWindow(hWnd, 100, 100);
        RECT rcDialog{};
        bool bOwnerDisabled = false;
        // The handler runs while the dialog is up, so the dialog's place and the owner's disabled
        // state are read there, before the answer dismisses it.
        WhenDialogShows([&](CConfirmDialog& dlg) {
            ::GetWindowRect(dlg.GetHWND(), &rcDialog);
            bOwnerDisabled = !::IsWindowEnabled(hWnd);
            ClickControl(dlg.GetHWND(), dlg.GetPaintManager(), c.pButton);
        });
        ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"closebtn"));
        // The wait for the dialog is at most 5000 ms.
        UITest::PumpUntil([&] { return DialogWasShown(); }, 5000);
        ASSERT_TRUE(DialogWasShown());
        UITest::PumpPending();
        EXPECT_EQ(rcDialog.left, 198);
        EXPECT_EQ(rcDialog.top, 239);
        EXPECT_EQ(rcDialog.right - rcDialog.left, 454);
        // The main window is disabled while the dialog shows.
        EXPECT_TRUE(bOwnerDisabled);
        if (c.bClosed) {
            EXPECT_TRUE(PumpUntilClosed(hWnd));
        } else {
            EXPECT_TRUE(::IsWindow(hWnd));
            // When the window stays, it must be enabled again after the dialog goes.
            EXPECT_TRUE(::IsWindowEnabled(hWnd));
        }
        EXPECT_EQ(Context()->GetResult(), c.nResult);
        // A window still open is closed so the next row starts from nothing.
        if (::IsWindow(hWnd)) CloseMainWindow(hWnd);
    }
}

// With an earlier install registered, Install first asks in a 650 by 520 dialog. Cancel keeps the
// window, sets the result to 2 and keeps the licence ticked. Quit goes on with the install, sets
// result 1 and closes the window.
TEST_F(MainWindowTest, PreviousInstallationAsksBeforeGoingOn) {
    RegisterPreviousInstall();
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    RECT rcDialog{};
    WhenDialogShows([&](CConfirmDialog& dlg) {
        ::GetWindowRect(dlg.GetHWND(), &rcDialog);
        ClickControl(dlg.GetHWND(), dlg.GetPaintManager(), L"Cancelbtn");
    });
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
    UITest::PumpUntil([&] { return DialogWasShown(); }, 5000);
    UITest::PumpPending();
    ASSERT_TRUE(DialogWasShown());
    EXPECT_EQ(rcDialog.right - rcDialog.left, 650);
    EXPECT_EQ(rcDialog.bottom - rcDialog.top, 520);
    EXPECT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(Context()->GetResult(), 2);
    EXPECT_TRUE(IsChecked(pMain->m_pm, L"chkOption"));

    // A new handler replaces the first, answering Quit to the second dialog.
    WhenDialogShows([&](CConfirmDialog& dlg) {
        ClickControl(dlg.GetHWND(), dlg.GetPaintManager(), L"Quitbtn");
    });
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
    EXPECT_TRUE(PumpUntilClosed(hWnd));
    EXPECT_TRUE(DialogWasShown());
    EXPECT_EQ(Context()->GetResult(), 1);
}

// Alt+F4 and the window manager's close go through the close button's
// handler: the quit dialog asks, and only "Quit" ends the window.
TEST_F(MainWindowTest, SystemCloseAsksLikeTheCloseButton) {
    const struct {
        const wchar_t* pAnswer;  // null: the dialog itself is dismissed with Alt+F4
        bool bClosed;
    } cases[] = {{L"Quitbtn", true}, {L"Cancelbtn", false}, {nullptr, false}};
    for (const auto& c : cases) {
        // Each answer is tried once with Alt+F4 and once with the window manager's close command.
        for (bool bWindowManager : {false, true}) {
            SCOPED_TRACE(testing::Message() << (c.pAnswer ? c.pAnswer : L"dismissed")
                                            << (bWindowManager ? ", window manager" : ", Alt+F4"));
            HWND hWnd = nullptr;
            OpenMainWindow(hWnd);
            WhenDialogShows([&](CConfirmDialog& dlg) {
                if (c.pAnswer)
                    ClickControl(dlg.GetHWND(), dlg.GetPaintManager(), c.pAnswer);
                else
                    UITest::Key(dlg.GetHWND(), VK_F4, UITest::WITH_ALT);
            });
            if (bWindowManager)
                ::PostMessageW(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            else
                UITest::Key(hWnd, VK_F4, UITest::WITH_ALT);
            UITest::PumpUntil([&] { return DialogWasShown(); }, 5000);
            EXPECT_TRUE(DialogWasShown());
            if (c.bClosed) {
                EXPECT_TRUE(PumpUntilClosed(hWnd));
                // Quitting this way stores result 0.
                EXPECT_EQ(Context()->GetResult(), 0);
            } else {
                UITest::PumpPending();
                EXPECT_TRUE(::IsWindow(hWnd));
                CloseMainWindow(hWnd);
            }
        }
    }
}
