// The registry's behaviour that both targets share, on the real registry of
// each: Linux's hives in a fresh machine folder, Windows' own registry (every
// test works below a key of its own and removes it afterwards).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "tests/support/TempMachine.h"
#ifndef _WIN32
#include "platform/Hive.h"
#endif

using namespace platform;

namespace {

// Each test works below "Software\RwTest-" plus a random number. TearDown removes that key from
// HKEY_CURRENT_USER and from both views of HKEY_LOCAL_MACHINE.
class RegistryKeyTest : public ::testing::Test {
protected:
    RegistryKeyTest() : m_strRoot(L"Software\\RwTest-" + std::to_wstring(std::random_device{}())) {}
    void TearDown() override {
        // DeleteTree on a key that never existed returns false, and that result is ignored here.
        CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, m_strRoot);
        for (E_REG_VIEW eView : {E_REG_VIEW_32, E_REG_VIEW_64})
            CRegistryKey::DeleteTree(E_HKEY_LOCAL_MACHINE, m_strRoot, eView);
    }
    // A path below the test's own key.
    std::wstring Path(const std::wstring& strBelow) const { return m_strRoot + L"\\" + strBelow; }

    // m_machine is declared first, so it is constructed before m_strRoot, and TearDown runs while
    // it still exists.
    rwtest::CTempMachine m_machine;
    const std::wstring m_strRoot;
};

TEST_F(RegistryKeyTest, NamesCompareWithoutCaseAndKeepTheirCase) {
    // Create also makes the missing keys along the path.
    auto key = CRegistryKey::Create(E_HKEY_CURRENT_USER, Path(L"Corvanta\\Reelwright"));
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->SetString(L"InstallLocation", L"C:\\Program Files\\Corvanta Reelwright"));
    ASSERT_TRUE(key->SetDword(L"Version", 7));

    // The key is opened with different case and reaches the same key, so a write through one
    // handle is seen through the other.
    auto same = CRegistryKey::Open(E_HKEY_CURRENT_USER, Path(L"corvanta\\REELWRIGHT"));
    ASSERT_TRUE(same);
    EXPECT_EQ(same->QueryString(L"installlocation"), L"C:\\Program Files\\Corvanta Reelwright");
    EXPECT_EQ(same->QueryDword(L"VERSION"), 7u);
    ASSERT_TRUE(same->SetDword(L"version", 8));
    EXPECT_EQ(key->QueryDword(L"Version"), 8u);
    // Names keep the case they were created with. They are sorted because only the set is checked.
    auto vecNames = key->GetValueNames();
    std::sort(vecNames.begin(), vecNames.end());
    EXPECT_EQ(vecNames, (std::vector<std::wstring>{L"InstallLocation", L"Version"}));

    auto root = CRegistryKey::Open(E_HKEY_CURRENT_USER, m_strRoot);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetSubKeyNames(), std::vector<std::wstring>{L"Corvanta"});
    bool bCreated = true;
    // bCreated starts as true, so a Create that left it untouched would fail the check.
    ASSERT_TRUE(CRegistryKey::Create(E_HKEY_CURRENT_USER, Path(L"CORVANTA"), E_REG_VIEW_DEFAULT,
                                     &bCreated));
    EXPECT_FALSE(bCreated);
    // Hives are separate.
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, Path(L"Corvanta")));
}

