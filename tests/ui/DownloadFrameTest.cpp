// The download window as a whole: its pages, the manifest decision, reuse of
// complete downloads, the real demo installer run to the complete or the
// failure page, the buttons, and close requests in every phase. The window
// runs without a display; installers are real signed processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "context/FileUtil.h"
#include "i18n/LanguageManager.h"
#include "platform/Log.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "tests/support/ContentHostClient.h"
#include "tests/ui/DownloadFrameFixture.h"
#include "toolkit/TextLayout.h"
#include "ui/AnimLayout.h"
#include "ui/FailureText.h"

using namespace DuiLib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using rwtest::kSetupName;
using rwtest::MsSince;

namespace {

// The time, in seconds, given both to the placed installer's write time and to the context's
// recorded remote time; reuse of a file in Downloads needs the two to agree.
constexpr int64_t SERVER_TIME = 1700000000;

// The window with downloads that go to a loopback port nobody listens on.
class FrameTest : public rwtest::CFrameFixture {
protected:
    // The base SetUp may skip the test or fail fatally; returning then keeps WriteConfig off a
    // half-built world.
    void SetUp() override {
        rwtest::CFrameFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Nothing listens on this port, so every request to it fails to connect; a download gets
        // anywhere only through a table handed over by DeliverManifest.
        m_strClosedUrl = std::string("https://") + rwtest::LoopbackHost() + ":" +
                         std::to_string(rwtest::ClosedPort());
        WriteConfig(m_strClosedUrl + "/app_config/rw/rw-update-checking.ini");
    }

    // Puts the signed demo installer into Downloads as a complete earlier
    // download (server time and length as the manifest step recorded them).
    unsigned PlaceReusableSetup(const std::string& strBehaviour) {
        // The returned path is in the form CFileUtil takes, so it is passed on as it is; a test
        // that builds the path itself converts it with ToWindowsPath first.
        const std::wstring strPath = m_world.PlaceInstaller(RW_DEMO_SETUP, kSetupName, "signer");
        // The behaviour file beside the installer drives the demo installer (step_ms, mode=fail,
        // fail_at, exit_code); an empty strBehaviour writes none.
        if (!strBehaviour.empty())
            rwtest::WriteFile(m_world.Downloads() / (std::string(kSetupName) + ".behaviour"),
                              strBehaviour);
        // The write time and the remote time are set to the same SERVER_TIME, and the returned
        // size goes into the manifest table, so both length and time match and the file counts as
        // a complete earlier download.
        EXPECT_TRUE(CFileUtil::SetFileWriteTime(strPath, SERVER_TIME));
        Ctx().SetRemoteFileTime(kSetupName, SERVER_TIME);
        return static_cast<unsigned>(fs::file_size(m_world.Downloads() / kSetupName));
    }

    // Hands a manifest table to the window as the manifest thread does, instead
    // of the fetch that the start timer would make.
    void DeliverManifest(const std::map<std::string, unsigned>& table) {
        ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
        // The start timer is killed first so the window's own fetch to the closed port cannot race
        // the delivered table and bring up the offline page. OnManifest runs on another thread as
        // the manifest thread would call it; join waits for it to return before table, captured by
        // reference, goes out of scope.
        std::thread manifestThread([&] { m_pFrame->OnManifest(table); });
        manifestThread.join();
    }

    std::string m_strClosedUrl;
};

// SetUp stores the language before calling the base SetUp, which loads it; the other order would
// run every parameter in the default language.
class FrameLanguageTest : public FrameTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        m_strLanguage = GetParam();
        FrameTest::SetUp();
    }
};

