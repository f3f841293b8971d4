#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/Hive.h"
#include "platform/Registry.h"
#include "tests/platform/ChildProcess.h"
#include "tests/platform/MachineFixture.h"

using namespace platform;

class RegistryTest : public CMachineFixture {
protected:
    void SetArchitecture(const std::string& strArch) {
        WriteFile(m_strMachine + "/machine.ini", "[Machine]\nArchitecture=" + strArch + "\n");
    }
    std::string HklmFile() const { return GetHiveFile(E_HKEY_LOCAL_MACHINE); }
};

TEST_F(RegistryTest, NamesCompareWithoutCaseAndKeepTheirCase) {
    auto key = CRegistryKey::Create(E_HKEY_CURRENT_USER, L"Software\\Corvanta\\Reelwright");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetString(L"InstallLocation", L"C:\\Program Files\\Corvanta Reelwright"));
    ASSERT_TRUE(key->SetDword(L"Version", 7));

    auto same = CRegistryKey::Open(E_HKEY_CURRENT_USER, L"SOFTWARE\\corvanta\\REELWRIGHT");
    ASSERT_TRUE(same);
    EXPECT_EQ(same->QueryString(L"installlocation"), L"C:\\Program Files\\Corvanta Reelwright");
    EXPECT_EQ(same->QueryDword(L"VERSION"), 7u);
    ASSERT_TRUE(same->SetDword(L"version", 8));
    EXPECT_EQ(key->QueryDword(L"Version"), 8u);
    auto vecNames = key->GetValueNames();
    std::sort(vecNames.begin(), vecNames.end());
    EXPECT_EQ(vecNames, (std::vector<std::wstring>{L"InstallLocation", L"Version"}));

    auto root = CRegistryKey::Open(E_HKEY_CURRENT_USER, L"software");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetSubKeyNames(), std::vector<std::wstring>{L"Corvanta"});
    bool bCreated = true;
    ASSERT_TRUE(CRegistryKey::Create(E_HKEY_CURRENT_USER, L"software\\CORVANTA", E_REG_VIEW_DEFAULT,
                                     &bCreated));
    EXPECT_FALSE(bCreated);
    // Hives are separate.
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"Software\\Corvanta"));
}

TEST_F(RegistryTest, ThirtyTwoBitViewOnA64BitMachine) {
    SetArchitecture("amd64");
    const std::wstring strUninstall =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{App}_is1";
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
    EXPECT_EQ(ResolveRegistryPath(E_HKEY_CURRENT_USER, L"SOFTWARE\\X", E_REG_VIEW_32),
              L"SOFTWARE\\X");

    // A 32-bit installer's entry is seen by the 32-bit view and by the
    // explicit WOW6432Node path, not by the native view.
    auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, strUninstall, E_REG_VIEW_32);
    ASSERT_TRUE(key && key->SetString(L"InstallLocation", L""));
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strUninstall));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strUninstall, E_REG_VIEW_64));
    auto wow = CRegistryKey::Open(
        E_HKEY_LOCAL_MACHINE,
        L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{App}_is1");
    ASSERT_TRUE(wow);
    EXPECT_EQ(wow->QueryString(L"InstallLocation"), L"");  // empty, but there
    EXPECT_FALSE(wow->QueryString(L"DisplayName"));
}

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