TEST_F(RegistryKeyTest, ThirtyTwoBitViewOnA64BitMachine) {
#ifdef _WIN32
    // This test program is a 64-bit one, so its machine is.
    const bool b64BitMachine = sizeof(void*) == 8;
#else
    const bool b64BitMachine = Is64BitMachine();
#endif
    if (!b64BitMachine) GTEST_SKIP() << "a 32-bit machine has one view";
    // A 32-bit installer's entry is seen by the 32-bit view and by the
    // explicit WOW6432Node path, not by the native view.
    const std::wstring strKey =
        L"SOFTWARE\\" + m_strRoot.substr(m_strRoot.find(L'\\') + 1) + L"\\Uninstall\\{App}_is1";
    auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, strKey, E_REG_VIEW_32);
    ASSERT_TRUE(key && key->SetString(L"InstallLocation", L""));
    // The default view finds the 32-bit key, but the 64-bit view does not.
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strKey));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strKey, E_REG_VIEW_64));
    auto wow = CRegistryKey::Open(
        E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\WOW6432Node\\" + strKey.substr(strKey.find(L'\\') + 1));
    ASSERT_TRUE(wow);
    // QueryString returns an optional, so an empty value that is present differs from a value that
    // is missing.
    EXPECT_EQ(wow->QueryString(L"InstallLocation"), L"");  // empty, but there
    EXPECT_FALSE(wow->QueryString(L"DisplayName"));

    // The native view keeps its own key of the same name.
    auto native = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, strKey, E_REG_VIEW_64);
    ASSERT_TRUE(native && native->SetDword(L"Native", 64));
    // The 32-bit handle does not see the value written in the native view's key of the same name.
    EXPECT_FALSE(key->QueryDword(L"Native"));
    EXPECT_TRUE(CRegistryKey::DeleteTree(E_HKEY_LOCAL_MACHINE, strKey, E_REG_VIEW_64));
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, strKey)) << "the 32-bit key stays";
}

TEST_F(RegistryKeyTest, ValuesOfEveryTypeSurvive) {
    auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, Path(L"Test"));
    ASSERT_TRUE(key);
    const std::wstring strOdd =
        L"line1\nline2 \"quoted\" back\\slash \u65e5\u672c \U0001F600 \t end";
    ASSERT_TRUE(key->SetString(L"Odd \"name\" \\ \u00e9", strOdd));
    // An empty name addresses the key's default value.
    ASSERT_TRUE(key->SetString(L"", L"default value"));
    ASSERT_TRUE(key->SetDword(L"Release", 0x8235C));
    ASSERT_TRUE(key->SetDword(L"Max", 0xFFFFFFFFu));
    const _tagRegValue binary{REG_BINARY, {0x00, 0xFF, 0x10}};
    // The bytes are UTF-16 "a", zero, "b", zero, zero: two strings and the closing zero.
    const _tagRegValue multi{REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}};
    // Type 99 is no known type and has no data; it must still round-trip.
    const _tagRegValue strange{99, {}};
    const _tagRegValue brokenText{REG_SZ,
                                  {0x41, 0x00, 0x00, 0xD8}};  // no terminator, lone surrogate
    ASSERT_TRUE(key->SetValue(L"Binary", binary));
    ASSERT_TRUE(key->SetValue(L"Multi", multi));
    ASSERT_TRUE(key->SetValue(L"Strange", strange));
    ASSERT_TRUE(key->SetValue(L"Broken", brokenText));

#ifndef _WIN32
    // After the odd values have been written, the hive file must still load without damage.
    EXPECT_FALSE(CHive::Load(GetHiveFile(E_HKEY_LOCAL_MACHINE)).IsDamaged());
#endif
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
        std::vector<uint8_t> vecData = value->m_vecData;
#ifdef _WIN32
        // Wine's registry ends a REG_SZ without a terminator with one.
        if (expected.m_nType == REG_SZ && vecData.size() == expected.m_vecData.size() + 2 &&
            vecData[vecData.size() - 1] == 0 && vecData[vecData.size() - 2] == 0) {
            // Only exactly two added zero bytes are removed, so any other difference still fails
            // the comparison.
            vecData.resize(expected.m_vecData.size());
        }
#endif
        EXPECT_EQ(vecData, expected.m_vecData);
    }
    // Text without a terminator and with a lone surrogate still reads, starting with its "A".
    EXPECT_EQ(key->QueryString(L"Broken").value_or(L"").substr(0, 1), L"A");
    // Typed reads refuse other types.
    EXPECT_FALSE(key->QueryDword(L"Binary"));
    EXPECT_FALSE(key->QueryString(L"Release"));
    EXPECT_FALSE(key->QueryValue(L"Missing"));
}

