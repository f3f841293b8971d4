// The download window against the local content host (nginx over TLS, and
// the scripted fault server for what nginx never does), with the manifest
// served by the host, the configuration pointing at it and the signed demo
// installer as the product installer: manifest failures and the refetch,
// a job that gives up and is resumed, reuse of a complete download, the
// complete page starting the product, the installation-failure page, and
// close requests while the work runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cwchar>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <vector>

#include "engine/TransferSettings.h"
#include "platform/HttpTransfer.h"
#include "platform/Registry.h"
#include "platform/Utf8.h"
#include "tests/support/ContentHostClient.h"
#include "tests/support/Wait.h"
#include "tests/ui/DownloadFrameFixture.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using rwtest::kSetupName;
using rwtest::MsSince;

namespace {

// What the content-host fixture wrote into its state file.
struct _tagHost {
    bool bUp = false;
    std::string strUrl, strFaultUrl, strCa, strDocRoot, strAccessLog;
};

const _tagHost& Host() {
    static const _tagHost s_contentHost = [] {
        std::map<std::string, std::string> values =
            rwtest::ReadContentHostState(RW_CONTENTHOST_STATE);
        _tagHost host;
        host.strUrl = values["RW_CONTENTHOST_URL"];
        host.strFaultUrl = values["RW_FAULTSERVER_URL"];
        host.strCa = values["RW_CONTENTHOST_CA"];
        host.strDocRoot = values["RW_CONTENTHOST_DOCROOT"];
        host.strAccessLog = values["RW_CONTENTHOST_ACCESS_LOG"];
        host.bUp = !host.strUrl.empty() && !host.strFaultUrl.empty() && !host.strAccessLog.empty();
        return host;
    }();
    return s_contentHost;
}

// One control request to the fault server (a POST when pPost is given); the
// body of a 200 answer, nothing otherwise.
std::optional<std::string> FaultControl(const std::string& strPath, const std::string* pPost) {
    return rwtest::FaultControl(Host().strFaultUrl, Host().strCa, strPath, pPost);
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    return fs::exists(a) && fs::exists(b) && rwtest::ReadFile(a) == rwtest::ReadFile(b);
}

class HostFrameTest : public rwtest::CFrameFixture {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "the content host fixture is not running";
        rwtest::CFrameFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The host is local, but the machine may be busy: the product's limits
        // for the header requests and the manifest.
        _tagTransferLimits limits;
        limits.nRetryPauseMs = 50;
        SetTransferLimits(limits);
        platform::InitHttpTransfer();

        const auto nNow = std::chrono::steady_clock::now().time_since_epoch().count();
        m_strName = "uidownload-" + std::to_string(::getpid()) + "-" + std::to_string(nNow);
        // The skin trusts the signing CA already; TLS needs the host's CA too.
        const fs::path trust = m_world.Root() / "app" / "skin_anima" / "test-roots.pem";
        rwtest::WriteFile(trust, rwtest::ReadFile(trust) + rwtest::ReadFile(Host().strCa));
        WriteConfig(Url("app_config/rw/rw-update-checking.ini"));
    }

    void TearDown() override {
        rwtest::CFrameFixture::TearDown();
        if (m_strName.empty()) return;
        std::error_code ec;
        fs::remove_all(fs::path(Host().strDocRoot) / m_strName, ec);
        fs::remove_all(fs::path(Host().strDocRoot) / "slow" / m_strName, ec);
    }

    // Path under the test's own folder of the document root, and its URL on
    // the content host.
    fs::path Served(const std::string& strRel) const {
        return fs::path(Host().strDocRoot) / m_strName / strRel;
    }
    std::string Url(const std::string& strRel) const {
        return Host().strUrl + "/" + m_strName + "/" + strRel;
    }
    std::string Path(const std::string& strRel) const { return "/" + m_strName + "/" + strRel; }
    // The same under /slow/, which nginx sends at a limited rate.
    fs::path SlowServed() const {
        return fs::path(Host().strDocRoot) / "slow" / m_strName / kSetupName;
    }
    std::string SlowUrl() const { return Host().strUrl + "/slow/" + m_strName + "/" + kSetupName; }

