// State of the machine that tests change: the product's uninstall entry (as
// its installer writes it) and the framework's release key, removed from both
// registry views before and after a test. On Windows this is the machine's
// real registry, and running copies of the product are the machine's too:
// every test that changes any of it holds the CTest resource lock
// "rw_machine_state" (rw_add_gtest RESOURCE_LOCK).
#pragma once

#include <gtest/gtest.h>

#include "platform/Registry.h"

namespace rwtest {

class CMachineState {
public:
    static constexpr const wchar_t* kPath =
        L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
        L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";
    static constexpr const wchar_t* kNetFxPath =
        L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full";

    CMachineState() { Remove(); }
    ~CMachineState() { Remove(); }
    CMachineState(const CMachineState&) = delete;
    CMachineState& operator=(const CMachineState&) = delete;

    // Writes the uninstall entry in the given view, with an empty InstallLocation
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
        for (platform::E_REG_VIEW eView : {platform::E_REG_VIEW_32, platform::E_REG_VIEW_64}) {
            platform::CRegistryKey::DeleteTree(platform::E_HKEY_LOCAL_MACHINE, kPath, eView);
            platform::CRegistryKey::DeleteTree(platform::E_HKEY_LOCAL_MACHINE, kNetFxPath, eView);
        }
    }
};

}  // namespace rwtest
