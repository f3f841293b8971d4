// The product's uninstall entry as its installer writes it, removed from
// both registry views before and after a test. On Windows this is the
// machine's real registry: the tests that use it hold the CTest resource
// lock "rw_uninstall_entry".
#pragma once

#include <gtest/gtest.h>

#include "platform/Registry.h"

namespace rwtest {

class CUninstallEntry {
public:
    static constexpr const wchar_t* kPath =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";

    CUninstallEntry() { Remove(); }
    ~CUninstallEntry() { Remove(); }
    CUninstallEntry(const CUninstallEntry&) = delete;
    CUninstallEntry& operator=(const CUninstallEntry&) = delete;

    // Writes the entry in the given view, with an empty InstallLocation
    // when bWithLocation.
    void Write(platform::E_REG_VIEW eView, bool bWithLocation) {
        auto key = platform::CRegistryKey::Create(platform::E_HKEY_LOCAL_MACHINE, kPath, eView);
        ASSERT_TRUE(key.has_value());
        ASSERT_TRUE(key->SetString(L"DisplayName", L"Corvanta Reelwright"));
        if (bWithLocation) {
            ASSERT_TRUE(key->SetString(L"InstallLocation", L""));
        }
    }

private:
    static void Remove() {
        for (platform::E_REG_VIEW eView : {platform::E_REG_VIEW_32, platform::E_REG_VIEW_64})
            platform::CRegistryKey::DeleteTree(platform::E_HKEY_LOCAL_MACHINE, kPath, eView);
    }
};

}  // namespace rwtest