    // The manifest on the host, for this machine's edition, naming the
    // product installer at strProductUrl.
    void PublishManifest(const std::string& strProductUrl) {
        rwtest::WriteFile(Served("app_config/rw/rw-update-checking.ini"),
                          "[" + platform::ToUtf8(Ctx().GetEdition()) +
                              "]\r\n"
                              "DownLoadUrl=https://www.corvanta.invalid/manual\r\n"
                              "CheckUpdateDownLoadUrl=" +
                              strProductUrl + "\r\n");
    }

    // Requests of one method for one path that nginx has logged.
    int Logged(const std::string& strMethod, const std::string& strPath) const {
        const std::string strNeedle = "\"" + strMethod + " " + strPath + " ";
        std::ifstream in(Host().strAccessLog);
        std::string strLine;
        int n = 0;
        while (std::getline(in, strLine)) n += strLine.find(strNeedle) != std::string::npos ? 1 : 0;
        return n;
    }

    // Text of child i of the progress panel (1 bar, 2 time, 3 speed, 4 percent).
    std::wstring PanelText(int i) {
        using namespace DuiLib;
        auto* pCtrl =
            static_cast<IContainerUI*>(Find(L"DownloadCtrl")->GetInterface(L"IContainer"));
        auto* pPanel = static_cast<IContainerUI*>(pCtrl->GetItemAt(0)->GetInterface(L"IContainer"));
        return std::wstring(pPanel->GetItemAt(i)->GetText().Str());
    }

    fs::path Downloaded() const { return m_world.Downloads() / kSetupName; }
    // The download's working file (preallocated to the full size) and the
    // bytes its progress record says the single range holds.
    fs::path PartFile() const {
        return m_world.Downloads() / (std::string(kSetupName) + ".rwpart");
    }
    long StoredBytes() const {
        std::ifstream in(m_world.Downloads() / (std::string(kSetupName) + ".rwrec"));
        long nFirst = 0, nLength = 0, nDone = 0;
        for (std::string strLine; std::getline(in, strLine);)
            if (std::sscanf(strLine.c_str(), "range %ld %ld %ld", &nFirst, &nLength, &nDone) == 3)
                return nDone;
        return 0;
    }
    void SetBehaviour(const std::string& strBehaviour) {
        rwtest::WriteFile(m_world.Downloads() / (std::string(kSetupName) + ".behaviour"),
                          strBehaviour);
    }

    std::string m_strName;
};

// The manifest is missing on the host, or empty: the network-failure page
// about one second after the start; "Restartdownload" fetches it again
// after 500 ms, and with a good manifest in place by then the flow goes on
// to download and install the product.
class HostManifestTest : public HostFrameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HostManifestTest, AFailedManifestShowsTheOfflinePageAndRetryFetchesItAgain) {
    const bool bEmpty = GetParam();
    SignDemoSetup(Served(kSetupName));
    if (bEmpty) rwtest::WriteFile(Served("app_config/rw/rw-update-checking.ini"), "");
    SetBehaviour("step_ms=10\n");

    const auto tStart = Clock::now();
    CreateFrame();
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 20000));
    EXPECT_GE(MsSince(tStart), 950) << "the manifest is asked for one second after the start";
    EXPECT_EQ(Ctx().GetStage(), 3);
    EXPECT_EQ(Phase(), PHASE_IDLE);
    EXPECT_EQ(Background(), L"file='NetFaild.png'");
    // nginx logs a request once it has answered it, which may come a moment
    // after the window has the answer.
    EXPECT_TRUE(Pump(
        [&] { return Logged("GET", Path("app_config/rw/rw-update-checking.ini")) == 1; }, 5000));

    PublishManifest(Url(kSetupName));
    Click(L"Restartdownload");
    const auto tRetry = Clock::now();
    ASSERT_TRUE(Pump([&] { return Phase() != PHASE_IDLE; }, 20000));
    EXPECT_GE(MsSince(tRetry), 450) << "the fetch is repeated after 500 ms, not at once";
    EXPECT_FALSE(Visible(L"Download_Page_Offline"));
    EXPECT_EQ(Ctx().GetStage(), 1);

    ASSERT_TRUE(Pump(
        [&] { return Visible(L"Download_Page_Over") || Visible(L"Download_Page_Error"); }, 90000));
    EXPECT_TRUE(Visible(L"Download_Page_Over"));
    EXPECT_EQ(Logged("GET", Path("app_config/rw/rw-update-checking.ini")), 2);
    EXPECT_TRUE(SameBytes(Downloaded(), Served(kSetupName)));
    EXPECT_FALSE(fs::exists(PartFile()));
    EXPECT_TRUE(fs::is_regular_file(InstallDir() / "Corvanta Reelwright.exe"));
}

