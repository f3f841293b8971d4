// Damaged skins: layouts without controls, missing pictures, an empty
// Config.ini. The windows keep working as far as they can and never crash.
#include <filesystem>
#include <fstream>

#include "context/InstallPublic.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/ui/UiFixture.h"
#include "ui/QuitDialog.h"

using namespace DuiLib;

namespace {

CInstallPublic* Context() { return CSingleton<CInstallPublic>::GetInstance(); }

class BadInputTest : public CUiFixture {
protected:
    void SetUp() override {
        CUiFixture::SetUp();
        // The trailing slash matters: file names are appended straight onto m_strSkin +
        // "skin_anima/" by the helpers below.
        m_strSkin = m_strRoot + "/skin/";
        std::filesystem::create_directories(m_strSkin + "skin_anima");
        // The image cache is emptied before the resource path moves to the new folder, so pictures
        // cached under an earlier path are not reused for this damaged skin.
        CPaintManagerUI::ClearImageCache();
        CPaintManagerUI::SetResourcePath(platform::FromUtf8(m_strSkin + "skin_anima/").c_str());
    }
    // The cache is cleared again so that no picture loaded for this skin carries over into the
    // next test.
    void TearDown() override {
        CPaintManagerUI::ClearImageCache();
        CUiFixture::TearDown();
    }
    // Writes the text byte for byte, with no newline translation, and creates an empty file when
    // the text is empty. The temporary stream flushes and closes at the end of the statement,
    // before any window reads the file.
    void WriteSkinFile(const std::string& strName, const std::string& strText) {
        std::ofstream(m_strSkin + "skin_anima/" + strName, std::ios::binary) << strText;
    }
    // The shipped skin copied without its pictures.
    void CopyLayoutsOnly() {
        // Without a host path, value_or("") leaves the relative "skin_anima/". copy_file with
        // default options fails on an existing target, so call this before WriteSkinFile writes
        // any of these four names.
        std::string strShipped =
            platform::ToHostPath(CPaintManagerUI::GetInstancePath().Str()).value_or("") +
            "skin_anima/";
        for (const char* p : {"MainUI.xml", "QuitUI.xml", "CloseUI.xml", "InstallCheckUI.xml"})
            std::filesystem::copy_file(strShipped + p, m_strSkin + "skin_anima/" + p);
    }
    // The skin root, ending in a slash. The last test passes it to LoadConfig, which then reads
    // skin_anima/Config.ini under it.
    std::string m_strSkin;
};

}  // namespace

TEST_F(BadInputTest, OptionsWindowWithFewControlsStillInstalls) {
    // Only the install button and the folder field; no fonts, no pictures.
    WriteSkinFile("MainUI.xml", R"(<Window size="650,520"><VerticalLayout>
        <Edit name="filepathedit" height="30" /><Button name="InstallNow" height="40" text="go" />
        </VerticalLayout></Window>)");
    // The layout has no fonts and no pictures.
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    Find(pMain->m_pm, L"filepathedit")->SetText(L"D:\\Few");
    // The capture is taken only to force a paint of the bare layout; its pixels are not checked.
    UITest::CaptureWindow(hWnd);
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
    EXPECT_TRUE(PumpUntilClosed(hWnd));
    EXPECT_EQ(Context()->GetResult(), 1);
    // The configured folder name is appended to the typed folder, so "D:\Few" becomes "D:\Few\"
    // plus that name; compare the empty-configuration test, where nothing is appended.
    EXPECT_EQ(Context()->GetInstallDir(), L"D:\\Few\\Corvanta Reelwright");
}

