// System information of SystemInfo.h from the system's own calls.
#include "platform/SystemInfo.h"

#include <windows.h>

namespace platform {
namespace {

_tagSystemInfo Convert(const SYSTEM_INFO& si) {
    _tagSystemInfo info;
    info.m_nProcessorArchitecture = si.wProcessorArchitecture;
    // A reported count of zero is raised to one, so m_nNumberOfProcessors is always at least one.
    info.m_nNumberOfProcessors = si.dwNumberOfProcessors >= 1 ? si.dwNumberOfProcessors : 1;
    info.m_nPageSize = si.dwPageSize;
    return info;
}

}  // namespace

_tagSystemInfo GetNativeSystemInfo() {
    SYSTEM_INFO si{};
    ::GetNativeSystemInfo(&si);
    return Convert(si);
}

_tagSystemInfo GetSystemInfo() {
    SYSTEM_INFO si{};
    ::GetSystemInfo(&si);
    return Convert(si);
}

bool Is64BitMachine() {
    // The native call reports the machine's real architecture; GetSystemInfo in a 32-bit process
    // under WOW64 reports the emulated x86 one.
    const uint16_t nArch = GetNativeSystemInfo().m_nProcessorArchitecture;
    return nArch == PROCESSOR_ARCHITECTURE_AMD64 || nArch == PROCESSOR_ARCHITECTURE_IA64 ||
           nArch == PROCESSOR_ARCHITECTURE_ARM64;
}

}  // namespace platform