INSTANTIATE_TEST_SUITE_P(MissingOrEmpty, HostManifestTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Empty" : "Missing"; });

// The fault server stops three times in the middle of the product
// installer: the job gives up and the offline page shows with the bytes it
// kept in its part file; "Restartdownload" resumes the same job from there
// (no new manifest), and the merged file equals the served one.
TEST_F(HostFrameTest, AJobsThirdFailureShowsTheOfflinePageAndRetryResumesItsPartFile) {
    SignDemoSetup(Served(kSetupName));
    SetBehaviour("step_ms=10\n");
    const auto nSize = static_cast<long>(fs::file_size(Served(kSetupName)));
    const long nCut = nSize / 8;
    ASSERT_GT(nCut, 1000);
    PublishManifest(Host().strFaultUrl + Path(kSetupName));
    // One cut after progress, then two refusals: three failures in a row
    // (progress starts the count afresh).
    const std::string strStop =
        "{\"stall_after\": " + std::to_string(nCut) + ", \"stall_seconds\": 0.2}";
    const std::string strScript = "{\"path\": \"" + Path(kSetupName) + "\", \"get\": [" + strStop +
                                  ", {\"status\": 503}, {\"status\": 503}, {}]}";
    ASSERT_TRUE(FaultControl("/_ctl/script", &strScript));

    CreateFrame();
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 60000));
    EXPECT_EQ(Ctx().GetStage(), 3);
    EXPECT_EQ(Phase(), PHASE_DOWNLOADING);
    EXPECT_FALSE(fs::exists(Downloaded()));
    ASSERT_TRUE(fs::exists(PartFile()));
    EXPECT_EQ(StoredBytes(), nCut) << "every byte that arrived is kept";

    Click(L"Restartdownload");
    EXPECT_TRUE(Pump([&] { return !Visible(L"Download_Page_Offline"); }, 5000));
    ASSERT_TRUE(Pump(
        [&] { return Visible(L"Download_Page_Over") || Visible(L"Download_Page_Error"); }, 90000));
    EXPECT_TRUE(Visible(L"Download_Page_Over"));
    EXPECT_TRUE(SameBytes(Downloaded(), Served(kSetupName)));
    EXPECT_EQ(Logged("GET", Path("app_config/rw/rw-update-checking.ini")), 1)
        << "no new manifest fetch";

    // Every attempt asked for the rest of the file from what the part file held.
    const std::optional<std::string> log =
        FaultControl("/_ctl/log?path=" + Path(kSetupName), nullptr);
    ASSERT_TRUE(log);
    const std::regex range("\"GET\", \"range\": \"bytes=([0-9]+)-([0-9]+)\"");
    std::vector<std::pair<long, long>> vecRanges;
    for (auto it = std::sregex_iterator(log->begin(), log->end(), range);
         it != std::sregex_iterator(); ++it)
        vecRanges.emplace_back(std::stol((*it)[1]), std::stol((*it)[2]));
    const std::vector<std::pair<long, long>> expected = {
        {0, nSize - 1}, {nCut, nSize - 1}, {nCut, nSize - 1}, {nCut, nSize - 1}};
    EXPECT_EQ(vecRanges, expected) << *log;
}

