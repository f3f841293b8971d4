// The orchestrator without a network: the download arithmetic, the merge
// start by the last job, the install loop's outcome and its progress file.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <variant>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/DownloadFile.h"
#include "engine/DownloadPlan.h"
#include "engine/MsgManager.h"
#include "engine/TransferSettings.h"
#include "platform/Path.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"
#include "tests/engine/EventLog.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

TEST(DownloadRecord, SpeedAndTimeTexts) {
    struct Case {
        double speed;
        uint32_t total, done;
        const char* strSpeed;
        const char* strTime;
    } const cases[] = {
        {0.0, 1000, 10, "0.00B/s", "00:00:00"},
        {512.0, 512, 0, "512.00B/s", "00:00:01"},
        {1024.0, 3725 * 1024u, 0, "1024.00B/s", "01:02:05"},
        {1048576.0, 0, 0, "1024.00KB/s", "00:00:00"},
        {1.5 * 1048576.0, 0, 0, "1.50MB/s", "00:00:00"},
        {2147483648.0, 0, 0, "2.00G/s", "00:00:00"},
        {10.0, 3600000u, 0, "10.00B/s", "100:00:00"},
        {1e-9, 4000000000u, 0, "0.00B/s", "999999:00:00"},
    };
    for (const Case& c : cases) {
        const _tagDownloadInfo info =
            CMsgManager::ComposeDownloadRecord(42.5, c.speed, c.total, c.done);
        EXPECT_EQ(info.nType, INFO_TYPE_DOWNLOAD);
        EXPECT_EQ(info.dPercent, 42.5);
        EXPECT_EQ(info.strSpeed, c.strSpeed) << c.speed;
        EXPECT_EQ(info.strTime, c.strTime) << c.speed;
        EXPECT_TRUE(info.wstrName.empty());
    }
}

TEST(DownloadRecord, ProductExePathJoinsWithOneBackslash) {
    EXPECT_EQ(CMsgManager::ProductExePath(L"C:\\Program Files\\Corvanta Reelwright",
                                          L"Corvanta Reelwright.exe"),
              L"C:\\Program Files\\Corvanta Reelwright\\Corvanta Reelwright.exe");
    EXPECT_EQ(CMsgManager::ProductExePath(L"C:\\Apps\\", L"a.exe"), L"C:\\Apps\\a.exe");
}

class Orchestrator : public ::testing::Test {
protected:
    void SetUp() override {
        WriteFile(Machine().strRoot + "/exe/skin_anima/Config.ini",
                  "[Config]\r\ninstall_software_defaultexe_name=Corvanta Reelwright.exe\r\n");
        CSingleton<CInstallPublic>::DestroyInstance();
        m_pContext = CSingleton<CInstallPublic>::GetInstance();
        m_pContext->LoadConfig(Machine().strExeDir);
        m_strInstallDir =
            L"C:\\Program Files\\Corvanta Reelwright " + platform::FromUtf8(UniqueName());
        m_pContext->SetInstallDir(m_strInstallDir);
    }
    fs::path HostInstallDir() const { return platform::ToHostPath(m_strInstallDir).value_or(""); }

    // Trusts the content host of the fixture; false when it is not running.
    bool UseContentHost() {
        if (!Host().bUp) return false;
        const std::string skin = Machine().strRoot + "/exe/skin_anima/";
        fs::copy_file(Host().strCa, skin + "test-ca.pem", fs::copy_options::overwrite_existing);
        WriteFile(skin + "Config.ini",
                  "[Config]\r\ninstall_software_defaultexe_name=Corvanta Reelwright.exe\r\n"
                  "[Settings]\r\ntrust_file=test-ca.pem\r\n");
        CSingleton<CInstallPublic>::DestroyInstance();
        m_pContext = CSingleton<CInstallPublic>::GetInstance();
        m_pContext->LoadConfig(Machine().strExeDir);
        m_pContext->SetInstallDir(m_strInstallDir);
        UseShortLimits();
        return true;
    }

    CInstallPublic* m_pContext = nullptr;
    std::wstring m_strInstallDir;
};

