#pragma once
// System information, as GetNativeSystemInfo and GetSystemInfo report it.
// Windows (SystemInfoWin32.cpp): those calls themselves; the program is a
// 64-bit one, so both report the machine's architecture.
// Linux (SystemInfoPosix.cpp), the emulated machine: the architecture is the
// host's, unless the machine folder's machine.ini overrides it:
//     [Machine]
//     Architecture=x86        ; or a number (0, 9, ...), amd64, x64, ia64, arm, arm64
//     ProcessorCount=2        ; optional
// so that tests can play a 32-bit machine. Read at every call; any thread.

#include <cstdint>

namespace platform {

// Where <windows.h> came first, its macros of these names (with the same
// values) stand for the constants.
#ifndef PROCESSOR_ARCHITECTURE_INTEL
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_IA64 = 6;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr uint16_t PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
#endif

struct _tagSystemInfo {
    uint16_t m_nProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
    uint32_t m_nNumberOfProcessors = 1;
    uint32_t m_nPageSize = 4096;
};

// The machine's own architecture and processor count (at least 1).
_tagSystemInfo GetNativeSystemInfo();

// As the program sees it. Linux: the emulated program is a 32-bit one, so
// on a 64-bit machine the architecture reads PROCESSOR_ARCHITECTURE_INTEL;
// the rest is native.
_tagSystemInfo GetSystemInfo();

// True when the native architecture is AMD64, IA64 or ARM64.
bool Is64BitMachine();

}  // namespace platform
