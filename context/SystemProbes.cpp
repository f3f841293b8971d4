// System probes of the installation context: architecture, processors, the
// temporary and Downloads folders, and the previous installation's uninstall
// entry in the registry.
#include <optional>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/KnownFolders.h"
#include "platform/Registry.h"

namespace {

// The uninstall entry the product's installer writes (application id plus
// "_is1"), in the 32-bit view and in the native view.
const wchar_t* const UNINSTALL_KEY_WOW64 =
    L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";
const wchar_t* const UNINSTALL_KEY_NATIVE =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
    L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";
const wchar_t* const INSTALL_LOCATION = L"InstallLocation";

bool IsArchitecture64(uint16_t nArchitecture) {
    return nArchitecture == platform::PROCESSOR_ARCHITECTURE_AMD64 ||
           nArchitecture == platform::PROCESSOR_ARCHITECTURE_IA64;
}

}  // namespace

void CInstallPublic::QueryNativeSystemInfo(platform::_tagSystemInfo* pInfo) {
    if (pInfo) *pInfo = platform::GetNativeSystemInfo();
}

bool CInstallPublic::Is64BitSystem() {
    platform::_tagSystemInfo info;
    QueryNativeSystemInfo(&info);
    return IsArchitecture64(info.m_nProcessorArchitecture);
}

std::wstring CInstallPublic::GetEdition() { return Is64BitSystem() ? L"free" : L"free-x86"; }

uint32_t CInstallPublic::GetProcessorCount() {
    return platform::GetSystemInfo().m_nNumberOfProcessors;
}

std::wstring& CInstallPublic::GetTempDir() {
    // Several work threads may ask first at the same time; the folder is
    // filled once, and never changes afterwards.
    std::lock_guard<std::mutex> lock(m_mtxTempDir);
    if (m_strTempDir.empty()) {
        std::wstring strTemp = platform::GetTempFolder();
        m_strTempDir = strTemp.empty() ? GetDownloadsDir() : strTemp;
    }
    return m_strTempDir;
}

std::wstring CInstallPublic::GetDownloadsDir() {
    std::wstring strProfile = platform::GetProfileFolder();
    if (strProfile.empty()) return L"c:\\";
    std::wstring strPath = strProfile + L"\\Downloads\\";
    if (!CFileUtil::PathExists(strPath)) CFileUtil::CreateFolderChain(strPath);
    return strPath;
}

bool CInstallPublic::FindPreviousInstallWow64() {
    return FindPreviousInstall(UNINSTALL_KEY_WOW64, true);
}

bool CInstallPublic::FindPreviousInstallNative() {
    return FindPreviousInstall(UNINSTALL_KEY_NATIVE, false);
}

bool CInstallPublic::FindPreviousInstall(const std::wstring& strKeyPath, bool bWow64Probe) {
    // The 32-bit-view probe asks for the 32-bit view on a 32-bit machine, where
    // the WOW6432Node path does not exist; the native probe asks for the 64-bit
    // view on a 64-bit machine. Otherwise the program's default view applies.
    platform::_tagSystemInfo info;
    QueryNativeSystemInfo(&info);
    bool b64 = IsArchitecture64(info.m_nProcessorArchitecture);
    platform::E_REG_VIEW eView = platform::E_REG_VIEW_DEFAULT;
    if (bWow64Probe && !b64) eView = platform::E_REG_VIEW_32;
    if (!bWow64Probe && b64) eView = platform::E_REG_VIEW_64;

    std::optional<platform::CRegistryKey> key =
        platform::CRegistryKey::Open(platform::E_HKEY_LOCAL_MACHINE, strKeyPath, eView);
    // The value counts whatever it holds, an empty text included.
    return key && key->QueryValue(INSTALL_LOCATION).has_value();
}