TEST_F(BadInputTest, MissingOrBrokenLayoutsGiveEmptyWindowsThatClose) {
    // The file stops in the middle of a tag, so QuitUI.xml cannot be parsed and the quit dialog
    // gets no controls at all.
    WriteSkinFile("QuitUI.xml", "<Window size=\"454,242\"><Container><Button name=\"Quitbtn\"");
    HWND hWnd = nullptr;
    OpenMainWindow(hWnd);
    // The main window still paints with its intact layout.
    EXPECT_FALSE(UITest::CaptureWindow(hWnd).vecPixels.empty());
    CQuitDialog dlg;
    HWND hDialog = dlg.Create(hWnd, L"CQuitDialog", WS_POPUP | WS_VISIBLE, 0, 0, 0, 454, 242);
    ASSERT_NE(hDialog, nullptr);
    UITest::CaptureWindow(hDialog);
    // With no buttons, Alt+F4 is the only way out of the quit dialog.
    UITest::Key(hDialog, VK_F4, UITest::WITH_ALT);
    EXPECT_TRUE(PumpUntilClosed(hDialog));
    // Alt+F4 on the options window asks first; the broken dialog can only be
    // dismissed, which answers "no", and the window stays usable.
    WhenDialogShows(
        [&](CConfirmDialog& dialog) { UITest::Key(dialog.GetHWND(), VK_F4, UITest::WITH_ALT); });
    UITest::Key(hWnd, VK_F4, UITest::WITH_ALT);
    // Waits up to 5000 ms for the confirmation that Alt+F4 on the options window raises.
    UITest::PumpUntil([&] { return DialogWasShown(); }, 5000);
    EXPECT_TRUE(DialogWasShown());
    // The dialog's close is handled first, so the checks below see its answer.
    UITest::PumpPending();
    EXPECT_TRUE(::IsWindow(hWnd));
    EXPECT_EQ(Context()->GetResult(), 0);
    // The options window survived the dismissed dialog, so it is closed here explicitly.
    CloseMainWindow(hWnd);
}

TEST_F(BadInputTest, MissingPicturesLeaveTheWindowsUsable) {
    CopyLayoutsOnly();
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    EXPECT_FALSE(UITest::CaptureWindow(hWnd).vecPixels.empty());
    // A second capture after this click checks that the window still paints once the click's
    // messages are handled, with every picture absent.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    EXPECT_FALSE(UITest::CaptureWindow(hWnd).vecPixels.empty());
    // Quitbtn answers 1 in the confirmation dialogs, which lets the close below go through to
    // PumpUntilClosed.
    WhenDialogShows([&](CConfirmDialog& dlg) {
        UITest::CaptureWindow(dlg.GetHWND());
        ClickControl(dlg.GetHWND(), dlg.GetPaintManager(), L"Quitbtn");
    });
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"closebtn"));
    EXPECT_TRUE(PumpUntilClosed(hWnd));
    EXPECT_TRUE(DialogWasShown());
}

TEST_F(BadInputTest, EmptyConfigurationKeepsTheFolderAndOpensNoPage) {
    CopyLayoutsOnly();
    WriteSkinFile("Config.ini", "");
    // The context is destroyed so that the next Context() call builds a fresh one. LoadConfig then
    // fills it only from the empty file, not from values left by the fixture.
    CSingleton<CInstallPublic>::DestroyInstance();
    Context()->LoadConfig(platform::FromUtf8(m_strSkin));
    HWND hWnd = nullptr;
    CMainWindow* pMain = OpenMainWindow(hWnd);
    // With no configured default folder, the field shows the bare default with no folder name
    // appended.
    EXPECT_EQ(Find(pMain->m_pm, L"filepathedit")->GetText().Str(), L"C:\\Program Files");
    // Neither page has an address: nothing is started.
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"LicenseClick"));
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"PrivacyClick"));
    UITest::PumpPending();
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"CustomInstall"));
    UITest::PumpPending();
    Find(pMain->m_pm, L"filepathedit")->SetText(L"D:\\Plain");
    ASSERT_TRUE(ClickControl(hWnd, pMain->m_pm, L"InstallNow"));
    EXPECT_TRUE(PumpUntilClosed(hWnd));
    // Unlike the first test, no folder name is appended: the folder stays exactly as typed.
    EXPECT_EQ(Context()->GetInstallDir(), L"D:\\Plain");
    // An empty string means no page address was recorded within the 300 ms wait.
    EXPECT_EQ(WaitForOpenedPages(1, 300), "");
}
