#include "i18n/LanguageManager.h"

#include <cerrno>
#include <iostream>
#include <memory>
#include <vector>

#include "i18n/Catalogue.h"
#include "platform/FileOps.h"
#include "platform/KnownFolders.h"
#include "platform/Path.h"
#include "platform/UserLanguage.h"
#include "platform/Utf8.h"

namespace {

// Language.ini is a short list; anything beyond this is not a language list.
constexpr uint64_t kMaxLanguageListSize = 64 * 1024;

const std::string kCrLf = "\r\n";

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

bool HasControlCharacter(const std::wstring& str) {
    for (wchar_t c : str)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// "ll", "lll", "ll_CC" or "lll_CC". Nothing else goes into a locale name or
// a catalogue path.
bool IsCatalogueCode(const std::string& strCode, std::string& strLanguage,
                     std::string& strCountry) {
    const size_t nUnderscore = strCode.find('_');
    strLanguage = strCode.substr(0, nUnderscore);
    strCountry = nUnderscore == std::string::npos ? std::string() : strCode.substr(nUnderscore + 1);
    if (strLanguage.size() < 2 || strLanguage.size() > 3) return false;
    for (char c : strLanguage) {
        if (!IsLower(c)) return false;
    }
    if (nUnderscore == std::string::npos) return true;
    return strCountry.size() == 2 && IsUpper(strCountry[0]) && IsUpper(strCountry[1]);
}

// The catalogue files tried for a code, in this order: the folder of
// language and country first, then the folder of the language.
std::vector<std::wstring> CatalogueCandidates(const std::wstring& strFolder,
                                              const std::string& strCode,
                                              const std::string& strLanguage,
                                              const std::string& strCountry) {
    std::vector<std::wstring> vecPaths;
    const std::wstring strFile = L"\\LC_MESSAGES\\" + platform::FromUtf8(strCode) + L".mo";
    if (!strCountry.empty())
        vecPaths.push_back(strFolder + L"\\" + platform::FromUtf8(strLanguage + "_" + strCountry) +
                           strFile);
    vecPaths.push_back(strFolder + L"\\" + platform::FromUtf8(strLanguage) + strFile);
    return vecPaths;
}

// The catalogue of the first candidate that exists; nullptr when none
// exists or when that one is damaged (a later candidate does not stand in
// for a damaged one).
std::shared_ptr<const CCatalogue> LoadFirstCatalogue(const std::vector<std::wstring>& vecCandidates,
                                                     const std::string& strCode) {
    for (const std::wstring& strPath : vecCandidates) {
        if (!platform::PathExists(strPath)) continue;
        std::string strReason;
        std::shared_ptr<const CCatalogue> pCatalogue = CCatalogue::FromFile(strPath, strReason);
        if (!pCatalogue)
            std::cerr << "catalogue of language " << strCode << " at " << platform::ToUtf8(strPath)
                      << ": " << strReason << "; texts stay English\n";
        return pCatalogue;
    }
    return nullptr;
}

std::wstring FolderOf(const std::wstring& strPath) {
    const size_t nSlash = strPath.find_last_of(L"\\/");
    return nSlash == std::wstring::npos ? std::wstring() : strPath.substr(0, nSlash);
}

}  // namespace

CLanguageManager::CLanguageManager() = default;

void CLanguageManager::LoadLanguageList() {
    const std::wstring strFolder = FolderOf(platform::GetExecutablePath());
    if (strFolder.empty()) return;
    LoadLanguageList(strFolder + L"\\skin_anima\\Language.ini");
}

void CLanguageManager::LoadLanguageList(const std::wstring& strIniPath) {
    std::string strText;
    const platform::CFileError error =
        platform::ReadSmallFile(strIniPath, kMaxLanguageListSize, strText);
    if (error.GetCode() == EFBIG) {
        std::cerr << "language list " << platform::ToUtf8(strIniPath) << " is larger than "
                  << kMaxLanguageListSize << " bytes; not read\n";
        return;
    }
    if (error || strText.empty()) return;
    strText.resize(strText.find('\0') == std::string::npos ? strText.size() : strText.find('\0'));
    ParseLanguageList(strText);
}

void CLanguageManager::ParseLanguageList(const std::string& strText) {
    size_t nLineEnd = strText.find(kCrLf);
    if (nLineEnd == std::string::npos) return;
    std::string_view rest(strText);
    rest.remove_prefix(nLineEnd + kCrLf.size());
    // An empty line ends the list; a last line without CR LF is not read.
    while ((nLineEnd = rest.find(kCrLf)) != std::string_view::npos && nLineEnd > 0) {
        const std::string_view line = rest.substr(0, nLineEnd);
        rest.remove_prefix(nLineEnd + kCrLf.size());
        const size_t nEquals = line.find('=');
        if (nEquals == std::string_view::npos || nEquals == 0) continue;
        const std::wstring strName = platform::FromUtf8(line.substr(0, nEquals));
        std::string_view value = line.substr(nEquals + 1);
        std::string_view extra;
        bool bHasExtra = false;
        const size_t nSecond = value.find('=');
        if (nSecond != std::string_view::npos && nSecond > 0) {
            extra = value.substr(nSecond + 1);
            value = value.substr(0, nSecond);
            bHasExtra = true;
        }
        const std::wstring strCode = platform::FromUtf8(value);
        // Text that is not UTF-8 converts to nothing: such a line names no
        // language that could be shown or looked up. Nor does one whose name
        // or code holds a control character (a lone line break among them):
        // the code travels on to catalogue paths and the installer's command
        // line.
        if (strName.empty() || (strCode.empty() && !value.empty())) continue;
        if (HasControlCharacter(strName) || HasControlCharacter(strCode)) continue;
        if (bHasExtra) {
            const std::wstring strExtra = platform::FromUtf8(extra);
            if (!strExtra.empty() || extra.empty()) m_mapLanguageExtra.emplace(strCode, strExtra);
        }
        m_mapLanguages.emplace(strName, strCode);
    }
}

const std::map<std::wstring, std::wstring>& CLanguageManager::GetLanguageList() const {
    return m_mapLanguages;
}

const std::map<std::wstring, std::wstring>& CLanguageManager::GetLanguageExtra() const {
    return m_mapLanguageExtra;
}

std::string CLanguageManager::GetUserLanguageCode() const {
    return platform::GetUserLanguageCode();
}

std::string CLanguageManager::ListedCodeFor(const std::string& strUserCode) const {
    if (strUserCode.empty()) return {};
    const std::wstring strCode = platform::FromUtf8(strUserCode);
    std::wstring strSameLanguage;
    for (const auto& [strName, strListed] : m_mapLanguages) {
        if (strListed == strCode) return strUserCode;
        if (strSameLanguage.empty() && strListed.size() > strCode.size() &&
            strListed.starts_with(strCode) && strListed[strCode.size()] == L'_')
            strSameLanguage = strListed;
    }
    return platform::ToUtf8(strSameLanguage);
}

void CLanguageManager::SetLocale(const std::string& strCode,
                                 const std::wstring& strCatalogueFolder) {
    if (strCode.empty()) return;
    std::string strLanguage;
    std::string strCountry;
    const bool bValidCode = IsCatalogueCode(strCode, strLanguage, strCountry);
    // A folder that names no place on this system (empty, not Unicode) has
    // no catalogues.
    const bool bFolderMaps = platform::ToHostPath(strCatalogueFolder).has_value();
    std::shared_ptr<const CCatalogue> pCatalogue;
    if (bValidCode && bFolderMaps)
        pCatalogue = LoadFirstCatalogue(
            CatalogueCandidates(strCatalogueFolder, strCode, strLanguage, strCountry), strCode);
    // A code that cannot name a locale still switches the language: its texts
    // are the English keys.
    if (!bValidCode) {
        strLanguage = "en";
        strCountry.clear();
    }
    std::lock_guard<std::mutex> lock(m_mtxLocale);
    m_pCatalogue = std::move(pCatalogue);
    m_strLanguage = strLanguage;
    m_strCountry = strCountry;
    m_bHasLocale = true;
}

std::wstring CLanguageManager::Translate(const std::wstring& strKey) const {
    const std::string strUtf8Key = platform::ToUtf8(strKey);
    if (strUtf8Key.empty()) return strKey;
    const std::wstring strText = platform::FromUtf8(TranslateUtf8(strUtf8Key));
    return strText.empty() ? strKey : strText;
}

std::string CLanguageManager::GetCurrentLanguage() const {
    std::lock_guard<std::mutex> lock(m_mtxLocale);
    return m_strLanguage;
}

std::string CLanguageManager::GetCurrentCountry() const {
    std::lock_guard<std::mutex> lock(m_mtxLocale);
    return m_strCountry;
}

bool CLanguageManager::HasLocale() const {
    std::lock_guard<std::mutex> lock(m_mtxLocale);
    return m_bHasLocale;
}

std::string CLanguageManager::TranslateUtf8(const std::string& strKey) const {
    if (strKey.empty()) return strKey;
    std::shared_ptr<const CCatalogue> pCatalogue;
    {
        std::lock_guard<std::mutex> lock(m_mtxLocale);
        pCatalogue = m_pCatalogue;
    }
    if (!pCatalogue) return strKey;
    const std::optional<std::string_view> text = pCatalogue->Find(strKey);
    return text ? std::string(*text) : strKey;
}