// The running page: progress panel and slideshow shown, close button and title hidden, the phase
// still idle.
TEST_F(FrameTest, StartsOnTheRunningPageWithTheInitialPanel) {
    CreateFrame();
    ASSERT_NE(m_pFrame->GetHWND(), nullptr);
    EXPECT_TRUE(Visible(L"DownloadCtrl"));
    EXPECT_TRUE(Visible(L"AnimLayout"));
    EXPECT_TRUE(Visible(L"minbtn"));
    EXPECT_FALSE(Visible(L"closebtn"));
    EXPECT_FALSE(Visible(L"Title"));
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_EQ(std::wstring(Find(L"Restartdownload")->GetText().Str()), L"Retry");
    EXPECT_EQ(CSingleton<CMsgManager>::GetInstance()->GetPhase(), PHASE_IDLE);
    // Nothing has started: a close request closes at once.
    ::PostMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 5000));
}

// The slideshow's transition runs on the window's own timer: it ends on the
// new picture, and the window takes a close request in the middle of one.
TEST_F(FrameTest, SlideTransitionsRunOnTheWindowsTimerAndLeaveItAnswering) {
    // The start timer is killed so the failed manifest fetch cannot swap in the offline page while
    // the slides are checked.
    CreateFrame();
    ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
    auto* pAnim = static_cast<AnimLayout*>(Find(L"AnimLayout"));
    ASSERT_NE(pAnim, nullptr);
    m_pFrame->NextSlide();
    EXPECT_TRUE(pAnim->IsAnimating());
    EXPECT_TRUE(Pump([&] { return !pAnim->IsAnimating(); }, 8000));

    // A second transition is started and the close is posted while it runs, so the window must
    // answer WM_CLOSE in the middle of the animation.
    m_pFrame->NextSlide();
    ASSERT_TRUE(pAnim->IsAnimating());
    ::PostMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 5000));
}

TEST_P(FrameLanguageTest, EmptyManifestShowsTheOfflinePageAndRetryFetchesAgainAfterHalfASecond) {
    const auto tStart = Clock::now();
    CreateFrame();
    // With the configuration pointing at the closed port, the fetch fails and the offline page
    // follows.
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 15000));
    // 950 rather than 1000 leaves room for timer granularity.
    EXPECT_GE(MsSince(tStart), 950) << "the manifest is asked for one second after the start";
    EXPECT_EQ(Ctx().GetStage(), 3);
    EXPECT_TRUE(Visible(L"HorzontalLayout_Download_Offline"));
    EXPECT_TRUE(Visible(L"Title"));
    EXPECT_TRUE(Visible(L"closebtn"));
    EXPECT_FALSE(Visible(L"minbtn"));
    EXPECT_FALSE(Visible(L"AnimLayout"));
    EXPECT_FALSE(Visible(L"DownloadCtrl"));
    EXPECT_EQ(Background(), L"file='NetFaild.png'");
    Screenshot("offline");

    Click(L"Restartdownload");
    ASSERT_TRUE(Pump([&] { return !Visible(L"Download_Page_Offline"); }, 5000));
    // The time is taken once the offline page is gone, so the 450 ms bound measures from the
    // handled retry, with 50 ms of slack below the 500 ms pause.
    const auto tRetry = Clock::now();
    EXPECT_EQ(Ctx().GetStage(), 1);
    EXPECT_TRUE(Visible(L"AnimLayout"));
    EXPECT_TRUE(Visible(L"minbtn"));
    // The running page has no background image; the failure pages set one.
    EXPECT_EQ(Background(), L"");
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 15000));
    EXPECT_GE(MsSince(tRetry), 450) << "the fetch is repeated after 500 ms, not at once";

    // A failure page closes at once on a close request.
    ::PostMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 5000));
}

