// System probes on the machine the test runs on (on Linux a machine folder
// of the test's own): architecture and edition, Program Files, processors,
// the temporary and Downloads folders, and the previous installation's
// uninstall entry in both registry views. SystemProbesPosixTest.cpp holds
// the cases of other machines, which only the machine folder can play.
#include <filesystem>
#include <thread>
#include <vector>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"
#include "tests/context/ContextFixture.h"
#include "tests/support/HostFile.h"
#include "tests/support/MachineState.h"

namespace {

class SystemProbesTest : public CContextFixture {};

}  // namespace

// Both the build machine and the Wine prefix are 64-bit.
TEST_F(SystemProbesTest, ThisMachineIsA64BitOne) {
    CInstallPublic ctx;
    EXPECT_TRUE(ctx.Is64BitSystem());
    EXPECT_EQ(ctx.GetEdition(), L"free");
    ctx.InitProgramFilesDir();
    EXPECT_EQ(ctx.GetInstallDir(), L"C:\\Program Files");
    EXPECT_EQ(ctx.GetDefaultInstallDir(), ctx.GetInstallDir());

    ctx.QueryNativeSystemInfo(nullptr);
    platform::_tagSystemInfo info;
    ctx.QueryNativeSystemInfo(&info);
    EXPECT_EQ(info.m_nProcessorArchitecture, platform::PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_GE(ctx.GetProcessorCount(), 1u);
    EXPECT_EQ(ctx.GetProcessorCount(), platform::GetSystemInfo().m_nNumberOfProcessors);
}

TEST_F(SystemProbesTest, PreviousInstallationInBothViewsOfThisMachine) {
    // Where the entry is and what it holds, and what the 32-bit-view probe
    // (asked first) and the native probe answer on a 64-bit machine.
    struct {
        bool bEntry;
        bool bNative;
        bool bLocation;
        bool bWow64Found;
        bool bNativeFound;
    } cases[] = {
        {false, false, false, false, false},
        {true, false, true, true, false},    // 32-bit installer on 64-bit Windows
        {true, true, true, false, true},     // native entry
        {true, false, false, false, false},  // entry without InstallLocation
    };
    for (const auto& c : cases) {
        rwtest::CMachineState entry;
        if (c.bEntry)
            entry.Write(c.bNative ? platform::E_REG_VIEW_64 : platform::E_REG_VIEW_32, c.bLocation);
        CInstallPublic ctx;
        EXPECT_EQ(ctx.FindPreviousInstallWow64(), c.bWow64Found)
            << "entry " << c.bEntry << " native " << c.bNative;
        EXPECT_EQ(ctx.FindPreviousInstallNative(), c.bNativeFound)
            << "entry " << c.bEntry << " native " << c.bNative;
    }
}

TEST_F(SystemProbesTest, DownloadsFolderIsTheProfilesAndExists) {
    const std::wstring strProfile = platform::GetProfileFolder();
    ASSERT_FALSE(strProfile.empty());
    CInstallPublic ctx;
    const std::wstring strDownloads = ctx.GetDownloadsDir();
    EXPECT_EQ(strDownloads, strProfile + L"\\Downloads\\");
    EXPECT_TRUE(CFileUtil::PathExists(strDownloads));
    EXPECT_EQ(ctx.GetDownloadsDir(), strDownloads);
}

TEST_F(SystemProbesTest, TempFolderIsAskedOnceAndShared) {
    rwtest::CEnvRestore tmp(rwtest::kTempVariable);
    std::string strTemp = m_strRoot + "/tmp";
    std::filesystem::create_directories(rwtest::HostFsPath(strTemp));
    rwtest::SetEnv(rwtest::kTempVariable, strTemp);

    CInstallPublic ctx;
    // First uses from several threads at once all get the same folder.
    std::vector<std::wstring> vecSeen(4);
    std::vector<std::thread> vecThreads;
    for (size_t i = 0; i < vecSeen.size(); ++i)
        vecThreads.emplace_back([&, i] { vecSeen[i] = ctx.GetTempDir(); });
    for (std::thread& t : vecThreads) t.join();
    for (const std::wstring& s : vecSeen) EXPECT_EQ(s, vecSeen[0]);
    EXPECT_EQ(vecSeen[0].back(), L'\\');
    EXPECT_NE(vecSeen[0].find(L"\\tmp\\"), std::wstring::npos);

    // Later calls return the remembered folder without asking again.
    rwtest::SetEnv(rwtest::kTempVariable, m_strRoot);
    EXPECT_EQ(ctx.GetTempDir(), vecSeen[0]);
    EXPECT_EQ(&ctx.GetTempDir(), &ctx.GetTempDir());
}
