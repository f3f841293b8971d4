// The manifest step end to end: fetch from the content host, parse the
// machine's edition, size the URLs, fill the context.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "engine/MsgManager.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"

using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// The context is the process-wide singleton, taken as it is and not recreated here, so values it
// holds can carry over from earlier tests in the same process.
class ManifestStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "content host fixture is not running";
        UseShortLimits();
        TrustTestCa(true);
        m_name = UniqueName();
        m_pContext = CSingleton<CInstallPublic>::GetInstance();
    }

    std::string Publish(const std::string& rel, const std::string& data) {
        // Builds a URL path with a leading slash, e.g. "/<name>/dl/x.exe", to append to strUrl or
        // strFaultUrl. WriteDocFile takes the path without that slash and creates the file empty,
        // then WriteFile replaces its content with data.
        std::string path = "/" + m_name + "/" + rel;
        WriteFile(WriteDocFile(path.substr(1), 0), data);
        return path;
    }

    // Runs FetchManifestAsync and waits (bounded) for its table.
    ManifestTable FetchAsync(CMsgManager& manager, const std::string& url) {
        std::mutex mtx;
        std::condition_variable cv;
        bool bDone = false;
        ManifestTable table;
        // The callback may run on another thread, so the table and the flag are set under the
        // mutex before the waiter is woken.
        manager.FetchManifestAsync(url, [&](const std::map<std::string, unsigned>& t) {
            std::lock_guard<std::mutex> lock(mtx);
            table = t;
            bDone = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(mtx);
        // On time-out the test fails here and the table that comes back is still empty.
        EXPECT_TRUE(cv.wait_for(lock, 30s, [&] { return bDone; }));
        return table;
    }

    // Files the step may have left in the temporary folder.
    static std::vector<std::string> WorkingFiles() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Machine().strTemp)) {
            std::string name = entry.path().filename().string();
            // An rfind at position 0 is a prefix test: only names that begin with "installFile"
            // are collected.
            if (name.rfind("installFile", 0) == 0) names.push_back(name);
        }
        return names;
    }

    std::string m_name;
    CInstallPublic* m_pContext = nullptr;
};

}  // namespace

TEST_F(ManifestStepTest, TableOfTheMachinesEditionWithSizesAndTimes) {
    std::string setup =
        Host().strUrl + Publish("dl/CorvantaReelwrightSetup.exe", std::string(70000, 'p'));
    // Fixes the served file's modification time so that GetRemoteFileTime can be compared with an
    // exact value below.
    ASSERT_TRUE(CFileUtil::SetFileWriteTime(
        WinPath(Host().strDocRoot + "/" + m_name + "/dl/CorvantaReelwrightSetup.exe"), 1650000000));
    std::string netfx = Host().strUrl + Publish("dl/ndp462-web.exe", std::string(1234, 'n'));
    std::string unsizedPath = Publish("dl/unsized.exe", std::string(10, 'u'));
    // The fault server answers this path's HEAD without a length, which the table must record as
    // size 0.
    ASSERT_TRUE(ScriptFault(R"({"path": ")" + unsizedPath + R"(", "head": [{"length": false}]})"));
    std::string unsized = Host().strFaultUrl + unsizedPath;

    std::string edition = platform::ToUtf8(m_pContext->GetEdition());
    // A section for another edition comes first with wrong URLs, and none of them may reach the
    // table or the context.
    std::string other = edition == "free" ? "free-x86" : "free";
    // Both keys appear twice in the edition's section and netfx is listed under each. The expected
    // table has three entries because the map keeps netfx only once: setup 70000, netfx 1234,
    // unsized 0.
    std::string manifest =
        "[" + other +
        "]\r\nDownLoadUrl=https://wrong.invalid/\r\nCheckUpdateDownLoadUrl=https://wrong.invalid/"
        "x.exe\r\n" +
        "[" + edition + "]\r\nDownLoadUrl=https://www.corvanta.invalid/manual\r\n" +
        "FrameworkUrl=" + netfx + "\r\nCheckUpdateDownLoadUrl=" + setup + "\r\n" +
        "CheckUpdateDownLoadUrl=" + netfx + "\r\nFrameworkUrl=" + unsized + "\r\n";
    std::string url = Host().strUrl + Publish("app_config/rw/rw-update-checking.ini", manifest);

    CMsgManager manager;
    ManifestTable table = FetchAsync(manager, url);
    EXPECT_EQ(table, (ManifestTable{{setup, 70000u}, {netfx, 1234u}, {unsized, 0u}}));
    EXPECT_EQ(m_pContext->GetManualDownloadUrl(), L"https://www.corvanta.invalid/manual");
    EXPECT_EQ(m_pContext->GetRemoteFileTime(std::string("CorvantaReelwrightSetup.exe")),
              1650000000);
    // The netfx file's time was not set, so it is only expected to be non-zero.
    EXPECT_NE(m_pContext->GetRemoteFileTime(std::string("ndp462-web.exe")), 0);
    EXPECT_TRUE(WorkingFiles().empty());

    // A second step on the same object, and the synchronous form.
    m_pContext->SetManualDownloadUrl(L"");
    EXPECT_EQ(FetchAsync(manager, url).size(), 3u);
    m_pContext->SetManualDownloadUrl(L"");
    manager.FetchManifest(url);
    EXPECT_EQ(m_pContext->GetManualDownloadUrl(), L"https://www.corvanta.invalid/manual");
    EXPECT_TRUE(WorkingFiles().empty());
}

TEST_F(ManifestStepTest, UnreachableHostGivesAnEmptyTableAndLeavesNothing) {
    CMsgManager manager;
    // Nobody listens on this port, so the connection fails, the table is empty and the context's
    // manual URL stays empty.
    std::string url = LoopbackUrl(ClosedPort()) + "/app_config/rw/rw-update-checking.ini";
    EXPECT_TRUE(FetchAsync(manager, url).empty());
    manager.FetchManifest(url);
    EXPECT_EQ(m_pContext->GetManualDownloadUrl(), L"");
    EXPECT_TRUE(WorkingFiles().empty());

    // An answer that is not the manifest (an error page) counts as nothing.
    EXPECT_TRUE(FetchAsync(manager, Host().strUrl + "/" + m_name + "/missing.ini").empty());
    EXPECT_EQ(m_pContext->GetManualDownloadUrl(), L"");
}

TEST_F(ManifestStepTest, AManifestFarLargerThanTheSectionBuffer) {
    std::string edition = platform::ToUtf8(m_pContext->GetEdition());
    std::string setup = Host().strUrl + Publish("dl/Setup.exe", std::string(4321, 's'));
    std::string manifest =
        "[" + edition +
        "]\nDownLoadUrl=https://www.corvanta.invalid/manual\nCheckUpdateDownLoadUrl=" + setup +
        "\n";
    // 20000 note lines of about 47 bytes each add roughly 940 KB. The FrameworkUrl after them must
    // not appear in the table, which expects only the setup entry from before the notes.
    for (int i = 0; i < 20000; ++i)
        manifest += "Note" + std::to_string(i) + "=" + std::string(40, 'n') + "\n";
    manifest += "FrameworkUrl=" + Host().strUrl + "/never-read.exe\n";
    CMsgManager manager;
    ManifestTable table = FetchAsync(manager, Host().strUrl + Publish("big.ini", manifest));
    EXPECT_EQ(table, (ManifestTable{{setup, 4321u}}));
    EXPECT_EQ(m_pContext->GetManualDownloadUrl(), L"https://www.corvanta.invalid/manual");
    EXPECT_TRUE(WorkingFiles().empty());
}