TEST_P(FrameLanguageTest, ReusedInstallerIsInstalledWithoutDownloadAndStartNowStartsTheProduct) {
    // step_ms=150 slows the demo installer so the installing state lasts long enough to be seen,
    // screenshotted and sent a close request.
    const unsigned nSize = PlaceReusableSetup("step_ms=150\n");
    CreateFrame();
    Screenshot("running");
    // The test expects the file placed as kSetupName to be reused even though this URL carries a
    // query string. The framework entry is listed too, but the fixture's machine already has the
    // framework release.
    const std::string strUrl = m_strClosedUrl + "/rw/" + kSetupName + "?v=1";
    DeliverManifest({{m_strClosedUrl + "/rw/ndp462-web.exe", 1000}, {strUrl, nSize}});

    // Installing: a close request is ignored.
    ASSERT_TRUE(
        Pump([&] { return CSingleton<CMsgManager>::GetInstance()->GetPhase() == PHASE_INSTALLING; },
             5000));
    ::PostMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    bool bSawInstalling = false;
    bool bSawSpeed = false;
    const std::wstring strInstalling =
        CSingleton<CLanguageManager>::GetInstance()->Translate(L"Installing...");
    ASSERT_TRUE(Pump(
        [&] {
            // The first item of DownloadCtrl is the progress panel; its child 0 is the status text
            // and child 3 the speed.
            CControlUI* pRoot =
                static_cast<IContainerUI*>(Find(L"DownloadCtrl")->GetInterface(L"IContainer"))
                    ->GetItemAt(0);
            auto* pPanel = static_cast<IContainerUI*>(pRoot->GetInterface(L"IContainer"));
            // The status is compared with the translated text, so the check holds in every
            // language of the suite.
            if (pPanel->GetItemAt(0)->GetText().Str() == strInstalling && !bSawInstalling) {
                bSawInstalling = true;
                Screenshot("installing");
            }
            // The speed must stay hidden for the whole run: with a reused file, no byte was
            // transferred.
            bSawSpeed = bSawSpeed || pPanel->GetItemAt(3)->IsVisible();
            return Visible(L"Download_Page_Over");
        },
        60000));
    EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND())) << "closing is ignored while installing";
    EXPECT_TRUE(bSawInstalling);
    EXPECT_FALSE(bSawSpeed) << "nothing was downloaded, so no speed is shown";
    // No entry in Downloads may contain "_0" in its name.
    for (const auto& entry : fs::directory_iterator(m_world.Downloads()))
        EXPECT_EQ(entry.path().string().find("_0"), std::string::npos)
            << "no part file: " << entry.path();

    EXPECT_TRUE(Visible(L"StartNow"));
    EXPECT_TRUE(Visible(L"closebtn"));
    EXPECT_FALSE(Visible(L"AnimLayout"));
    EXPECT_EQ(Background(), L"file='Download.png'");
    Screenshot("complete");

    // The installed product records the folder it was started in.
    ASSERT_TRUE(fs::exists(InstallDir() / "Corvanta Reelwright.exe"));
    // The record is absent before the click, so its later contents prove that StartNow started the
    // product in the installation folder.
    EXPECT_FALSE(fs::exists(ProductStarts()));
    Click(L"StartNow");
    ASSERT_TRUE(Pump(
        [&] { return fs::exists(ProductStarts()) && fs::file_size(ProductStarts()) > 0; }, 10000));
    EXPECT_EQ(rwtest::ReadFile(ProductStarts()), "cwd=" + InstallDir().string() + "\n");
    EXPECT_EQ(Ctx().GetResult(), 1);
    EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND()))
        << "StartNow ends the loop without destroying the window";
}