// The fault server stops sending in the middle of the product installer and
// holds the connection: the panel says the download stalled and shows a speed
// of zero, not the last speed; once bytes flow again the panel reads as a
// running download and the file completes.
TEST_F(HostFrameTest, AStalledTransferShowsTheStalledStateAndZeroSpeed) {
    SignDemoSetup(Served(kSetupName));
    SetBehaviour("step_ms=10\n");
    const long nCut = static_cast<long>(fs::file_size(Served(kSetupName))) / 4;
    ASSERT_GT(nCut, 1000);
    PublishManifest(Host().strFaultUrl + Path(kSetupName));
    const std::string strScript = "{\"path\": \"" + Path(kSetupName) +
                                  "\", \"get\": [{\"stall_after\": " + std::to_string(nCut) +
                                  ", \"stall_seconds\": 9}, {}]}";
    ASSERT_TRUE(FaultControl("/_ctl/script", &strScript));

    CreateFrame();
    const std::wstring strStalled = L"Download stalled, waiting for data...";
    ASSERT_TRUE(Pump([&] { return PanelText(0) == strStalled; }, 30000))
        << "status: " << platform::ToUtf8(PanelText(0));
    EXPECT_EQ(PanelText(3), L"0\u00A0KB/s");
    EXPECT_EQ(PanelText(2), L"");
    EXPECT_TRUE(fs::exists(PartFile()));
    ASSERT_TRUE(Pump(
        [&] { return Visible(L"Download_Page_Over") || Visible(L"Download_Page_Error"); }, 90000));
    EXPECT_TRUE(Visible(L"Download_Page_Over"));
    EXPECT_TRUE(SameBytes(Downloaded(), Served(kSetupName)));
}

// The framework and the product installer download together; the host
// refuses every request for the framework, so its job gives up and the
// offline page shows while the product's transfer hangs in the middle (only
// its next progress tick can end it). Retry and close are then answered at
// once: the window never waits for a job to end. The product's working file
// stays for a later run.
TEST_F(HostFrameTest, RetryAndCloseDuringAFailingDownloadAreAnsweredAtOnce) {
    auto key = platform::CRegistryKey::Create(
        platform::E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
    ASSERT_TRUE(key && key->DeleteValue(L"Release")) << "the framework is wanted too";
    SignDemoSetup(Served(kSetupName));
    SignDemoSetup(Served("ndp462-web.exe"));
    const long nCut = static_cast<long>(fs::file_size(Served(kSetupName))) / 4;
    rwtest::WriteFile(Served("app_config/rw/rw-update-checking.ini"),
                      "[" + platform::ToUtf8(Ctx().GetEdition()) +
                          "]\r\n"
                          "DownLoadUrl=https://www.corvanta.invalid/manual\r\n"
                          "FrameworkUrl=" +
                          Host().strFaultUrl + Path("ndp462-web.exe") +
                          "\r\n"
                          "CheckUpdateDownLoadUrl=" +
                          Host().strFaultUrl + Path(kSetupName) + "\r\n");
    const std::string strRefuse =
        "{\"path\": \"" + Path("ndp462-web.exe") + "\", \"get\": [{\"status\": 503}]}";
    const std::string strHang = "{\"path\": \"" + Path(kSetupName) +
                                "\", \"get\": [{\"stall_after\": " + std::to_string(nCut) +
                                ", \"stall_seconds\": 60}]}";
    ASSERT_TRUE(FaultControl("/_ctl/script", &strRefuse));
    ASSERT_TRUE(FaultControl("/_ctl/script", &strHang));

    CreateFrame();
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 60000));
    // A handler that blocks holds the pump too, so the bound is on the time
    // the click took to be handled, not on the pump's own wait.
    auto tClick = Clock::now();
    Click(L"Restartdownload");
    ASSERT_TRUE(Pump([&] { return !Visible(L"Download_Page_Offline"); }, 5000));
    // 100 ms (more in the slower sanitizer builds): a window that waited for
    // a job would take the rest of its 3 s pause.
    const auto nAnswerMs = 100 * rwtest::SlowBuildFactor();
    EXPECT_LT(MsSince(tClick), nAnswerMs) << "retry is handled at once";

    // The retried framework job gives up again while the product's hangs.
    ASSERT_TRUE(Pump([&] { return Visible(L"Download_Page_Offline"); }, 60000));
    tClick = Clock::now();
    Click(L"closebtn");
    ASSERT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 5000));
    EXPECT_LT(MsSince(tClick), nAnswerMs) << "close is handled at once";
    EXPECT_EQ(Ctx().GetResult(), 0);

    // What the entry does after the last window: every thread ends.
    CSingleton<CMsgManager>::GetInstance()->Shutdown();
    EXPECT_FALSE(fs::exists(Downloaded()));
    EXPECT_TRUE(fs::exists(PartFile())) << "kept for a later run";
}

