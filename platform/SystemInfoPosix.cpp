/*
 * Reports the emulated machine's architecture, processor count and page size on the posix build.
 * GetNativeSystemInfo takes Architecture and ProcessorCount from the machine settings when they
 * are set and valid, and otherwise falls back to uname and sysconf. GetSystemInfo and
 * Is64BitMachine both derive from it, so every call reads the settings again.
 */
#include "platform/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cwchar>
#include <string>

#include "platform/Machine.h"
#include "platform/NoCase.h"

namespace platform {
namespace {

// Maps uname's machine name: x86_64 to AMD64, aarch64 or arm64 to ARM64, ia64 to IA64, any other
// name starting with arm to ARM, and i386 to i686 to INTEL. arm64 must be tested before the arm
// prefix. An unknown name or a failed uname gives UNKNOWN.
uint16_t HostArchitecture() {
    utsname name{};
    if (uname(&name) != 0) return PROCESSOR_ARCHITECTURE_UNKNOWN;
    const std::string strMachine = name.machine;
    if (strMachine == "x86_64") return PROCESSOR_ARCHITECTURE_AMD64;
    if (strMachine == "aarch64" || strMachine == "arm64") return PROCESSOR_ARCHITECTURE_ARM64;
    if (strMachine == "ia64") return PROCESSOR_ARCHITECTURE_IA64;
    if (strMachine.starts_with("arm")) return PROCESSOR_ARCHITECTURE_ARM;
    if (strMachine.size() == 4 && strMachine[0] == 'i' && strMachine.ends_with("86"))
        return PROCESSOR_ARCHITECTURE_INTEL;
    return PROCESSOR_ARCHITECTURE_UNKNOWN;
}

// A decimal number, or nothing when the text is not one.
bool ParseNumber(const std::wstring& strText, unsigned long& nOut) {
    if (strText.empty()) return false;
    wchar_t* pEnd = nullptr;
    nOut = std::wcstoul(strText.c_str(), &pEnd, 10);
    // The text counts as a number only when wcstoul consumed all of it and the first character is
    // a digit. This refuses leading blanks and signs that wcstoul would accept, such as " 9" or
    // "-1".
    return pEnd && *pEnd == L'\0' && strText[0] >= L'0' && strText[0] <= L'9';
}

uint16_t ArchitectureOf(const std::wstring& strSetting) {
    const std::wstring strName = FoldCase(strSetting);
    unsigned long nNumber = 0;
    if (ParseNumber(strName, nNumber))
        return nNumber <= 0xFFFF ? static_cast<uint16_t>(nNumber) : HostArchitecture();
    if (strName == L"x86" || strName == L"i386" || strName == L"intel")
        return PROCESSOR_ARCHITECTURE_INTEL;
    if (strName == L"amd64" || strName == L"x64" || strName == L"x86_64")
        return PROCESSOR_ARCHITECTURE_AMD64;
    if (strName == L"ia64") return PROCESSOR_ARCHITECTURE_IA64;
    if (strName == L"arm") return PROCESSOR_ARCHITECTURE_ARM;
    if (strName == L"arm64" || strName == L"aarch64") return PROCESSOR_ARCHITECTURE_ARM64;
    return HostArchitecture();
}

}  // namespace

_tagSystemInfo GetNativeSystemInfo() {
    _tagSystemInfo info;
    const std::wstring strArch = GetMachineSetting(L"Architecture");
    info.m_nProcessorArchitecture = strArch.empty() ? HostArchitecture() : ArchitectureOf(strArch);
    unsigned long nCount = 0;
    // A count that is missing, not a number or outside 1 to 4096 falls back to the online
    // processor count, and to 1 when sysconf gives less.
    if (ParseNumber(GetMachineSetting(L"ProcessorCount"), nCount) && nCount >= 1 &&
        nCount <= 4096) {
        info.m_nNumberOfProcessors = static_cast<uint32_t>(nCount);
    } else {
        const long nOnline = sysconf(_SC_NPROCESSORS_ONLN);
        info.m_nNumberOfProcessors = nOnline >= 1 ? static_cast<uint32_t>(nOnline) : 1;
    }
    const long nPage = sysconf(_SC_PAGESIZE);
    // A failed sysconf keeps the 4096-byte default.
    info.m_nPageSize = nPage > 0 ? static_cast<uint32_t>(nPage) : 4096;
    return info;
}

_tagSystemInfo GetSystemInfo() {
    _tagSystemInfo info = GetNativeSystemInfo();
    if (info.m_nProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
        info.m_nProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
        info.m_nProcessorArchitecture == PROCESSOR_ARCHITECTURE_ARM64) {
        // Only the 64-bit architectures read as INTEL; ARM, INTEL and UNKNOWN pass through
        // unchanged.
        info.m_nProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    }
    return info;
}

bool Is64BitMachine() {
    const uint16_t nArch = GetNativeSystemInfo().m_nProcessorArchitecture;
    return nArch == PROCESSOR_ARCHITECTURE_AMD64 || nArch == PROCESSOR_ARCHITECTURE_IA64 ||
           nArch == PROCESSOR_ARCHITECTURE_ARM64;
}

}  // namespace platform
