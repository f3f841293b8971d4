// The folder browser: listing and parents of Windows folders (C:\\Data of a machine
// folder of the test's own on Linux, of the build's Wine prefix on Windows), and the dialog walking
// folders and answering with a path or nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Machine.h"
#include "platform/Path.h"
#include "tests/ui/TestSystem.h"
#include "toolkit/UITest.h"
#include "ui/FolderBrowser.h"

using namespace DuiLib;
namespace fs = std::filesystem;

namespace {

// Subclasses the browser only to reach its protected paint manager, which the tests use to find
// controls by name.
class CTestBrowser : public CFolderBrowser {
public:
    CTestBrowser(std::wstring strTitle, std::wstring strStart)
        : CFolderBrowser(std::move(strTitle), std::move(strStart)) {}
    CPaintManagerUI& Pm() { return m_PaintManager; }
};

class FolderBrowserTest : public ::testing::Test {
protected:
    // Windows are created offscreen, once for the whole suite.
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    // Each test gets a fresh C:\Data holding beta, Alpha, gamma with an inner folder, a dot-named
    // folder and a file.
    void SetUp() override {
#ifdef _WIN32
        // C:\Data of the build's Wine prefix.
        if (!rwtest::IsTestMachine())
            GTEST_SKIP() << "not the build's test prefix (drive D: has no test mark)";
        // The folder is emptied first so leftovers from an earlier run cannot change the listing.
        m_root = *platform::ToHostPath(L"C:\\Data");
        fs::remove_all(m_root);
#else
        // On Linux a unique folder becomes the machine folder through its environment variable,
        // and ToHostPath then maps C:\Data inside it.
        m_dir = rwtest::MakeUniqueFolder("rw_folders");
        ASSERT_FALSE(m_dir.empty());
        rwtest::SetEnv(platform::kMachineDirEnv, m_dir.string());
        // EnsureMachineDir must succeed before any Windows path can be mapped to the host.
        ASSERT_TRUE(platform::EnsureMachineDir());
        m_root = *platform::ToHostPath(L"C:\\Data");
#endif
        for (const char* p : {"beta", "Alpha", "gamma/inner", ".hidden"})
            fs::create_directories(fs::path(m_root) / p);
        std::ofstream(fs::path(m_root) / "file.txt") << "x";
    }
    void TearDown() override {
        // Queued window messages are handled while the folders still exist, before they are
        // removed.
        UITest::PumpPending();
        std::error_code ec;
#ifdef _WIN32
        if (!m_root.empty()) fs::remove_all(m_root, ec);
#else
        fs::remove_all(m_dir, ec);
        // Unsetting the variable keeps later tests from pointing at a removed machine folder.
        rwtest::UnsetEnv(platform::kMachineDirEnv);
#endif
    }
    // Layout is updated first so GetPos reports the control's current place. The click lands at
    // its centre, and the messages it queues are then processed.
    void ClickOn(CTestBrowser& dlg, const wchar_t* pName) {
        dlg.Pm().UpdateLayout();
        const RECT& rc = dlg.Pm().FindControl(pName)->GetPos();
        UITest::Click(dlg.GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        UITest::PumpPending();
    }
    // Client point of row i of the list.
    POINT RowPoint(CTestBrowser& dlg, int i) {
        dlg.Pm().UpdateLayout();
        const RECT& rc = dlg.Pm().FindControl(L"folders")->GetPos();
        // Rows are 30 px high and start 4 px under the list's top, and adding 15 hits a row's
        // middle, so row 2 sits at top + 79. Being 60 px from the left puts the point inside the
        // row's text.
        return POINT{rc.left + 60, rc.top + 4 + i * 30 + 15};
    }
    fs::path m_dir;  // Linux: the test's machine folder
    std::string m_root;
};

TEST_F(FolderBrowserTest, ListsSubfoldersSortedWithoutHiddenOnesOrFiles) {
    EXPECT_EQ(CFolderBrowser::ListFolders(L"C:\\Data"),
              (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));
    EXPECT_TRUE(CFolderBrowser::ListFolders(L"C:\\Nothing\\Here").empty());
    // A share path yields nothing, just like a folder that does not exist.
    EXPECT_TRUE(CFolderBrowser::ListFolders(L"\\\\server\\share").empty());
    std::vector<std::wstring> vecDrives = CFolderBrowser::ListFolders(L"");
    EXPECT_NE(std::find(vecDrives.begin(), vecDrives.end(), L"C:\\"), vecDrives.end());
    EXPECT_NE(std::find(vecDrives.begin(), vecDrives.end(), L"Z:\\"), vecDrives.end());
}

TEST_F(FolderBrowserTest, ParentsOfWindowsFolders) {
    struct TCase {
        const wchar_t* pIn;
        const wchar_t* pOut;
    };
    for (const TCase& c :
         {TCase{L"C:\\a\\b", L"C:\\a"}, TCase{L"C:\\a", L"C:\\"}, TCase{L"C:\\", L""},
          TCase{L"C:", L""}, TCase{L"d:/x/y/", L"D:\\x"}, TCase{L"C:\\a\\", L"C:\\"}}) {
        EXPECT_EQ(CFolderBrowser::ParentOf(c.pIn), c.pOut) << c.pIn;
    }
}

TEST_F(FolderBrowserTest, WalksIntoAndOutOfFoldersAndAnswersWithThePick) {
    CTestBrowser dlg(L"Select the path:", L"C:\\Data\\missing\\deeper");
    ASSERT_NE(dlg.Create(nullptr, L"browser", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440), nullptr);
    UITest::PumpPending();
    // A start that does not exist opens its nearest existing parent.
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data");
    EXPECT_EQ(dlg.Pm().FindControl(L"title")->GetText().Str(), L"Select the path:");
    ASSERT_EQ(dlg.GetRows().size(), 3u);
    // Row 2 is gamma in the sorted listing.
    POINT pt = RowPoint(dlg, 2);
    UITest::DoubleClick(dlg.GetHWND(), pt.x, pt.y);
    UITest::PumpPending();
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data\\gamma");
    EXPECT_EQ(dlg.GetRows(), (std::vector<std::wstring>{L"inner"}));
    ClickOn(dlg, L"upbtn");
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data");
    // Going up selects the folder just left, which is gamma at row 2.
    EXPECT_EQ(dlg.GetSelectedRow(), 2);
    // The keyboard moves the selection; OK answers with the selected folder.
    UITest::Key(dlg.GetHWND(), VK_UP);
    UITest::PumpPending();
    EXPECT_EQ(dlg.GetSelectedRow(), 1);
    ClickOn(dlg, L"okbtn");
    ASSERT_TRUE(dlg.GetResult().has_value());
    // VK_UP moved the selection to row 1, beta. OK answers with it inside the current folder and
    // closes the dialog.
    EXPECT_EQ(*dlg.GetResult(), L"C:\\Data\\beta");
    EXPECT_FALSE(::IsWindow(dlg.GetHWND()));
}

TEST_F(FolderBrowserTest, TypedPathsAndTheDriveLevel) {
    CTestBrowser dlg(L"t", L"C:\\");
    ASSERT_NE(dlg.Create(nullptr, L"browser", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440), nullptr);
    UITest::PumpPending();
    ClickOn(dlg, L"upbtn");
    EXPECT_EQ(dlg.GetCurrentFolder(), L"");
    EXPECT_FALSE(dlg.Pm().FindControl(L"okbtn")->IsEnabled());
    ClickOn(dlg, L"path");
    // Ctrl+A selects the edit's whole text so the typing replaces it.
    UITest::Key(dlg.GetHWND(), 'A', UITest::WITH_CONTROL);
    UITest::Type(dlg.GetHWND(), L"c:/Data/gamma/");
    UITest::Key(dlg.GetHWND(), VK_RETURN);
    UITest::PumpPending();
    // The lowercase drive, forward slashes and trailing slash come back as C:\Data\gamma.
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data\\gamma");
    // A typed folder that does not exist changes nothing.
    UITest::Key(dlg.GetHWND(), 'A', UITest::WITH_CONTROL);
    UITest::Type(dlg.GetHWND(), L"C:\\Nope");
    UITest::Key(dlg.GetHWND(), VK_RETURN);
    UITest::PumpPending();
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data\\gamma");
    // OK without a selected row answers with the folder shown.
    ClickOn(dlg, L"okbtn");
    ASSERT_TRUE(dlg.GetResult().has_value());
    EXPECT_EQ(*dlg.GetResult(), L"C:\\Data\\gamma");
}

// A folder the host allows but Windows does not is never listed nor picked:
// started in one, OK says why instead of answering, and so does a typed
// one; going on to another folder clears the message.
TEST_F(FolderBrowserTest, FoldersWithForbiddenCharactersAreNotPicked) {
    // Quote, pipe and tab are legal in host folder names but not in Windows ones.
    for (const char* pName : {"bad\"name", "a|b", "tab\tname"})
        fs::create_directories(fs::path(m_root) / pName);
    EXPECT_EQ(CFolderBrowser::ListFolders(L"C:\\Data"),
              (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));

    CTestBrowser dlg(L"t", L"C:\\Data\\bad\"name");
    ASSERT_NE(dlg.Create(nullptr, L"browser", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440), nullptr);
    UITest::PumpPending();
    // Starting in such a folder still opens it, and the refusal only comes at OK.
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data\\bad\"name");
    CControlUI* pMessage = dlg.Pm().FindControl(L"message");
    ASSERT_NE(pMessage, nullptr);
    EXPECT_FALSE(pMessage->IsVisible());
    ClickOn(dlg, L"okbtn");
    EXPECT_FALSE(dlg.GetResult().has_value());
    ASSERT_TRUE(::IsWindow(dlg.GetHWND())) << "the dialog stays";
    EXPECT_TRUE(pMessage->IsVisible());
    EXPECT_EQ(pMessage->GetText().Str(), std::wstring(CFolderBrowser::FORBIDDEN_CHARACTER_MESSAGE));
    dlg.Pm().UpdateLayout();
    // After layout the message has a real height, so it takes space and is not only flagged
    // visible.
    EXPECT_GT(pMessage->GetPos().bottom, pMessage->GetPos().top);