// A complete earlier download (same length and time as on the host) is
// installed without a byte being fetched; closing is ignored while it
// installs, and "StartNow" starts the product in the installation folder.
TEST_F(HostFrameTest, AReusedFileIsNotFetchedAndStartNowStartsTheProductInItsFolder) {
    SignDemoSetup(Served(kSetupName));
    const auto tServer = fs::file_time_type::clock::now() - std::chrono::hours(30);
    fs::last_write_time(Served(kSetupName), tServer);
    fs::copy_file(Served(kSetupName), Downloaded());
    fs::last_write_time(Downloaded(), tServer);
    SetBehaviour("step_ms=250\n");
    PublishManifest(Url(kSetupName));

    CreateFrame();
    ASSERT_TRUE(Pump([&] { return Phase() == PHASE_INSTALLING; }, 20000));
    ::SendMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND())) << "closing is ignored while installing";
    EXPECT_EQ(Phase(), PHASE_INSTALLING);

    ASSERT_TRUE(Pump(
        [&] { return Visible(L"Download_Page_Over") || Visible(L"Download_Page_Error"); }, 60000));
    ASSERT_TRUE(Visible(L"Download_Page_Over"));
    EXPECT_TRUE(Visible(L"StartNow"));
    EXPECT_EQ(Logged("HEAD", Path(kSetupName)), 1) << "the host was asked for length and time";
    EXPECT_EQ(Logged("GET", Path(kSetupName)), 0) << "no byte of the reused file was fetched";
    EXPECT_FALSE(fs::exists(PartFile()));

    Click(L"StartNow");
    ASSERT_TRUE(Pump(
        [&] { return fs::exists(ProductStarts()) && fs::file_size(ProductStarts()) > 0; }, 20000));
    EXPECT_EQ(rwtest::ReadFile(ProductStarts()), "cwd=" + InstallDir().string() + "\n");
    EXPECT_EQ(Ctx().GetResult(), 1);
}

// A slow transfer: closing is ignored while it runs; the installer then
// fails, and the installation-failure page shows.
TEST_F(HostFrameTest, CloseIsIgnoredWhileDownloadingAndAFailingInstallerShowsTheFailurePage) {
    SignDemoSetup(SlowServed());
    SetBehaviour("mode=fail\nfail_at=30\nstep_ms=10\n");
    PublishManifest(SlowUrl());

    CreateFrame();
    ASSERT_TRUE(
        Pump([&] { return Phase() == PHASE_DOWNLOADING && fs::exists(PartFile()); }, 30000));
    ::SendMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(m_pFrame->GetHWND())) << "closing is ignored while downloading";
    EXPECT_EQ(Phase(), PHASE_DOWNLOADING) << "the close request came while the transfer ran";

    // Meanwhile the panel follows the transfer: a percent on its way, the
    // time left and a speed in kilobytes or megabytes.
    const std::wregex speed(L"[0-9]+(\\.[0-9])?\u00A0(KB|MB)/s");
    const std::wregex timeLeft(L"Time left: [0-9]{2,}:[0-5][0-9]:[0-5][0-9]");
    bool bSawProgress = false;
    ASSERT_TRUE(Pump(
        [&] {
            if (!bSawProgress && Phase() == PHASE_DOWNLOADING) {
                const long nPercent = std::wcstol(PanelText(4).c_str(), nullptr, 10);
                bSawProgress = nPercent > 0 && nPercent < 100 &&
                               std::regex_match(PanelText(3), speed) &&
                               std::regex_match(PanelText(2), timeLeft);
            }
            return Visible(L"Download_Page_Over") || Visible(L"Download_Page_Error");
        },
        90000));
    EXPECT_TRUE(bSawProgress);
    ASSERT_TRUE(Visible(L"Download_Page_Error"));
    EXPECT_EQ(Ctx().GetStage(), 3);
    EXPECT_TRUE(Visible(L"RestartInstall"));
    EXPECT_EQ(Background(), L"file='InstallFaild.png'");
    EXPECT_TRUE(SameBytes(Downloaded(), SlowServed()));
    EXPECT_FALSE(fs::exists(InstallDir() / "Corvanta Reelwright.exe"));

    // A failure page closes at once.
    ::PostMessageW(m_pFrame->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(Pump([&] { return !::IsWindow(m_pFrame->GetHWND()); }, 5000));
}

}  // namespace