TEST_P(FrameLanguageTest, FailingInstallerShowsItsExitCodeAndTheLogAndRetryInstallsAgain) {
    // The installer fails partway with exit code 7, which the failure text is expected to quote.
    const unsigned nSize = PlaceReusableSetup("mode=fail\nfail_at=30\nexit_code=7\n");
    CreateFrame();
    DeliverManifest({{m_strClosedUrl + "/rw/" + kSetupName, nSize}});
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Error"); }, 60000));
    EXPECT_EQ(Ctx().GetStage(), 3);
    EXPECT_TRUE(Visible(L"HorzontalLayout_Install_Error"));
    EXPECT_TRUE(Visible(L"RestartInstall"));
    EXPECT_FALSE(Visible(L"Download_Page_Over"));
    EXPECT_EQ(Background(), L"file='InstallFaild.png'");
    CLanguageManager& lang = *CSingleton<CLanguageManager>::GetInstance();
    const std::wstring strText = Find(L"Download_PageError_Text")->GetText().Str();
    // The translated template is cut at its %s and "7" appended: in English the text must contain
    // "The installer ended with exit code 7".
    const std::wstring strReason = lang.Translate(L"The installer ended with exit code %s.");
    EXPECT_NE(strText.find(strReason.substr(0, strReason.find(L"%s")) + L"7"), std::wstring::npos)
        << platform::ToUtf8(strText);
    // The log is named by the same display form of the log path that the window builds.
    EXPECT_NE(strText.find(platform::ToDisplayPath(platform::GetLogPath())), std::wstring::npos)
        << platform::ToUtf8(strText);
    EXPECT_EQ(std::wstring(Find(L"RestartInstall")->GetText().Str()), lang.Translate(L"Retry"));
    Screenshot("failure");

    // The installer works now: Retry runs it again from the same file, without a download.
    const fs::path setup = m_world.Downloads() / kSetupName;
    // The write time is kept to show later that Retry ran the same file without a new download
    // rewriting it.
    const auto tWritten = fs::last_write_time(setup);
    // The behaviour is changed before the click so that the second run of the installer succeeds.
    rwtest::WriteFile(m_world.Downloads() / (std::string(kSetupName) + ".behaviour"),
                      "step_ms=20\n");
    Click(L"RestartInstall");
    bool bSawRunningPage = false;
    ASSERT_TRUE(Pump(
        [&] {
            // The running page must be seen at least once during the repeated installation.
            bSawRunningPage =
                bSawRunningPage || (Visible(L"AnimLayout") && Phase() == PHASE_INSTALLING);
            return Visible(L"Download_Page_Over");
        },
        60000));
    EXPECT_TRUE(bSawRunningPage) << "the running page shows while installing again";
    EXPECT_FALSE(Visible(L"Download_Page_Error"));
    EXPECT_TRUE(fs::exists(InstallDir() / "Corvanta Reelwright.exe"));
    EXPECT_EQ(fs::last_write_time(setup), tWritten);
    for (const auto& entry : fs::directory_iterator(m_world.Downloads()))
        EXPECT_NE(entry.path().extension(), ".rwpart") << entry.path();
}

TEST_P(FrameLanguageTest, RefusedInstallerSaysItsSignatureCouldNotBeVerified) {
    // An empty behaviour writes no behaviour file.
    const unsigned nSize = PlaceReusableSetup("");
    // One byte changed in the middle: same size and time, so it is reused, but
    // its signature no longer verifies.
    const fs::path setup = m_world.Downloads() / kSetupName;
    {
        // Opened for reading and writing in binary mode so one byte is replaced in place and the
        // size stays nSize.
        std::fstream f(setup, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(nSize / 2);
        const char c = static_cast<char>(f.get());
        f.seekp(nSize / 2);
        // XOR with a nonzero value always changes the byte, so the signature can no longer verify.
        f.put(static_cast<char>(c ^ 0x5A));
    }
    // Writing the byte moved the write time; setting it back to SERVER_TIME keeps the file
    // reusable, so the signature check is what stops it.
    ASSERT_TRUE(CFileUtil::SetFileWriteTime(platform::ToWindowsPath(setup.string()), SERVER_TIME));
    CreateFrame();
    DeliverManifest({{m_strClosedUrl + "/rw/" + kSetupName, nSize}});
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Error"); }, 60000));
    const std::wstring strText = Find(L"Download_PageError_Text")->GetText().Str();
    // The refusal sentence must open the page text, at position 0, not merely appear somewhere in
    // it.
    EXPECT_EQ(strText.find(CSingleton<CLanguageManager>::GetInstance()->Translate(
                  L"The installer was not run because its signature could not be verified.")),
              0u)
        << platform::ToUtf8(strText);
    EXPECT_FALSE(fs::exists(InstallDir() / "Corvanta Reelwright.exe"));
}

INSTANTIATE_TEST_SUITE_P(Languages, FrameLanguageTest, ::testing::Values("en", "ja"));

TEST_F(FrameTest, AJobThatGivesUpShowsTheOfflinePageAndRetryResumesTheSameJobs) {
    CreateFrame();
    // A file the host names but nobody serves: its job fails three times.
    DeliverManifest({{m_strClosedUrl + "/rw/" + kSetupName, 4096}});
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 30000));
    EXPECT_EQ(Ctx().GetStage(), 3);
    // Restarting resumes the same job (no new manifest): it meets the same
    // closed port, gives up again, and the offline page comes back.
    Click(L"Restartdownload");
    EXPECT_TRUE(Pump([&] { return !Visible(L"Download_Page_Offline"); }, 5000));
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 30000));
    // A job that never received a byte leaves no final file behind.
    EXPECT_FALSE(fs::exists(m_world.Downloads() / kSetupName)) << "no final file";
}

