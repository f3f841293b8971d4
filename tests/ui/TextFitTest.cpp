// The options window (with and without its custom area and its folder warning)
// and the three dialogs in every language: the toolkit cuts no text (neither
// ellipsized nor clipped at its rectangle), and every window's title is the
// translated one that names the product.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "context/InstallPublic.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/ui/UiFixture.h"
#include "toolkit/TextLayout.h"
#include "ui/CloseDialog.h"
#include "ui/InstallCheckDialog.h"
#include "ui/QuitDialog.h"

using namespace DuiLib;

namespace {

// The install context singleton, whose language the dialogs take.
CInstallPublic* Context() { return CSingleton<CInstallPublic>::GetInstance(); }

// The same style the fixture gives the main window.
constexpr UINT kDialogStyle =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The texts cut while the window paints now, one line each.
std::string CutTexts(HWND hWnd, const std::string& strWhere) {
    // Clearing first keeps only the cuts of this paint; the capture makes the window paint. Each
    // cut reads, for example, options: "Next" needs 80x16 in 60x16.
    ClearCutTexts();
    UITest::CaptureWindow(hWnd);
    std::string strCuts;
    for (const TCutText& cut : GetCutTexts())
        strCuts += strWhere + ": \"" + platform::ToUtf8(cut.strText) + "\" needs " +
                   std::to_string(cut.szText.cx) + "x" + std::to_string(cut.szText.cy) + " in " +
                   std::to_string(cut.rc.right - cut.rc.left) + "x" +
                   std::to_string(cut.rc.bottom - cut.rc.top) + "\n";
    return strCuts;
}

// The parameter is the language code of the run.
class TextFitTest : public CUiFixture, public ::testing::WithParamInterface<const char*> {};

}  // namespace

TEST_P(TextFitTest, OptionsWindowAndDialogsShowTheirTextsWholeUnderTranslatedTitles) {
    const std::string strCode = GetParam();
    // On Windows the user language is fixed for the process, so a run checks only the case of its
    // own language and skips the rest.
    if (!SetUserLanguage(strCode.c_str()))
        GTEST_SKIP() << "the test run in " << strCode << " checks it";
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    CLanguageManager& lang = *CSingleton<CLanguageManager>::GetInstance();
    // The manager keeps two-letter codes: "zh_CN" is compared as "zh".
    ASSERT_EQ(lang.GetCurrentLanguage(), strCode.substr(0, 2));
    EXPECT_EQ(::GetWindowTextString(hWnd), lang.Translate(L"Corvanta Reelwright Setup"));
    EXPECT_NE(::GetWindowTextString(hWnd).find(L"Corvanta Reelwright"), std::wstring::npos);
    EXPECT_EQ(::GetClassNameString(hWnd), L"reelwright-options");
    std::string strCuts = CutTexts(hWnd, "options");
    // Clicking CustomInstall opens the custom area; the folder warning is then forced visible so
    // its text is measured as well.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    if (CControlUI* pTip = Find(pMain->m_pm, L"filepathtip")) pTip->SetVisible(true);
    strCuts += CutTexts(hWnd, "options, custom area");
    SaveScreenshot(hWnd, "textfit_options_" + strCode);

    // Dialogs created below read their language from the context, not from the main window.
    Context()->SetLanguage(platform::FromUtf8(strCode));
    struct {
        std::unique_ptr<CConfirmDialog> pDialog;
        const wchar_t* pTitleKey;
        const wchar_t* pClass;
        int cx;
        int cy;
    } dialogs[] = {
        {std::make_unique<CQuitDialog>(), L"Quit Corvanta Reelwright Setup",
         L"reelwright-quit-dialog", 454, 242},
        {std::make_unique<CCloseDialog>(), L"Close Corvanta Reelwright Setup",
         L"reelwright-close-dialog", 454, 242},
        {std::make_unique<CInstallCheckDialog>(), L"Previous installation of Corvanta Reelwright",
         L"reelwright-install-check-dialog", 650, 520},
    };
    for (auto& d : dialogs) {
        // Each dialog is created at its own fixed size, owned by the main window.
        HWND hDialog = d.pDialog->Create(hWnd, L"", kDialogStyle, 0, 0, 0, d.cx, d.cy);
        d.pDialog->ShowWindow(true, true);
        UITest::PumpPending();
        const std::string strClass = platform::ToUtf8(d.pClass);
        EXPECT_EQ(::GetWindowTextString(hDialog), lang.Translate(d.pTitleKey)) << strClass;
        EXPECT_EQ(::GetClassNameString(hDialog), d.pClass);
        strCuts += CutTexts(hDialog, strClass);
        SaveScreenshot(hDialog, "textfit_" + strClass + "_" + strCode);
        ::DestroyWindow(hDialog);
        UITest::PumpPending();
    }
    // The cuts of every window are joined and compared once, so a single failure lists all of
    // them.
    EXPECT_EQ(strCuts, "");
    CloseMainWindow(hWnd);
}

// zh_CN is the one code with a region; the check at the top trims it to two letters.
INSTANTIATE_TEST_SUITE_P(Languages, TextFitTest,
                         ::testing::Values("en", "de", "fr", "es", "it", "ja", "zh_CN"));
