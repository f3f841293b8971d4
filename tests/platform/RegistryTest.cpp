// The registry stand-in's own ground (Linux): its hive files, the machine's
// architecture setting, damaged and unwritable hives. What both targets
// share is tested in RegistryKeyTest.cpp.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/Hive.h"
#include "platform/Registry.h"
#include "tests/platform/MachineFixture.h"

using namespace platform;

// Fixture helpers over CMachineFixture's machine folder, hive files and file I/O.
class RegistryTest : public CMachineFixture {
protected:
    // Replaces the whole of machine.ini. The architecture it names decides whether
    // HKEY_LOCAL_MACHINE\SOFTWARE lookups are redirected for the 32-bit view.
    void SetArchitecture(const std::string& strArch) {
        WriteFile(m_strMachine + "/machine.ini", "[Machine]\nArchitecture=" + strArch + "\n");
    }
    // The file that holds HKEY_LOCAL_MACHINE, so tests can damage it and read it back directly.
    std::string HklmFile() const { return GetHiveFile(E_HKEY_LOCAL_MACHINE); }
};

// On a 64-bit machine, the default view behaves like the 32-bit view: both move subkeys of
// SOFTWARE under WOW6432Node, while the 64-bit view leaves paths as they are.
TEST_F(RegistryTest, ThirtyTwoBitViewOnA64BitMachine) {
    SetArchitecture("amd64");
    const std::wstring strUninstall =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{App}_is1";
    // Rows cover several rules. "software" matches regardless of case and keeps its case. A path
    // already under WOW6432Node is not redirected a second time. Bare SOFTWARE itself is not
    // redirected. Leading, trailing and doubled backslashes are collapsed, and SYSTEM is never
    // redirected.
    const struct {
        E_REG_VIEW eView;
        const wchar_t* szPath;
        const wchar_t* szResolved;
    } cases[] = {
        {E_REG_VIEW_DEFAULT, L"SOFTWARE\\Microsoft\\X", L"SOFTWARE\\WOW6432Node\\Microsoft\\X"},
        {E_REG_VIEW_32, L"software\\Microsoft\\X", L"software\\WOW6432Node\\Microsoft\\X"},
        {E_REG_VIEW_64, L"SOFTWARE\\Microsoft\\X", L"SOFTWARE\\Microsoft\\X"},
        {E_REG_VIEW_DEFAULT, L"SOFTWARE\\WOW6432Node\\Microsoft\\X",
         L"SOFTWARE\\WOW6432Node\\Microsoft\\X"},
        {E_REG_VIEW_DEFAULT, L"SOFTWARE", L"SOFTWARE"},
        {E_REG_VIEW_DEFAULT, L"\\SYSTEM\\\\CurrentControlSet\\", L"SYSTEM\\CurrentControlSet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ResolveRegistryPath(E_HKEY_LOCAL_MACHINE, c.szPath, c.eView), c.szResolved);
    }
    // HKEY_CURRENT_USER is not redirected even in the 32-bit view.
    EXPECT_EQ(ResolveRegistryPath(E_HKEY_CURRENT_USER, L"SOFTWARE\\X", E_REG_VIEW_32),
              L"SOFTWARE\\X");

    // A 32-bit installer's entry is seen by the 32-bit view and by the
    // explicit WOW6432Node path, not by the native view.
    auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, strUninstall, E_REG_VIEW_32);
    ASSERT_TRUE(key && key->SetString(L"InstallLocation", L""));
    // Found because the default view is redirected just like the 32-bit one.
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strUninstall));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strUninstall, E_REG_VIEW_64));
    auto wow = CRegistryKey::Open(
        E_HKEY_LOCAL_MACHINE,
        L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{App}_is1");
    ASSERT_TRUE(wow);
    EXPECT_EQ(wow->QueryString(L"InstallLocation"), L"");  // empty, but there
    EXPECT_FALSE(wow->QueryString(L"DisplayName"));
}

// On an x86 machine, no view redirects, and WOW6432Node is an ordinary name, so the 32-bit view
// finds nothing there.
TEST_F(RegistryTest, EveryViewIsPlainOnA32BitMachine) {
    SetArchitecture("x86");
    for (E_REG_VIEW eView : {E_REG_VIEW_DEFAULT, E_REG_VIEW_32, E_REG_VIEW_64}) {
        EXPECT_EQ(ResolveRegistryPath(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\X", eView),
                  L"SOFTWARE\\Microsoft\\X");
    }
    ASSERT_TRUE(CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\X"));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\Microsoft\\X",
                                    E_REG_VIEW_32));
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\X", E_REG_VIEW_64));
}

