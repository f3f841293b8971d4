// System probes on a machine folder of the test's own: architecture and
// edition, Program Files, processors, the temporary and Downloads folders,
// and the previous installation's uninstall entry in both registry views.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "context/InstallPublic.h"
#include "platform/Registry.h"
#include "tests/context/ContextFixture.h"

namespace {

const wchar_t* const ENTRY_NATIVE =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";

// Saves an environment variable and puts it back at the end of the scope.
class CEnvRestore {
public:
    explicit CEnvRestore(const char* pName) : m_pName(pName) {
        if (const char* p = getenv(pName)) m_strOld = p;
    }
    ~CEnvRestore() {
        if (m_strOld) {
            setenv(m_pName, m_strOld->c_str(), 1);
        } else {
            unsetenv(m_pName);
        }
    }

private:
    const char* m_pName;
    std::optional<std::string> m_strOld;
};

class SystemProbesTest : public CContextFixture {
protected:
    // Writes the uninstall entry the way the product's 32-bit installer does:
    // in the program's default view, which is the 32-bit one on a 64-bit
    // machine. bNative writes it in the native view instead.
    void WriteEntry(bool bNative, bool bWithLocation) {
        auto key = platform::CRegistryKey::Create(
            platform::E_HKEY_LOCAL_MACHINE, ENTRY_NATIVE,
            bNative ? platform::E_REG_VIEW_64 : platform::E_REG_VIEW_DEFAULT);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(key->SetString(L"DisplayName", L"Corvanta Reelwright"));
        if (bWithLocation) {
            ASSERT_TRUE(key->SetString(L"InstallLocation", L""));
        }
    }
};

}  // namespace

TEST_F(SystemProbesTest, ArchitectureDecidesEditionAndProgramFiles) {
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

TEST_F(SystemProbesTest, QueryNativeSystemInfoIgnoresNull) {
    WriteHostFile(m_strMachine + "/machine.ini", "[Machine]\nArchitecture=9\nProcessorCount=3\n");
    CInstallPublic ctx;
    ctx.QueryNativeSystemInfo(nullptr);
    platform::_tagSystemInfo info;
    ctx.QueryNativeSystemInfo(&info);
    EXPECT_EQ(info.m_nProcessorArchitecture, platform::PROCESSOR_ARCHITECTURE_AMD64);
    EXPECT_EQ(ctx.GetProcessorCount(), 3u);
}

TEST_F(SystemProbesTest, PreviousInstallationInBothViews) {
    // Where the entry is and what it holds, and what the 32-bit-view probe
    // (asked first) and the native probe answer.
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
        if (c.bEntry) WriteEntry(c.bNative, c.bLocation);
        CInstallPublic ctx;
        EXPECT_EQ(ctx.FindPreviousInstallWow64(), c.bWow64Found)
            << c.pArchitecture << " entry " << c.bEntry << " native " << c.bNative;
        EXPECT_EQ(ctx.FindPreviousInstallNative(), c.bNativeFound)
            << c.pArchitecture << " entry " << c.bEntry << " native " << c.bNative;
    }
}

TEST_F(SystemProbesTest, DownloadsFolderIsCreatedInTheProfile) {
    CEnvRestore home("HOME");
    std::string strHome = m_strRoot + "/home";
    std::filesystem::create_directories(strHome);
    setenv("HOME", strHome.c_str(), 1);

    CInstallPublic ctx;
    std::wstring strDownloads = ctx.GetDownloadsDir();
    EXPECT_EQ(strDownloads.rfind(L"Z:\\", 0), 0u);
    EXPECT_EQ(strDownloads.substr(strDownloads.size() - 11), L"\\Downloads\\");
    EXPECT_TRUE(std::filesystem::is_directory(strHome + "/Downloads"));
    EXPECT_EQ(ctx.GetDownloadsDir(), strDownloads);
}

TEST_F(SystemProbesTest, TempFolderIsAskedOnceAndShared) {
    CEnvRestore tmp("TMPDIR");
    std::string strTemp = m_strRoot + "/tmp";
    std::filesystem::create_directories(strTemp);
    setenv("TMPDIR", strTemp.c_str(), 1);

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
    setenv("TMPDIR", "/", 1);
    EXPECT_EQ(ctx.GetTempDir(), vecSeen[0]);
    EXPECT_EQ(&ctx.GetTempDir(), &ctx.GetTempDir());
}
