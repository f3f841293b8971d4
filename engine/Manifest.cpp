#include "engine/Manifest.h"

#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "context/InstallPublic.h"
#include "engine/FileName.h"
#include "engine/RemoteFile.h"
#include "platform/FileOps.h"
#include "platform/Log.h"
#include "platform/ProfileFile.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// Writes text (up to its first zero byte) to a new file of a unique name in
// the temporary folder, readable by this user only, and returns its path;
// empty on failure. A fixed name in a shared folder could be made a link to
// another file by someone else.
std::wstring WriteWorkingFile(const std::string& text) {
    std::wstring strTempDir = CSingleton<CInstallPublic>::GetInstance()->GetTempDir();
    platform::CFile file;
    std::wstring strPath;
    platform::CFileError error =
        platform::CreatePrivateTempFile(strTempDir, L"installFile-", L".ini", file, strPath);
    if (!error) error = file.WriteAt(0, text.data(), strnlen(text.data(), text.size()));
    if (!error) error = file.Close();
    if (error) {
        platform::LogF("manifest", "cannot write the working file: %s", error.Describe().c_str());
        if (!strPath.empty()) platform::RemoveFile(strPath);
        return {};
    }
    return strPath;
}

std::mutex g_mtxSha256;
std::map<std::wstring, std::string> g_mapSha256;  // file name -> hash; guarded by g_mtxSha256

bool IsSha256Text(const std::string& strText) {
    if (strText.size() != 64) return false;
    for (char c : strText)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string GetExpectedSha256(const std::wstring& fileName) {
    std::lock_guard<std::mutex> lock(g_mtxSha256);
    auto it = g_mapSha256.find(fileName);
    return it == g_mapSha256.end() ? std::string() : it->second;
}

void SetExpectedSha256(const std::wstring& fileName, const std::string& sha256) {
    std::string strLower;
    for (char c : sha256)
        strLower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(g_mtxSha256);
    if (strLower.empty())
        g_mapSha256.erase(fileName);
    else
        g_mapSha256[fileName] = strLower;
}

bool ParseManifestSection(const std::string& path, std::string& downloadUrl, ManifestTable& table,
                          const std::wstring& section) {
    // The reader's section buffer holds the entries, each with its zero, and
    // one final zero; an entry cut at the buffer's end would be a wrong URL,
    // so only whole entries are taken.
    uint32_t nUsed = 1;
    std::map<std::wstring, std::string> urls, hashes;  // by URL key
    for (const std::wstring& entry :
         platform::ReadProfileEntries(section, platform::FromUtf8(path))) {
        nUsed += static_cast<uint32_t>(entry.size()) + 1;
        if (nUsed > MANIFEST_SECTION_BUFFER) break;
        size_t nEq = entry.find(L'=');
        if (nEq == std::wstring::npos || nEq == 0) continue;
        std::wstring strKey = entry.substr(0, nEq);
        std::string strValue = platform::ToUtf8(entry.substr(nEq + 1));
        if (strKey == L"DownLoadUrl") {
            downloadUrl = strValue;
        } else if (strKey == L"FrameworkUrl" || strKey == L"CheckUpdateDownLoadUrl") {
            if (!strValue.empty()) table.emplace(strValue, 0u);
            urls[strKey] = strValue;
        } else if (strKey == L"FrameworkUrlSha256" || strKey == L"CheckUpdateDownLoadUrlSha256") {
            if (IsSha256Text(strValue)) hashes[strKey.substr(0, strKey.size() - 6)] = strValue;
        }
    }
    for (const auto& [strKey, strHash] : hashes) {
        auto it = urls.find(strKey);
        if (it == urls.end()) continue;
        std::wstring strName = platform::FromUtf8(FileNameOfUrl(std::string_view(it->second)));
        if (!strName.empty()) SetExpectedSha256(strName, strHash);
    }
    return true;
}

ManifestTable RunManifestStep(const std::string& url) {
    ManifestTable table;
    std::string strBody = FetchText(url);
    if (strBody.empty()) return table;
    std::wstring strPath = WriteWorkingFile(strBody);
    if (strPath.empty()) return table;

    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    std::string downloadUrl;
    bool bOk =
        ParseManifestSection(platform::ToUtf8(strPath), downloadUrl, table, pContext->GetEdition());
    platform::RemoveFile(strPath);
    if (bOk) {
        for (auto& [strUrl, nSize] : table) nSize = QueryRemoteFile(strUrl);
    }
    if (!downloadUrl.empty()) pContext->SetManualDownloadUrl(platform::FromUtf8(downloadUrl));
    return table;
}
