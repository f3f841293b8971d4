// The whole installation without a window: the manifest on the local
// content host, the download and merge, the framework-installer peer and
// the demo product installer as real signed programs, and the steps and
// records in the order the window relies on. The test plays the download
// window's part of the flow (which installers are needed, reuse or
// download, start of the work).
#include <gtest/gtest.h>

#include <filesystem>

#include "context/InstallPublic.h"
#include "engine/DownloadPlan.h"
#include "engine/FileName.h"
#include "engine/MsgManager.h"
#include "installers/NetFx.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "platform/Singleton.h"
#include "platform/TrustCheck.h"
#include "platform/Utf8.h"
#include "tests/engine/EngineTestEnv.h"
#include "tests/engine/EventLog.h"
#ifdef _WIN32
// Last: the system's macros must not meet the platform headers.
#include <windows.h>
#else
#include "tests/installers/InstallerFixture.h"
#endif

namespace fs = std::filesystem;
using namespace enginetest;
using namespace std::chrono_literals;

namespace {

// The root of the code-signing CA the published installers are signed by.
// Windows: the build's Authenticode CA (tools/); Linux: the installers
// suite's throwaway CA, which signs them here.
std::string SigningCaFile() {
#ifdef _WIN32
    return RW_SIGNING_CA;
#else
    return (rwtest::SharedCa() / "ca.pem").string();
#endif
}

// Where the flow leaves its marks beyond the test's own folders: the
// framework's record and the product's uninstall entry in both registry
// views, and the product's folder.
const wchar_t* const FRAMEWORK_KEY = L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";
const wchar_t* const UNINSTALL_KEY =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{CV-39B9213B-B182-41FB-B149-"
    L"CD1016372F9C}_is1";

// Whether the test may clear those marks. On Linux the machine is the test
// process's own folder. On Windows they are the machine's: only a Wine
// prefix (the build's own) is cleared, never a real machine.
bool MachineIsTheTests() {
#ifdef _WIN32
    const HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    return hNtdll && GetProcAddress(hNtdll, "wine_get_version");
#else
    return true;
#endif
}

class InstallFlow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Host().bUp) GTEST_SKIP() << "content host fixture is not running";
        if (!MachineIsTheTests()) GTEST_SKIP() << "installs into this machine: Wine only";
        UseShortLimits();
        m_name = UniqueName();
        // Trusted: the content host's CA for TLS and the signing CA for the installers.
        const std::string skin = Machine().strRoot + "/exe/skin_anima/";
        WriteFile(skin + "trust.pem", ReadFile(Host().strCa) + ReadFile(SigningCaFile()));
        WriteFile(skin + "Config.ini",
                  "[Config]\r\n"
                  "install_software_defaultdir_name=\\Corvanta Reelwright\r\n"
                  "install_software_defaultexe_name=Corvanta Reelwright.exe\r\n"
                  "install_netframe=0\r\n"
                  "insatll_software_name=CorvantaReelwrightSetup\r\n"
                  "install_netframe_name=ndp462\r\n"
                  "exe=CConfigOLInteract,Corvanta Reelwright\r\n"
                  "CorvantaReelwrightSetup.exe=CConfigOLInteract,Corvanta Reelwright\r\n"
                  "ndp462-web.exe=CCInnosetupOLInteract,.NET Framework 4.6.2\r\n"
                  "[Settings]\r\n"
                  "trust_file=trust.pem\r\n");
        CSingleton<CInstallPublic>::DestroyInstance();
        m_pContext = CSingleton<CInstallPublic>::GetInstance();
        m_pContext->LoadConfig(Machine().strExeDir);
        m_pContext->SetInstallDir(L"C:\\Program Files\\Corvanta Reelwright");
        ClearMachine();

