#include "engine/Manifest.h"

#include <cstring>
#include <vector>

#include "context/InstallPublic.h"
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

}  // namespace

bool ParseManifestSection(const std::string& path, std::string& downloadUrl, ManifestTable& table,
                          const std::wstring& section) {
    // The reader's section buffer holds the entries, each with its zero, and
    // one final zero; an entry cut at the buffer's end would be a wrong URL,
    // so only whole entries are taken.
    uint32_t nUsed = 1;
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
        }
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