TEST_F(RegistryTest, ValuesOfEveryTypeSurviveTheFile) {
    auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, L"SYSTEM\\Test");
    ASSERT_TRUE(key);
    const std::wstring strOdd =
        L"line1\nline2 \"quoted\" back\\slash \u65e5\u672c \U0001F600 \t end";
    ASSERT_TRUE(key->SetString(L"Odd \"name\" \\ \u00e9", strOdd));
    ASSERT_TRUE(key->SetString(L"", L"default value"));
    ASSERT_TRUE(key->SetDword(L"Release", 0x8235C));
    ASSERT_TRUE(key->SetDword(L"Max", 0xFFFFFFFFu));
    const _tagRegValue binary{REG_BINARY, {0x00, 0xFF, 0x10}};
    const _tagRegValue multi{REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}};
    const _tagRegValue strange{99, {}};
    const _tagRegValue brokenText{REG_SZ,
                                  {0x41, 0x00, 0x00, 0xD8}};  // no terminator, lone surrogate
    ASSERT_TRUE(key->SetValue(L"Binary", binary));
    ASSERT_TRUE(key->SetValue(L"Multi", multi));
    ASSERT_TRUE(key->SetValue(L"Strange", strange));
    ASSERT_TRUE(key->SetValue(L"Broken", brokenText));

    const CHive hive = CHive::Load(HklmFile());
    EXPECT_FALSE(hive.IsDamaged());
    EXPECT_EQ(key->QueryString(L"odd \"NAME\" \\ \u00c9"), strOdd);
    EXPECT_EQ(key->QueryString(L""), L"default value");
    EXPECT_EQ(key->QueryDword(L"release"), 0x8235Cu);
    EXPECT_EQ(key->QueryDword(L"Max"), 0xFFFFFFFFu);
    for (const auto& [szName, expected] :
         {std::pair{L"Binary", binary}, std::pair{L"Multi", multi}, std::pair{L"Strange", strange},
          std::pair{L"Broken", brokenText}}) {
        const auto value = key->QueryValue(szName);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->m_nType, expected.m_nType);
        EXPECT_EQ(value->m_vecData, expected.m_vecData);
    }
    // Typed reads refuse other types.
    EXPECT_FALSE(key->QueryDword(L"Binary"));
    EXPECT_FALSE(key->QueryString(L"Release"));
    EXPECT_FALSE(key->QueryValue(L"Missing"));
}

TEST_F(RegistryTest, DeletingValuesAndKeys) {
    auto key = CRegistryKey::Create(E_HKEY_CURRENT_USER, L"A\\B\\C");
    ASSERT_TRUE(key && key->SetDword(L"v", 1));
    EXPECT_TRUE(key->DeleteValue(L"V"));
    EXPECT_FALSE(key->DeleteValue(L"V"));
    EXPECT_FALSE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, L"A\\Missing"));
    EXPECT_FALSE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, L""));
    EXPECT_TRUE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, L"a\\b"));
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_CURRENT_USER, L"A"));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_CURRENT_USER, L"A\\B\\C"));
    // A handle to a deleted key cannot write it back to life.
    EXPECT_FALSE(key->SetDword(L"v", 2));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_CURRENT_USER, L"A\\B"));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 60;
    CChildProcess first;
    CChildProcess second;
    ASSERT_TRUE(first.Start(
        {RW_PLATFORM_HELPER, "reg-write", "SOFTWARE\\Race", "first", std::to_string(kCount)}));
    ASSERT_TRUE(second.Start(
        {RW_PLATFORM_HELPER, "reg-write", "SOFTWARE\\Race", "second", std::to_string(kCount)}));
    // And threads of this process at the same time.
    std::vector<std::thread> vecThreads;
    for (int t = 0; t < 2; ++t) {
        vecThreads.emplace_back([t] {
            auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Race");
            for (int i = 0; i < kCount; ++i) {
                ASSERT_TRUE(
                    key &&
                    key->SetDword(L"thread" + std::to_wstring(t) + L"_" + std::to_wstring(i), i));
            }
        });
    }
    for (auto& t : vecThreads) t.join();
    EXPECT_EQ(first.ReadLine(60000), "ok");
    EXPECT_EQ(second.ReadLine(60000), "ok");
    for (auto* pChild : {&first, &second}) {
        const auto status = pChild->Wait(60000);
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }
    auto key = CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Race");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->GetValueNames().size(), 4u * kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(key->QueryDword(L"first" + std::to_wstring(i)), static_cast<uint32_t>(i));
        EXPECT_EQ(key->QueryDword(L"second" + std::to_wstring(i)), static_cast<uint32_t>(i));
    }
}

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
        EXPECT_FALSE(CHive::Load(HklmFile()).IsDamaged());
        if (!c.strBytes.empty()) {
            EXPECT_EQ(ReadFile(HklmFile() + ".damaged"), c.strBytes);
        }
    }
}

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
        std::filesystem::permissions(
            m_strMachine + "/registry",
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        EXPECT_FALSE(key->SetDword(L"v", 1));
        EXPECT_TRUE(CRegistryKey::Open(E_HKEY_CURRENT_USER, L"K"));
        std::filesystem::permissions(m_strMachine + "/registry", std::filesystem::perms::owner_all);
    }
}
