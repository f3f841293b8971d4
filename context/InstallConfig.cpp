// Configuration load of the installation context: the [Config] section of
// skin_anima\Config.ini with the product's names, addresses and runner
// entries, the [Settings] section with our deployment's addresses, and
// the installation folder derived from Program Files.
#include <array>
#include <cwchar>
#include <map>

#include "context/FileUtil.h"
#include "context/InstallPublic.h"
#include "platform/KnownFolders.h"
#include "platform/ProfileFile.h"
#include "platform/Utf8.h"

namespace {

// Size of the buffer the [Config] section is read into, in wide characters.
// Only whole entries are read: the entry that does not fit and the entries
// beyond are lost, so no address or name is ever taken cut.
constexpr size_t CONFIG_BUFFER = 1024;
// Buffer of the [Settings] section: room for a few long addresses.
constexpr size_t SETTINGS_BUFFER = 8192;

}  // namespace

void CInstallPublic::ApplyConfigSection(const wchar_t* pSection, size_t nCount) {
    // Fields assigned by the recognised keys; a later entry overwrites an
    // earlier one. Keys compare exactly, so "License_Link_Http" is not one.
    struct SKeyField {
        const wchar_t* pKey;
        std::wstring CInstallPublic::*pField;
        bool bQueryPart;
    };
    static const SKeyField s_keys[] = {
        {L"install_software_defaultdir_name", &CInstallPublic::m_strDefaultDirName, false},
        {L"install_software_defaultexe_name", &CInstallPublic::m_strDefaultExeName, false},
        {L"license_link_http", &CInstallPublic::m_strLicenseUrl, false},
        {L"privacy_link_http", &CInstallPublic::m_strPrivacyUrl, false},
        {L"install_netframe", &CInstallPublic::m_strInstallNetFrame, false},
        {L"insatll_software_name", &CInstallPublic::m_strInstallerName, false},
        {L"install_netframe_name", &CInstallPublic::m_strNetFrameName, false},
        {L"&cv_lang", &CInstallPublic::m_strLangQuery, true},
        {L"&cv_edition", &CInstallPublic::m_strEditionQuery, true},
        {L"&cv_ver", &CInstallPublic::m_strVersionQuery, true},
    };

    size_t nPos = 0;
    while (nPos < nCount && pSection[nPos] != L'\0') {
        // One entry runs to its zero, or to the end of what the reader filled.
        size_t nEnd = nPos;
        while (nEnd < nCount && pSection[nEnd] != L'\0') ++nEnd;
        std::wstring_view entry(pSection + nPos, nEnd - nPos);
        nPos = nEnd + 1;

        size_t nEq = entry.find(L'=');
        if (nEq == std::wstring_view::npos || nEq == 0) continue;
        std::wstring strKey(entry.substr(0, nEq));
        std::wstring strValue(entry.substr(nEq + 1));

        bool bRecognised = false;
        for (const SKeyField& k : s_keys) {
            if (strKey != k.pKey) continue;
            this->*k.pField = k.bQueryPart ? strKey + L"=" + strValue : strValue;
            bRecognised = true;
            break;
        }
        // Runner entries: the first entry of a name stays.
        if (!bRecognised) m_mapConfigExtra.emplace(std::move(strKey), std::move(strValue));
    }
}

bool CInstallPublic::LoadConfig(std::wstring strExeFolder) {
    m_strConfigPath = strExeFolder + L"skin_anima\\Config.ini";

    std::array<wchar_t, CONFIG_BUFFER> buffer{};
    uint32_t nRead = platform::ReadProfileSectionWhole(
        L"Config", buffer.data(), static_cast<uint32_t>(buffer.size()), m_strConfigPath);
    if (nRead >= 1) ApplyConfigSection(buffer.data(), buffer.size());

    ApplySettings(m_strConfigPath);
    InitProgramFilesDir();
    return true;
}

void CInstallPublic::ApplySettings(const std::wstring& strConfigPath) {
    // One read of the section (the file may be large), then the first value
    // of each key, as a single-key read would give it.
    std::array<wchar_t, SETTINGS_BUFFER> buffer{};
    platform::ReadProfileSectionWhole(L"Settings", buffer.data(),
                                      static_cast<uint32_t>(buffer.size()), strConfigPath);
    std::map<std::wstring, std::wstring> mapSettings;
    for (size_t nPos = 0; nPos < buffer.size() && buffer[nPos] != L'\0';) {
        std::wstring strEntry(buffer.data() + nPos,
                              wcsnlen(buffer.data() + nPos, buffer.size() - nPos));
        nPos += strEntry.size() + 1;
        size_t nEq = strEntry.find(L'=');
        if (nEq == std::wstring::npos || nEq == 0) continue;
        std::wstring strValue = strEntry.substr(nEq + 1);
        if (strValue.size() >= 2 && strValue.front() == L'"' && strValue.back() == L'"')
            strValue = strValue.substr(1, strValue.size() - 2);
        mapSettings.emplace(strEntry.substr(0, nEq), strValue);
    }
    auto read = [&](const wchar_t* pKey) {
        auto it = mapSettings.find(pKey);
        return it == mapSettings.end() ? std::wstring() : it->second;
    };

    m_strManifestUrl = platform::ToUtf8(read(L"manifest_url"));
    m_strPrivacyHostJa = read(L"privacy_host_ja");
    m_strPrivacyHostDe = read(L"privacy_host_de");
    m_strPrivacyHostMain = read(L"privacy_host");

    // The trust file is named relative to the skin folder. A file that is not
    // there is no reason to give up TLS: the system's store still applies.
    std::wstring strTrust = read(L"trust_file");
    if (!strTrust.empty()) {
        size_t nSlash = strConfigPath.find_last_of(L'\\');
        std::wstring strPath = strConfigPath.substr(0, nSlash + 1) + strTrust;
        if (CFileUtil::IsExistingFile(strPath)) m_strTrustFile = strPath;
    }
}

void CInstallPublic::InitProgramFilesDir() {
    std::wstring strProgramFiles = platform::GetProgramFilesFolder();
    if (!strProgramFiles.empty()) m_strInstallDir = strProgramFiles;
    // A 32-bit process on 64-bit Windows is told the folder for 32-bit programs;
    // the product is 64-bit there and belongs in the native folder.
    if (Is64BitSystem()) m_strInstallDir = L"C:\\Program Files";
    m_strDefaultInstallDir = m_strInstallDir;
}