TEST_F(FrameTest, AFileOfSizeZeroEmptiesTheFlow) {
    CreateFrame();
    // A product of length zero leaves nothing to download; the flow ends on the offline page and
    // the phase never leaves idle.
    DeliverManifest({{m_strClosedUrl + "/rw/" + kSetupName, 0}});
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 10000));
    EXPECT_EQ(CSingleton<CMsgManager>::GetInstance()->GetPhase(), PHASE_IDLE);
}

TEST_F(FrameTest, UnknownTimersAndStepsAreIgnored) {
    CreateFrame();
    ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
    ::SendMessageW(m_pFrame->GetHWND(), WM_TIMER, 9, 0);
    ::SendMessageW(m_pFrame->GetHWND(), CDownloadFrame::WM_DOWNLOAD_STEP,
                   CDownloadFrame::WM_DOWNLOAD_STEP, 9);
    ::SendMessageW(m_pFrame->GetHWND(), CDownloadFrame::WM_DOWNLOAD_STEP,
                   CDownloadFrame::WM_DOWNLOAD_STEP, 0);
    EXPECT_TRUE(Visible(L"DownloadCtrl"));
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_FALSE(Visible(L"Download_Page_Over"));
}

}  // namespace

namespace {

// Answers the modal close dialog from inside its loop: on its first tick that
// finds another window active, it clicks at a point of that window.
class CDialogAnswerer : public CWindowWnd {
public:
    // A modal dialog runs its own message loop, so the test cannot click it from outside. A timer
    // on this helper window fires inside that loop and answers from there.
    CDialogAnswerer(HWND hFrame, POINT pt) : m_hFrame(hFrame), m_pt(pt) {}
    bool m_bAnswered = false;

protected:
    LPCTSTR GetWindowClassName() const override { return L"DialogAnswerer"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        // m_bAnswered keeps the answer to one: later ticks and the killed timer do nothing.
        if (uMsg == WM_TIMER && !m_bAnswered) {
            HWND hActive = ::GetActiveWindow();
            // Any active window other than the frame and this helper is taken to be the close
            // dialog.
            if (hActive && hActive != m_hFrame && hActive != GetHWND()) {
                m_bAnswered = true;
                ::KillTimer(GetHWND(), 1);
                // A point outside the dialog: dismissed by the system close, no button.
                if (m_pt.x < 0)
                    UITest::Key(hActive, VK_F4, UITest::WITH_ALT);
                else
                    UITest::Click(hActive, m_pt.x, m_pt.y);
            }
            // Each timer message is handled here and not passed on.
            return 0;
        }
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }

private:
    HWND m_hFrame;
    POINT m_pt;
};

class CloseDialogTest : public FrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(CloseDialogTest, TheCompletePageAsksBeforeClosing) {
    const int nAnswer = GetParam();
    const POINT points[] = {{430, 20}, {378, 205}, {262, 205}};  // closebtn, Quitbtn, Cancelbtn
    // A placed product lets the answer that starts the product show a start record.
    PlaceProduct();