TEST_F(RegistryKeyTest, DeletingValuesAndKeys) {
    auto key = CRegistryKey::Create(E_HKEY_CURRENT_USER, Path(L"A\\B\\C"));
    ASSERT_TRUE(key && key->SetDword(L"v", 1));
    // The delete matches without case; the second delete fails because the value is gone.
    EXPECT_TRUE(key->DeleteValue(L"V"));
    EXPECT_FALSE(key->DeleteValue(L"V"));
    EXPECT_FALSE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, Path(L"A\\Missing")));
    // An empty path is refused, and the call returns false.
    EXPECT_FALSE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, L""));
    // Deleting "a\b" removes B and its subkey C, but A stays.
    EXPECT_TRUE(CRegistryKey::DeleteTree(E_HKEY_CURRENT_USER, Path(L"a\\b")));
    EXPECT_TRUE(CRegistryKey::Open(E_HKEY_CURRENT_USER, Path(L"A")));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_CURRENT_USER, Path(L"A\\B\\C")));
    // A handle to a deleted key cannot write it back to life.
    EXPECT_FALSE(key->SetDword(L"v", 2));
    EXPECT_FALSE(CRegistryKey::Open(E_HKEY_CURRENT_USER, Path(L"A\\B")));
}

TEST_F(RegistryKeyTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 60;
    // The wide name is narrowed character by character, which keeps it intact only because it is
    // ASCII.
    const std::string strKey(m_strRoot.begin(), m_strRoot.end());  // ASCII
    const std::string strRace = strKey + "\\Race";
    CProcess first;
    CProcess second;
    ASSERT_TRUE(first.Start(RW_CHILD_HELPER,
                            {"child", "reg-write", strRace, "first", std::to_string(kCount)}, ""));
    ASSERT_TRUE(second.Start(
        RW_CHILD_HELPER, {"child", "reg-write", strRace, "second", std::to_string(kCount)}, ""));
    // And threads of this process at the same time.
    std::vector<std::thread> vecThreads;
    // Each thread opens its own handle and writes values named "thread<t>_<i>".
    for (int t = 0; t < 2; ++t) {
        vecThreads.emplace_back([this, t] {
            auto key = CRegistryKey::Create(E_HKEY_LOCAL_MACHINE, Path(L"Race"));
            for (int i = 0; i < kCount; ++i) {
                // An ASSERT inside the lambda ends only that thread's lambda, not the test.
                ASSERT_TRUE(
                    key &&
                    key->SetDword(L"thread" + std::to_wstring(t) + L"_" + std::to_wstring(i), i));
            }
        });
    }
    for (auto& t : vecThreads) t.join();
    for (CProcess* pChild : {&first, &second}) {
        ASSERT_TRUE(pChild->Wait(60000));
        uint32_t nCode = 1;
        ASSERT_TRUE(pChild->GetExitCode(nCode));
        EXPECT_EQ(nCode, 0u);
    }
    auto key = CRegistryKey::Open(E_HKEY_LOCAL_MACHINE, Path(L"Race"));
    ASSERT_TRUE(key);
    // The four writers (the children "first" and "second" and the threads 0 and 1) each add kCount
    // names.
    EXPECT_EQ(key->GetValueNames().size(), 4u * kCount);
    for (int i = 0; i < kCount; ++i) {
        // Each child's value number i must hold i, so no write was lost or mixed up.
        EXPECT_EQ(key->QueryDword(L"first" + std::to_wstring(i)), static_cast<uint32_t>(i));
        EXPECT_EQ(key->QueryDword(L"second" + std::to_wstring(i)), static_cast<uint32_t>(i));
    }
}

}  // namespace