    ClickOn(dlg, L"upbtn");
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data");
    EXPECT_FALSE(pMessage->IsVisible());
    // C:\Data\<x> was never created, yet it too leaves the folder unchanged and shows the message.
    for (const wchar_t* pTyped : {L"C:\\Data\\a|b", L"C:\\Data\\bad\"name", L"C:\\Data\\<x>"}) {
        ClickOn(dlg, L"path");
        UITest::Key(dlg.GetHWND(), 'A', UITest::WITH_CONTROL);
        UITest::Type(dlg.GetHWND(), pTyped);
        UITest::Key(dlg.GetHWND(), VK_RETURN);
        UITest::PumpPending();
        EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data") << testing::PrintToString(pTyped);
        EXPECT_TRUE(pMessage->IsVisible()) << testing::PrintToString(pTyped);
    }
    ClickOn(dlg, L"path");
    UITest::Key(dlg.GetHWND(), 'A', UITest::WITH_CONTROL);
    UITest::Type(dlg.GetHWND(), L"C:\\Data\\gamma");
    UITest::Key(dlg.GetHWND(), VK_RETURN);
    UITest::PumpPending();
    EXPECT_EQ(dlg.GetCurrentFolder(), L"C:\\Data\\gamma");
    EXPECT_FALSE(pMessage->IsVisible());
    ClickOn(dlg, L"okbtn");
    ASSERT_TRUE(dlg.GetResult().has_value());
    EXPECT_EQ(*dlg.GetResult(), L"C:\\Data\\gamma");
}

TEST_F(FolderBrowserTest, ModalBrowseAnswersNothingOnCancelEscapeOrClose) {
    // A plain owner window for the modal Browse call.
    struct COwner : CWindowWnd {
        LPCTSTR GetWindowClassName() const override { return L"Owner"; }
    } owner;
    ASSERT_NE(owner.Create(nullptr, L"owner", UI_WNDSTYLE_DIALOG, 0, 0, 0, 650, 520), nullptr);
    for (int nWay = 0; nWay < 3; ++nWay) {
        SCOPED_TRACE(nWay);
        // The dialog is the active window once shown; drive it from a timer of the owner.
        struct CDriver : CWindowWnd {
            int m_nWay = 0;
            bool m_bOwnerDisabled = false;
            HWND m_hOwner = nullptr;
            LPCTSTR GetWindowClassName() const override { return L"Driver"; }
            // Handles the timer once, killing it first so it cannot fire again. It records whether
            // the owner was disabled while the dialog was open, then closes the dialog: nWay 0 by
            // Escape, 1 by a posted close command, 2 by Alt+F4.
            LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
                if (uMsg == WM_TIMER) {
                    ::KillTimer(m_hWnd, 1);
                    HWND hDlg = ::GetActiveWindow();
                    m_bOwnerDisabled = !::IsWindowEnabled(m_hOwner);
                    if (m_nWay == 0)
                        UITest::Key(hDlg, VK_ESCAPE);
                    else if (m_nWay == 1)
                        ::PostMessageW(hDlg, WM_SYSCOMMAND, SC_CLOSE, 0);
                    else
                        UITest::Key(hDlg, VK_F4, UITest::WITH_ALT);
                    return 0;
                }
                return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
            }
        } driver;
        driver.m_nWay = nWay;
        driver.m_hOwner = owner.GetHWND();
        // A 10 by 10 popup that only hosts the 50 ms timer, which fires inside Browse's loop
        // because Browse returns only when the dialog closes.
        ASSERT_NE(driver.Create(nullptr, L"driver", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
        ::SetTimer(driver.GetHWND(), 1, 50, nullptr);
        std::optional<std::wstring> optPick =
            CFolderBrowser::Browse(owner.GetHWND(), L"t", L"C:\\Data");
        // All three ways answer nothing. The owner was disabled during Browse and is enabled again
        // after it.
        EXPECT_FALSE(optPick.has_value());
        EXPECT_TRUE(driver.m_bOwnerDisabled);
        EXPECT_TRUE(::IsWindowEnabled(owner.GetHWND()));
        ::DestroyWindow(driver.GetHWND());
    }
    ::DestroyWindow(owner.GetHWND());
}

// Relative luminance of an 0xAARRGGBB colour (0 black, 1 white).
double Luminance(uint32_t c) {
    // Converts one 8-bit sRGB channel to linear light; up to 0.04045 the curve is a straight line.
    auto channel = [](uint32_t v) {
        double d = v / 255.0;
        return d <= 0.04045 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
    };
    // Uses the Rec. 709 weights of red, green and blue and ignores the alpha byte. For 0xFFFFFFFF
    // every channel is 1 and the sum is 1.0; for black it is 0.
    return 0.2126 * channel((c >> 16) & 0xFF) + 0.7152 * channel((c >> 8) & 0xFF) +
           0.0722 * channel(c & 0xFF);
}

TEST_F(FolderBrowserTest, TheSelectedRowStandsOutWithTheFocusAndStaysMarkedWithout) {
    CTestBrowser dlg(L"t", L"C:\\Data");
    ASSERT_NE(dlg.Create(nullptr, L"browser", UI_WNDSTYLE_DIALOG, 0, 0, 0, 480, 440), nullptr);
    UITest::PumpPending();
    ASSERT_EQ(dlg.GetRows().size(), 3u);
    // A click on row 0 gives the list the focus; the arrow key selects row 1.
    POINT pt = RowPoint(dlg, 0);
    UITest::Click(dlg.GetHWND(), pt.x, pt.y);
    UITest::Key(dlg.GetHWND(), VK_DOWN);
    UITest::PumpPending();
    ASSERT_EQ(dlg.GetSelectedRow(), 1);
    // Probe the rows right of their texts, where only the row's fill shows.
    const RECT& rcList = dlg.Pm().FindControl(L"folders")->GetPos();
    // The probe sits 30 px inside the right edge, past the short folder names, so the pixel shows
    // only the row's fill.
    int x = rcList.right - 30;
    auto fillOf = [&](const UITest::CCapture& cap, int i) { return cap.At(x, RowPoint(dlg, i).y); };
    UITest::CCapture focused = UITest::CaptureWindow(dlg.GetHWND());
    // Row 2 is not selected, so it gives the list's own background.
    double dList = Luminance(fillOf(focused, 2));
    double dFocused = Luminance(fillOf(focused, 1));
    // The plain list must be light, above 0.9, and the focused selection dark, below 0.3.
    EXPECT_GT(dList, 0.9);
    EXPECT_LT(dFocused, 0.3) << "the selected row of the focused list is strongly marked";
    // Tab moves the focus on: the row stays marked, less strongly.
    UITest::Key(dlg.GetHWND(), VK_TAB);
    UITest::PumpPending();
    ASSERT_EQ(dlg.GetSelectedRow(), 1);
    UITest::CCapture unfocused = UITest::CaptureWindow(dlg.GetHWND());
    double dUnfocused = Luminance(fillOf(unfocused, 1));
    // Without the focus, the selection must differ by more than 0.2 both from the plain list and
    // from the focused fill.
    EXPECT_LT(dUnfocused, dList - 0.2) << "the selection stays visible without the focus";
    EXPECT_GT(dUnfocused, dFocused + 0.2) << "and is lighter than with the focus";
    ::DestroyWindow(dlg.GetHWND());
}

}  // namespace