    CreateFrame();
    ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
    ::PostMessageW(m_pFrame->GetHWND(), CDownloadFrame::WM_DOWNLOAD_STEP,
                   CDownloadFrame::WM_DOWNLOAD_STEP, MSG_STEP_INSTALL_DONE);
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Over"); }, 5000));
    ASSERT_EQ(Ctx().GetStage(), 1);

    // The answerer gets the point of the chosen answer, taken from points by the parameter.
    CDialogAnswerer answerer(m_pFrame->GetHWND(), points[nAnswer]);
    answerer.Create(nullptr, L"answerer", WS_POPUP, 0, 0, 0, 10, 10);
    ::SetTimer(answerer.GetHWND(), 1, 100, nullptr);
    // The click opens the modal dialog; the pump returns once the answerer has answered from
    // inside its loop.
    Click(L"closebtn");
    ASSERT_TRUE(Pump([&] { return answerer.m_bAnswered; }, 10000));
    if (nAnswer == 0) {
        // Messages run for 300 ms with no condition, so a close that came late would show before
        // the checks.
        UITest::PumpUntil([] { return false; }, 300);
        EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND()))
            << "the close button of the dialog keeps the window";
        EXPECT_TRUE(Visible(L"Download_Page_Over"));
    } else {
        EXPECT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 10000));
        EXPECT_EQ(Ctx().GetResult(), 0);
    }
    // With answer 2 the product is started before the window goes; with 0 and 1 no start is
    // recorded.
    if (nAnswer == 2)
        EXPECT_TRUE(
            Pump([&] { return fs::exists(ProductStarts()) && fs::file_size(ProductStarts()) > 0; },
                 10000))
            << "the product is started before the window closes";
    else
        EXPECT_FALSE(fs::exists(ProductStarts()));
    ::DestroyWindow(answerer.GetHWND());
}

INSTANTIATE_TEST_SUITE_P(Answers, CloseDialogTest, ::testing::Values(0, 1, 2));

// On the complete page Alt+F4 asks like the close button, and a close dialog
// dismissed without an answer keeps the window, whatever result the options
// window left (1: install).
TEST_F(FrameTest, AltF4OnTheCompletePageAsksAndADismissedDialogKeepsTheWindow) {
    CreateFrame();
    ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
    ::PostMessageW(m_pFrame->GetHWND(), CDownloadFrame::WM_DOWNLOAD_STEP,
                   CDownloadFrame::WM_DOWNLOAD_STEP, MSG_STEP_INSTALL_DONE);
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Over"); }, 5000));
    // A result of 1 is set first, so the check below shows that dismissing the dialog resets it to
    // 0.
    Ctx().SetResult(1);

    // A negative x makes the answerer send Alt+F4 to the dialog instead of clicking a button.
    CDialogAnswerer answerer(m_pFrame->GetHWND(), POINT{-1, -1});
    answerer.Create(nullptr, L"answerer", WS_POPUP, 0, 0, 0, 10, 10);
    ::SetTimer(answerer.GetHWND(), 1, 100, nullptr);
    UITest::Key(m_pFrame->GetHWND(), VK_F4, UITest::WITH_ALT);
    ASSERT_TRUE(Pump([&] { return answerer.m_bAnswered; }, 10000)) << "the close dialog asked";
    UITest::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND()));
    EXPECT_TRUE(Visible(L"Download_Page_Over"));
    EXPECT_EQ(Ctx().GetResult(), 0);
    ::DestroyWindow(answerer.GetHWND());
}

}  // namespace