// For each damaged hive: opening reads whatever parses and never touches the file; then a write
// rewrites the hive, keeping the readable keys and saving the old bytes beside it as .damaged. In
// "truncated in the last line", removing 5 bytes leaves "B"=sz:"t unfinished, so B is dropped and
// A survives. A missing header does not stop A being read. A garbage line is skipped, and lines
// after it still count. A malformed dword loses A.
TEST_F(RegistryTest, DamagedHivesReadAsWhatCanBeReadAndAreNotWrittenOver) {
    const std::string strGood =
        "RW-HIVE 1\n[SOFTWARE\\Good]\n\"A\"=dword:00000001\n\"B\"=sz:\"text\"\n";
    const struct {
        const char* szCase;
        std::string strBytes;
        bool bHasA;
        bool bHasB;
    } cases[] = {
        {"truncated in the last line", strGood.substr(0, strGood.size() - 5), true, false},
        {"truncated dword", "RW-HIVE 1\n[SOFTWARE\\Good]\n\"A\"=dword:000", false, false},
        {"garbage line in the middle",
         "RW-HIVE "
         "1\n[SOFTWARE\\Good]\n\"A\"=dword:00000001\n\x01\x02garbage\xff\n\"B\"=sz:\"text\"\n",
         true, true},
        {"no header", "[SOFTWARE\\Good]\n\"A\"=dword:00000001\n", true, false},
        {"binary", std::string("\x00\xff\xfe\x13[\n\"A\"=\n\x00\x00", 12), false, false},
        {"bad escapes and types",
         "RW-HIVE "
         "1\n[SOFTWARE\\Good]\n\"A\"=dword:xyz00000\n\"B\"=sz:\"\\q\"\n\"C\"=hex(3):0\n\"D\"=hex(x)"
         ":00\n",
         false, false},
        {"value before any key", "RW-HIVE 1\n\"A\"=dword:00000001\n", false, false},
        {"empty", "", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.szCase);
        WriteFile(HklmFile(), c.strBytes);
        // The write time is captured so that the check after the reads can prove nothing was
        // written.
        const auto timeBefore = std::filesystem::last_write_time(HklmFile());
        auto key = CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Good", E_REG_VIEW_64);
        EXPECT_EQ(key && key->QueryDword(L"A") == 1u, c.bHasA);
        EXPECT_EQ(key && key->QueryString(L"B") == L"text", c.bHasB);
        EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Other", E_REG_VIEW_64));
        // Reading never writes.
        EXPECT_EQ(ReadFile(HklmFile()), c.strBytes);
        EXPECT_EQ(std::filesystem::last_write_time(HklmFile()), timeBefore);

        // A write keeps what was readable and a copy of the damaged file.
        std::filesystem::remove(HklmFile() + ".damaged");
        auto created = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", E_REG_VIEW_64);
        ASSERT_TRUE(created && created->SetDword(L"N", 5));
        auto good = CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Good", E_REG_VIEW_64);
        EXPECT_EQ(good && good->QueryDword(L"A") == 1u, c.bHasA);
        EXPECT_EQ(created->QueryDword(L"N"), 5u);
        // After the write, the hive reloads as undamaged, so the rewrite is in the normal format.
        EXPECT_FALSE(CHive::Load(HklmFile()).IsDamaged());
        if (!c.strBytes.empty()) {
            EXPECT_EQ(ReadFile(HklmFile() + ".damaged"), c.strBytes);
        }
    }
}

// Names and data that are not valid Unicode are refused: a lone high surrogate as a value name,
// 0x110000 in string data, and a lone low surrogate in a key path. Nothing gets stored.
TEST_F(RegistryTest, RefusedNamesAndUnwritableHive) {
    auto key = CRegistryKey::Create(E_HKEY_CURRENT_USER, L"K");
    ASSERT_TRUE(key);
    EXPECT_FALSE(key->SetDword(std::wstring(1, static_cast<wchar_t>(0xD800)), 1));
    EXPECT_FALSE(key->SetString(L"v", std::wstring(1, static_cast<wchar_t>(0x110000))));
    EXPECT_TRUE(key->GetValueNames().empty());
    EXPECT_FALSE(CRegistryKey::Create(E_HKEY_CURRENT_USER,
                                      std::wstring(L"K\\") + static_cast<wchar_t>(0xDC00)));
    // The registry folder cannot be written: writes fail, reads still work.
    // (Permissions do not bind the superuser.)
    if (geteuid() != 0) {
        // With only read and search permission left, the folder's files can be read but not
        // created or replaced.
        std::filesystem::permissions(
            m_strMachine + "/registry",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(key->SetDword(L"v", 1));
        EXPECT_TRUE(CRegistryKey::Open(E_HKEY_CURRENT_USER, L"K"));
        // Full permission is restored so the fixture can clean up the folder afterwards.
        std::filesystem::permissions(m_strMachine + "/registry", std::filesystem::perms::owner_all);
    }
}