TEST_F(Orchestrator, AnEmptyRunnerQueueReportsByTheProductExecutableAlone) {
    for (bool bPresent : {false, true}) {
        if (bPresent) {
            fs::create_directories(HostInstallDir());
            WriteFile((HostInstallDir() / "Corvanta Reelwright.exe").string(), "exe");
        }
        CEventLog log;
        CMsgManager manager;
        log.Attach(manager);
        manager.StartInstall();
        ASSERT_TRUE(log.WaitForEnd(10s));
        EXPECT_EQ(log.Steps(), (std::vector<E_MSG_STEP>{bPresent ? MSG_STEP_INSTALL_DONE
                                                                 : MSG_STEP_INSTALL_FAILED}));
        EXPECT_TRUE(log.Records().empty()) << "no tick records once installing";
        EXPECT_EQ(manager.GetPhase(), PHASE_FINISHED);
    }
}

// The runners follow progress files in private folders of their own; files
// of the old fixed names in the temporary folder belong to someone else.
TEST_F(Orchestrator, ProgressFilesOfFixedNamesInTheTemporaryFolderAreLeftAlone) {
    const std::string progress = Machine().strTemp + "/progress.txt";
    WriteFile(progress, "100");
    WriteFile(progress + "1", "100");
    CEventLog log;
    CMsgManager manager;
    log.Attach(manager);
    manager.StartInstall();
    ASSERT_TRUE(log.WaitForEnd(10s));
    EXPECT_EQ(ReadFile(progress), "100");
    EXPECT_EQ(ReadFile(progress + "1"), "100");
}

// Small files from the content host: the jobs finish nearly together.
TEST_F(Orchestrator, JobsFinishingTogetherStartOneMerge) {
    if (!UseContentHost()) GTEST_SKIP() << "content host fixture is not running";
    const std::string dir = UniqueName();
    const std::string url = Host().strUrl + "/" + dir + "/";
    for (int round = 0; round < 4; ++round) {
        std::vector<std::shared_ptr<CDownloadFile>> jobs;
        for (int i = 0; i < 3; ++i) {
            const std::string name =
                "together" + std::to_string(round) + "_" + std::to_string(i) + ".bin";
            const std::wstring target = m_pContext->GetDownloadsDir() + platform::FromUtf8(name);
            auto job = std::make_shared<CDownloadFile>(url + name, target);
            job->Init(0, 4, 4);
            fs::create_directories(Host().strDocRoot + "/" + dir);
            WriteFile(Host().strDocRoot + "/" + dir + "/" + name, "abcd");
            jobs.push_back(job);
        }
        CEventLog log;
        CMsgManager manager;
        log.Attach(manager, /*bLater=*/true);
        for (const auto& job : jobs) manager.AddDownloadFile(job);
        for (const auto& job : jobs) job->Start();
        // As the window does: the monitor starts after the jobs.
        log.StartMonitor(manager);
        ASSERT_TRUE(log.WaitForEnd(20s));
        EXPECT_EQ(log.Steps(), (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD,
                                                        MSG_STEP_INSTALL_FAILED}));
        EXPECT_EQ(log.MergedFiles().size(), 3u);
        const auto records = log.Records();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().dPercent, 100.0);
        EXPECT_EQ(records.back().strSpeed, "0.00B/s");
        EXPECT_EQ(log.Order().front(), CEventLog::E_RECORD)
            << "the final record comes before the merge step";
        for (const auto& job : jobs) {
            EXPECT_EQ(ReadFile(platform::ToHostPath(job->GetTargetPath()).value_or("")), "abcd");
            job->Stop();
        }
    }
}