// Every page of the window in every language: no text is cut (ellipsized or
// clipped) by the toolkit, the failure pages with the longest texts they show.
class FrameTextFitTest : public FrameLanguageTest {
protected:
    // The texts cut while the window paints now, as lines for a failure message.
    std::string CutTexts(const char* pPage) {
        // Cut texts are recorded while the window paints: the list is cleared, the layout updated
        // and the window captured, so only this page's paint is reported. Each cut line gives the
        // size the text needs and the size it got.
        ClearCutTexts();
        m_pFrame->m_pm.UpdateLayout();
        UITest::CaptureWindow(m_pFrame->GetHWND());
        std::string strCuts;
        for (const TCutText& cut : GetCutTexts())
            strCuts += std::string(pPage) + ": \"" + platform::ToUtf8(cut.strText) + "\" needs " +
                       std::to_string(cut.szText.cx) + "x" + std::to_string(cut.szText.cy) +
                       " in " + std::to_string(cut.rc.right - cut.rc.left) + "x" +
                       std::to_string(cut.rc.bottom - cut.rc.top) + "\n";
        return strCuts;
    }
};

TEST_P(FrameTextFitTest, EveryPageShowsItsTextsWhole) {
    CreateFrame();
    ::KillTimer(m_pFrame->GetHWND(), CDownloadFrame::ID_TIMER_START);
    std::string strCuts;
    for (int nSlide = 1; nSlide <= 3; ++nSlide) {
        m_pFrame->NextSlide();
        strCuts += CutTexts(("slide " + std::to_string(nSlide)).c_str());
    }
    CLanguageManager& lang = *CSingleton<CLanguageManager>::GetInstance();
    auto translate = [&](const wchar_t* pKey) { return lang.Translate(pKey); };
    m_pFrame->ShowOfflinePage();
    strCuts += CutTexts("network failure");
    // A long path and a large byte count fill the disk-failure text, the longest the offline page
    // shows.
    Find(L"Download_PageOffline_Title")
        ->SetText(translate(L"The download could not be saved").c_str());
    Find(L"Download_PageOffline_Text")
        ->SetText(FailureText::DiskFailure(L"/home/annemarie.lindqvist/Downloads", 1610612736,
                                           lang.GetCurrentLanguage(), translate)
                      .c_str());
    strCuts += CutTexts("disk failure");
    // Only the kind is set, and the function is given an empty string; the host-failure title and
    // text replace those on the offline page.
    _tagFailure hostFailure;
    hostFailure.nKind = E_FAILURE_KIND::Host;
    const FailureText::TPageText host =
        FailureText::DownloadFailure(hostFailure, L"", lang.GetCurrentLanguage(), translate);
    Find(L"Download_PageOffline_Title")->SetText(host.strTitle.c_str());
    Find(L"Download_PageOffline_Text")->SetText(host.strText.c_str());
    strCuts += CutTexts("server failure");
    m_pFrame->ShowErrorPage();
    const std::wstring strLog = L"/home/annemarie.lindqvist/.cache/tmp/reelwright-setup.log";
    for (E_INSTALL_FAILURE nKind : {E_INSTALL_FAILURE::None, E_INSTALL_FAILURE::Refused,
                                    E_INSTALL_FAILURE::NotStarted, E_INSTALL_FAILURE::ExitCode}) {
        _tagInstallFailure failure;
        failure.nKind = nKind;
        // 2147483647, the largest 32-bit int, gives the longest exit code the text can quote.
        failure.nExitCode = 2147483647;
        Find(L"Download_PageError_Text")
            ->SetText(FailureText::InstallFailure(failure, strLog, translate).c_str());
        // The kind's number in the label tells which failure text was cut.
        strCuts += CutTexts(("installation failure " + std::to_string(int(nKind))).c_str());
    }
    Screenshot("failure-longest");
    m_pFrame->ShowOverPage();
    strCuts += CutTexts("complete");
    // Comparing the gathered lines with the empty string reports every cut text of every page in
    // one failure message.
    EXPECT_EQ(strCuts, "");
}

// Each page is checked in these seven languages.
INSTANTIATE_TEST_SUITE_P(Languages, FrameTextFitTest,
                         ::testing::Values("en", "de", "fr", "es", "it", "ja", "zh_CN"));