        Publish(RW_FRAMEWORK_PEER, "ndp462-web.exe");
        Publish(RW_DEMO_SETUP, "CorvantaReelwrightSetup.exe");
        const std::string base = Host().strUrl + "/" + m_name + "/";
        const std::string manifest = "[" + platform::ToUtf8(m_pContext->GetEdition()) +
                                     "]\r\nDownLoadUrl=https://www.corvanta.invalid/manual\r\n"
                                     "FrameworkUrl=" +
                                     base +
                                     "ndp462-web.exe\r\n"
                                     "CheckUpdateDownLoadUrl=" +
                                     base + "CorvantaReelwrightSetup.exe\r\n";
        fs::create_directories(Host().strDocRoot + "/" + m_name + "/app_config/rw");
        WriteFile(Host().strDocRoot + "/" + m_name + "/app_config/rw/rw-update-checking.ini",
                  manifest);
        m_strManifestUrl = base + "app_config/rw/rw-update-checking.ini";
    }

    void TearDown() override {
        if (m_pContext) ClearMachine();
    }

    void ClearMachine() {
        for (platform::E_REG_VIEW eView : {platform::E_REG_VIEW_32, platform::E_REG_VIEW_64}) {
            platform::CRegistryKey::DeleteTree(platform::E_HKEY_LOCAL_MACHINE, FRAMEWORK_KEY,
                                               eView);
            platform::CRegistryKey::DeleteTree(platform::E_HKEY_LOCAL_MACHINE, UNINSTALL_KEY,
                                               eView);
        }
        std::error_code ec;
        fs::remove_all(InstallDir(), ec);
    }

    // A signed copy of a peer program in the document root. Windows: the
    // copy signed with Authenticode at build time.
    void Publish(const std::string& program, const std::string& name) {
        const std::string target = Host().strDocRoot + "/" + m_name + "/" + name;
        fs::create_directories(fs::path(target).parent_path());
#ifdef _WIN32
        const std::string signedCopy =
            std::string(RW_SIGNED_TOOLS_DIR) + "/" + fs::path(program).filename().string();
        fs::copy_file(signedCopy, target, fs::copy_options::overwrite_existing);
#else
        fs::copy_file(program, target, fs::copy_options::overwrite_existing);
        std::string reason;
        ASSERT_TRUE(platform::SignFile(target, (rwtest::SharedCa() / "signer.key").string(),
                                       (rwtest::SharedCa() / "signer.pem").string(), "", &reason))
            << reason;
#endif
    }

    // What the download window does with the manifest's answer.
    void OnManifest(CMsgManager& manager, CEventLog& log,
                    const std::map<std::string, unsigned>& table) {
        std::vector<std::string> tokens;
        if (!IsNetFxAtLeast(NETFX_MIN_RELEASE))
            tokens.push_back(platform::ToUtf8(m_pContext->GetNetFrameName()));
        tokens.push_back(platform::ToUtf8(m_pContext->GetInstallerName()));
        bool bAllPresent = true;
        for (const std::string& token : tokens) {
            auto it = table.begin();
            while (it != table.end() && it->first.find(token) == std::string::npos) ++it;
            ASSERT_NE(it, table.end()) << token;
            ASSERT_GT(it->second, 0u) << it->first;
            const std::wstring name = FileNameOfUrl(platform::FromUtf8(it->first));
            const std::wstring path = m_pContext->GetDownloadsDir() + name;
            if (IsDownloadReusable(path, it->second, m_pContext->GetRemoteFileTime(name))) {
                manager.CreateRunner(path);
            } else {
                bAllPresent = false;
                ASSERT_TRUE(CreateRangeJobs(it->first, name, it->second, m_jobs));
            }
        }
        if (bAllPresent) {
            log.StartMonitor(manager);
            manager.StartInstall();
            return;
        }
        for (const auto& job : m_jobs) {
            manager.AddDownloadFile(job);
            job->Start();
        }
        log.StartMonitor(manager);
    }

    // One run of the flow, from the manifest to the installation's end.
    void RunFlow(CEventLog& log) {
        CMsgManager manager;
        manager.FetchManifestAsync(
            m_strManifestUrl,
            [&](const std::map<std::string, unsigned>& table) { OnManifest(manager, log, table); });
        ASSERT_TRUE(log.WaitForEnd(90s)) << log.Trace();
        for (const auto& job : m_jobs) job->Stop();
        m_jobs.clear();
        g_nDownloadFileCount = 0;
    }

    fs::path InstallDir() const {
        return platform::ToHostPath(m_pContext->GetInstallDir()).value_or("");
    }

    std::string m_name;
    std::string m_strManifestUrl;
    CInstallPublic* m_pContext = nullptr;
    std::vector<std::shared_ptr<CDownloadFile>> m_jobs;
};

// Install records of one display name.
std::vector<double> InstallValues(CEventLog& log, const std::wstring& name) {
    std::vector<double> out;
    for (const auto& r : log.Records())
        if (r.nType == INFO_TYPE_INSTALL && r.wstrName == name) out.push_back(r.dPercent);
    return out;
}

