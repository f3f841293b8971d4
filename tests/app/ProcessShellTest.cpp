#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "app/Compatibility.h"
#include "app/ExceptionHandler.h"
#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/Registry.h"
#include "tests/platform/MachineFixture.h"
#ifndef _WIN32
#include "tests/platform/ChildProcess.h"
#endif

// The system's headers last: their macros would rename our declarations.
#ifdef _WIN32
#include <windows.h>
#endif

class ProcessShellTest : public CMachineFixture {};

// Linux: the handler's text dump for each kind of crash. (Windows writes a
// minidump; the platform suite's crash case runs this handler there.)
#ifndef _WIN32
TEST_F(ProcessShellTest, CrashingChildLeavesADump) {
    const struct {
        const char* szMode;
        int nSignal;
        const char* szReason;
    } cases[] = {
        {"segv", SIGSEGV, "reason: fatal signal\nsignal: 11 (SIGSEGV)"},
        {"throw", SIGABRT,
         "reason: uncaught exception std::runtime_error: boom in main\nsignal: 6 (SIGABRT)"},
        {"thread-throw", SIGABRT, "reason: uncaught exception std::logic_error: boom in a worker"},
        {"abort", SIGABRT, "reason: fatal signal\nsignal: 6 (SIGABRT)"},
    };
    const std::string strDump = m_strMachine + "/drive_c/Dropway_dmp.dmp";
    ASSERT_EQ(platform::ToHostPath(kDumpFilePath), strDump);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szMode);
        WriteFile(strDump, std::string(200000, 'o'));  // an earlier dump, to be replaced
        CChildProcess child;
        ASSERT_TRUE(child.Start({RW_APP_CRASH_HELPER, c.szMode}));
        // The segv mode names the address it will fault on.
        const std::string strAddress = c.nSignal == SIGSEGV ? child.ReadLine().value_or("?") : "";
        const auto status = child.Wait(30000);
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.nSignal) << *status;
        const std::string strText = ReadFile(strDump);
        EXPECT_NE(strText.find(c.szReason), std::string::npos) << strText.substr(0, 300);
        EXPECT_NE(strText.find("back trace:\n"), std::string::npos);
        if (!strAddress.empty()) {
            EXPECT_NE(strText.find("address: " + strAddress + "\n"), std::string::npos)
                << strAddress;
        }
        EXPECT_NE(strText.find("rw_app_crash_helper"), std::string::npos);  // trace and memory map
        EXPECT_NE(strText.find("[stack]"), std::string::npos);
        EXPECT_EQ(strText.find("ooo"), std::string::npos);
    }
    // A program that does not crash writes nothing.
    std::filesystem::remove(strDump);
    CChildProcess calm;
    ASSERT_TRUE(calm.Start({RW_APP_CRASH_HELPER, "none"}));
    const auto status = calm.Wait(30000);
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    EXPECT_FALSE(std::filesystem::exists(strDump));
}
#endif

TEST_F(ProcessShellTest, CompatibilityMarkNeedsTheExistingKey) {
    const std::wstring strKey =
        L"Software\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Compatibility "
        L"Assistant\\Persisted";
#ifdef _WIN32
    // The account's own registry: only a Wine prefix's may lose the key here.
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        GTEST_SKIP() << "changes the account's registry: runs under Wine only";
    platform::CRegistryKey::DeleteTree(platform::E_HKEY_CURRENT_USER, strKey);
#endif
    EXPECT_FALSE(MarkCompatibilityAssistant());
    // The key is never created (Linux: the hive is left untouched).
    EXPECT_FALSE(platform::CRegistryKey::Open(platform::E_HKEY_CURRENT_USER, strKey));
#ifndef _WIN32
    EXPECT_FALSE(std::filesystem::exists(platform::GetHiveFile(platform::E_HKEY_CURRENT_USER)));
#endif

    ASSERT_TRUE(platform::CRegistryKey::Create(platform::E_HKEY_CURRENT_USER, strKey));
    EXPECT_TRUE(MarkCompatibilityAssistant());
    const auto key = platform::CRegistryKey::Open(platform::E_HKEY_CURRENT_USER, strKey);
    ASSERT_TRUE(key);
    const std::wstring strExe = platform::GetExecutablePath();
    ASSERT_FALSE(strExe.empty());
    EXPECT_EQ(key->QueryDword(strExe), 1u);
    EXPECT_EQ(key->GetValueNames(), std::vector<std::wstring>{strExe});
#ifdef _WIN32
    platform::CRegistryKey::DeleteTree(platform::E_HKEY_CURRENT_USER, strKey);
#endif
}
