/*
 * Reads the framework's release number from the registry and compares it with the given minimum.
 */
#include "installers/NetFx.h"

#include "platform/Registry.h"

bool IsNetFxAtLeast(uint32_t nMinRelease) {
    const auto key = platform::CRegistryKey::Open(
        platform::E_HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Full");
    if (!key) return false;
    uint32_t nRelease = 0;
    if (const auto release = key->QueryValue(L"Release")) {
        if (release->m_nType != platform::REG_DWORD || release->m_vecData.size() != 4) return false;
        // The value's bytes are little-endian: 32 06 06 00 gives 0x60632, which is 394802.
        nRelease = static_cast<uint32_t>(release->m_vecData[0]) |
                   (static_cast<uint32_t>(release->m_vecData[1]) << 8) |
                   (static_cast<uint32_t>(release->m_vecData[2]) << 16) |
                   (static_cast<uint32_t>(release->m_vecData[3]) << 24);
    } else {
        // A 4.x framework without a release number: present, but too old.
        const auto install = key->QueryDword(L"Install");
        if (!install || *install != 1) return false;
        // Without a Release value the test passes only for a minimum of 0.
        nRelease = 0;
    }
    return nRelease >= nMinRelease;
}
