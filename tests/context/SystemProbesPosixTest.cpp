// System probes of other machines than the one the test runs on, played by
// the machine folder (Linux only): architectures from machine.ini, the
// 32-bit machine's registry views, and a profile folder without Downloads.
#include <filesystem>

#include "context/InstallPublic.h"
#include "tests/context/ContextFixture.h"
#include "tests/support/HostFile.h"
#include "tests/support/MachineState.h"

namespace {

class SystemProbesPosixTest : public CContextFixture {
protected:
    // Sets the architecture machine.ini reports ("amd64", "x86", ...).
    void SetArchitecture(const std::string& strArchitecture) {
        WriteHostFile(m_strMachine + "/machine.ini",
                      "[Machine]\nArchitecture=" + strArchitecture + "\n");
    }
};

}  // namespace

TEST_F(SystemProbesPosixTest, ArchitectureDecidesEditionAndProgramFiles) {
    struct {
        const char* pArchitecture;
        bool b64;
        const wchar_t* pEdition;
    } cases[] = {
        {"amd64", true, L"free"},
        {"ia64", true, L"free"},
        {"x86", false, L"free-x86"},
        {"arm", false, L"free-x86"},
    };
    for (const auto& c : cases) {
        SetArchitecture(c.pArchitecture);
        CInstallPublic ctx;
        EXPECT_EQ(ctx.Is64BitSystem(), c.b64) << c.pArchitecture;
        EXPECT_EQ(ctx.GetEdition(), c.pEdition) << c.pArchitecture;
        ctx.InitProgramFilesDir();
        EXPECT_EQ(ctx.GetInstallDir(), L"C:\\Program Files") << c.pArchitecture;
        EXPECT_EQ(ctx.GetDefaultInstallDir(), ctx.GetInstallDir()) << c.pArchitecture;
    }
}

TEST_F(SystemProbesPosixTest, QueryNativeSystemInfoIgnoresNull) {
    WriteHostFile(m_strMachine + "/machine.ini", "[Machine]\nArchitecture=9\nProcessorCount=3\n");
    CInstallPublic ctx;
    ctx.QueryNativeSystemInfo(nullptr);
    platform::_tagSystemInfo info;
    ctx.QueryNativeSystemInfo(&info);
    EXPECT_EQ(info.m_nProcessorArchitecture, platform::PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(ctx.GetProcessorCount(), 3u);
}

TEST_F(SystemProbesPosixTest, PreviousInstallationInBothViews) {
    // Where the entry is and what it holds, and what the 32-bit-view probe
    // (asked first) and the native probe answer. The entry is written the
    // way the product's 32-bit installer does: in the program's default
    // view, which is the 32-bit one on a 64-bit machine; bNative writes it
    // in the native view instead.
    struct {
        const char* pArchitecture;
        bool bEntry;
        bool bNative;
        bool bLocation;
        bool bWow64Found;
        bool bNativeFound;
    } cases[] = {
        {"amd64", false, false, false, false, false},
        {"amd64", true, false, true, true, false},    // 32-bit installer on 64-bit Windows
        {"amd64", true, true, true, false, true},     // native entry
        {"amd64", true, false, false, false, false},  // entry without InstallLocation
        {"x86", false, false, false, false, false},
        {"x86", true, false, true, false, true},  // only the native probe finds it
        {"x86", true, false, false, false, false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(m_strMachine + "/registry");
        SetArchitecture(c.pArchitecture);
        rwtest::CMachineState entry;
        if (c.bEntry)
            entry.Write(c.bNative ? platform::E_REG_VIEW_64 : platform::E_REG_VIEW_DEFAULT,
                        c.bLocation);
        CInstallPublic ctx;
        EXPECT_EQ(ctx.FindPreviousInstallWow64(), c.bWow64Found)
            << c.pArchitecture << " entry " << c.bEntry << " native " << c.bNative;
        EXPECT_EQ(ctx.FindPreviousInstallNative(), c.bNativeFound)
            << c.pArchitecture << " entry " << c.bEntry << " native " << c.bNative;
    }
}

TEST_F(SystemProbesPosixTest, DownloadsFolderIsCreatedInTheProfile) {
    rwtest::CEnvRestore home("HOME");
    std::string strHome = m_strRoot + "/home";
    std::filesystem::create_directories(strHome);
    rwtest::SetEnv("HOME", strHome);

    CInstallPublic ctx;
    std::wstring strDownloads = ctx.GetDownloadsDir();
    EXPECT_EQ(strDownloads.rfind(L"Z:\\", 0), 0u);
    EXPECT_EQ(strDownloads.substr(strDownloads.size() - 11), L"\\Downloads\\");
    EXPECT_TRUE(std::filesystem::is_directory(strHome + "/Downloads"));
    EXPECT_EQ(ctx.GetDownloadsDir(), strDownloads);
}