TEST_F(Orchestrator, StopAllThenStartAllTouchesEveryJobInTurn) {
    if (!UseContentHost()) GTEST_SKIP() << "content host fixture is not running";
    // Short pauses, and enough failures allowed that the job that can not
    // be fetched yet is still trying when it is stopped.
    _tagTransferLimits limits = GetTransferLimits();
    limits.nRetryPauseMs = 1;
    limits.nPassPauseMs = 1;
    limits.nMaxFailures = 1000000;
    SetTransferLimits(limits);
    const std::string dir = UniqueName();
    fs::create_directories(Host().strDocRoot + "/" + dir);
    WriteFile(Host().strDocRoot + "/" + dir + "/pause0.bin", "abcd");
    WriteFile(Host().strDocRoot + "/" + dir + "/pause1.bin", "wxyz");
    // The second file can not be fetched until the fault server is told so.
    const std::string blocked = "/" + dir + "/pause1.bin";
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + blocked + R"(", "get": [{"status": 503}]})"));
    const std::string url = Host().strFaultUrl + "/" + dir + "/";
    std::vector<std::shared_ptr<CDownloadFile>> jobs;
    for (int i = 0; i < 2; ++i) {
        const std::string name = "pause" + std::to_string(i) + ".bin";
        auto job = std::make_shared<CDownloadFile>(
            url + name, m_pContext->GetDownloadsDir() + platform::FromUtf8(name));
        job->Init(0, 4, 4);
        jobs.push_back(job);
    }
    CEventLog log;
    CMsgManager manager;
    for (const auto& job : jobs) manager.AddDownloadFile(job);
    log.Attach(manager);
    manager.StartAll();
    ASSERT_TRUE(rwtest::WaitUntil(
        [&] { return jobs[0]->IsFinished() && jobs[1]->GetState() == JobState::Running; }, 10s));
    manager.StopAll();
    ASSERT_TRUE(rwtest::WaitUntil([&] { return jobs[1]->GetState() == JobState::Stopped; }, 10s));
    EXPECT_TRUE(jobs[0]->IsFinished()) << "a finished job stays finished";
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + blocked + R"("})"));
    manager.StartAll();
    ASSERT_TRUE(log.WaitForStep(MSG_STEP_DOWNLOAD, 20s))
        << "the resumed job finishes and the merge runs";
    EXPECT_EQ(log.MergedFiles().size(), 2u);
    ASSERT_TRUE(log.WaitForEnd(20s));
    manager.StopAll();
}

// The window stops every job when one gives up and starts them again on
// "Restartdownload", which may come at once: the start must not overtake the
// stop, or the jobs stay stopped behind the running page.
TEST_F(Orchestrator, StartAllRightAfterStopAllLeavesTheJobsRunning) {
    _tagTransferLimits limits;
    limits.nRetryPauseMs = 1;
    limits.nPassPauseMs = 1;
    SetTransferLimits(limits);
    const std::string url = LoopbackUrl(ClosedPort()) + "/order.bin";
    auto job = std::make_shared<CDownloadFile>(url, m_pContext->GetDownloadsDir() + L"order.bin");
    job->Init(0, 4, 4);
    CEventLog log;
    CMsgManager manager;
    manager.AddDownloadFile(job);
    log.Attach(manager);
    manager.StartAll();
    // Every start ends in one error: three refused connections.
    ASSERT_TRUE(rwtest::WaitUntil([&] { return log.Errors().size() == 1; }, 10s));
    for (size_t nRound = 2; nRound <= 30; ++nRound) {
        manager.StopAll();
        manager.StartAll();
        ASSERT_TRUE(rwtest::WaitUntil([&] { return log.Errors().size() == nRound; }, 10s))
            << "round " << nRound;
        // The new error shows the start ran after the stop; the job then
        // gave up again and no longer runs.
        ASSERT_EQ(job->GetState(), JobState::Stopped) << "round " << nRound;
    }
    manager.StopAll();
}

// The window ends the monitor on its thread (close, session end) while the
// manifest thread may be starting it: the two never touch the tick thread at
// the same time (the thread sanitizer run watches this), and once the
// monitor has ended no tick thread starts again.
TEST_F(Orchestrator, StopMonitorAndStartMonitorOnTwoThreadsAtOnce) {
    for (int nRound = 0; nRound < 20; ++nRound) {
        CEventLog log;
        CMsgManager manager;
        std::atomic<int> nReady{0};
        std::thread starter([&] {
            ++nReady;
            while (nReady < 2) std::this_thread::yield();
            log.Attach(manager);
        });
        ++nReady;
        while (nReady < 2) std::this_thread::yield();
        manager.StopMonitor();
        starter.join();
        if (nRound == 0) {
            // Whichever came first, the monitor has ended: no record arrives.
            EXPECT_FALSE(rwtest::WaitUntil([&] { return !log.Records().empty(); }, 1500ms))
                << log.Trace();
        }
    }
}

}  // namespace