TEST_F(InstallFlow, FromManifestToInstalledProductThenASecondRunDownloadsNothing) {
    ASSERT_FALSE(IsNetFxAtLeast(NETFX_MIN_RELEASE));
    CEventLog first;
    RunFlow(first);
    EXPECT_EQ(first.Steps(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_DONE}))
        << first.Trace();
    EXPECT_TRUE(first.Errors().empty());
    EXPECT_EQ(first.Order(), (std::vector<CEventLog::E_KIND>{CEventLog::E_RECORD, CEventLog::E_STEP,
                                                             CEventLog::E_STEP, CEventLog::E_RECORD,
                                                             CEventLog::E_STEP}))
        << first.Trace();
    // Download records end with the one final record; install records follow
    // the merge, the framework's before the product's.
    const auto records = first.Records();
    size_t nLastDownload = 0;
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].nType == INFO_TYPE_DOWNLOAD) nLastDownload = i;
    EXPECT_EQ(records[nLastDownload].dPercent, 100.0);
    EXPECT_EQ(records[nLastDownload].strTime, "00:00:00");
    const auto framework = InstallValues(first, L".NET Framework 4.6.2");
    const auto product = InstallValues(first, L"Corvanta Reelwright");
    ASSERT_FALSE(framework.empty()) << first.Trace();
    ASSERT_FALSE(product.empty()) << first.Trace();
    EXPECT_EQ(framework.back(), 100.0);
    EXPECT_EQ(product.back(), 100.0);
    size_t nFirstProduct = records.size(), nLastFramework = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].wstrName == L"Corvanta Reelwright" && nFirstProduct == records.size())
            nFirstProduct = i;
        if (records[i].wstrName == L".NET Framework 4.6.2") nLastFramework = i;
    }
    EXPECT_LT(nLastFramework, nFirstProduct) << "the framework is installed first";
    const auto merged = first.MergedFiles();
    EXPECT_EQ(merged.size(), 2u);

    EXPECT_TRUE(fs::is_regular_file(InstallDir() / "Corvanta Reelwright.exe"));
    EXPECT_TRUE(IsNetFxAtLeast(NETFX_MIN_RELEASE)) << "the peer recorded the framework";
    EXPECT_TRUE(m_pContext->FindPreviousInstallWow64() || m_pContext->FindPreviousInstallNative());
    EXPECT_FALSE(FileExists(Machine().strTemp + "/progress.txt"));
    EXPECT_FALSE(FileExists(Machine().strTemp + "/progress.txt1"));
    const std::string product_file = Machine().strDownloads + "/CorvantaReelwrightSetup.exe";
    EXPECT_EQ(Sha256OfFile(product_file),
              Sha256OfFile(Host().strDocRoot + "/" + m_name + "/CorvantaReelwrightSetup.exe"));

    // Second run: the framework is present, the product installer is reused.
    const auto tBefore = fs::last_write_time(product_file);
    fs::remove(InstallDir() / "Corvanta Reelwright.exe");
    CEventLog second;
    RunFlow(second);
    EXPECT_EQ(second.Steps(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_DONE})) << second.Trace();
    for (const auto& r : second.Records())
        EXPECT_EQ(r.nType, INFO_TYPE_INSTALL) << "nothing was downloaded";
    EXPECT_TRUE(InstallValues(second, L".NET Framework 4.6.2").empty());
    EXPECT_FALSE(InstallValues(second, L"Corvanta Reelwright").empty());
    EXPECT_EQ(fs::last_write_time(product_file), tBefore);
    EXPECT_TRUE(fs::is_regular_file(InstallDir() / "Corvanta Reelwright.exe"));
}

TEST_F(InstallFlow, AFailingProductInstallerEndsInInstallFailed) {
    WriteFile(Machine().strDownloads + "/CorvantaReelwrightSetup.exe.behaviour",
              "mode=fail\nstep_ms=10\n");
    CEventLog log;
    RunFlow(log);
    EXPECT_EQ(log.Steps(),
              (std::vector<E_MSG_STEP>{MSG_STEP_MERGE, MSG_STEP_DOWNLOAD, MSG_STEP_INSTALL_FAILED}))
        << log.Trace();
    EXPECT_FALSE(fs::exists(InstallDir() / "Corvanta Reelwright.exe"));

    // Over an earlier installation the executable is there already: a failed
    // run must still end in the failure page, not in "complete".
    fs::create_directories(InstallDir());
    WriteFile((InstallDir() / "Corvanta Reelwright.exe").string(), "earlier installation");
    CEventLog again;
    RunFlow(again);
    EXPECT_EQ(again.Steps(), (std::vector<E_MSG_STEP>{MSG_STEP_INSTALL_FAILED})) << again.Trace();
}

}  // namespace
