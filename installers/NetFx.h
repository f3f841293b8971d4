// The .NET Framework release test: the framework counts as present when
// the release number under HKLM\SOFTWARE\Microsoft\NET Framework
// Setup\NDP\v4\Full (the program's default registry view) is at least the
// minimum. A "Release" value that is not a REG_DWORD, a key without
// "Release" whose "Install" is not the REG_DWORD 1, or a missing key make
// the test fail. Any thread; reads the registry afresh on every call.
#pragma once

#include <cstdint>

// 394802: the first release number of .NET Framework 4.6.2.
constexpr uint32_t NETFX_MIN_RELEASE = 394802;

bool IsNetFxAtLeast(uint32_t nMinRelease);
