#include "engine/Manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "context/InstallPublic.h"
#include "engine/RemoteFile.h"
#include "platform/Path.h"
#include "platform/ProfileFile.h"
#include "platform/Singleton.h"
#include "platform/Utf8.h"

namespace {

// Writes text (up to its first zero byte) to a new file of a unique name in
// the temporary folder, readable by this user only, and returns its host
// path; empty on failure. A fixed name in a shared folder could be made a
// link to another file by someone else.
std::string WriteWorkingFile(const std::string& text) {
    std::wstring strTempDir = CSingleton<CInstallPublic>::GetInstance()->GetTempDir();
    std::optional<std::string> dir = platform::ToHostPath(strTempDir);
    if (!dir) return {};
    std::string strPath = *dir;
    if (!strPath.empty() && strPath.back() != '/') strPath += '/';
    strPath += "installFile-XXXXXX.ini";
    std::vector<char> name(strPath.begin(), strPath.end());
    name.push_back('\0');
    int nFd = ::mkstemps(name.data(), 4);
    if (nFd < 0) {
        std::fprintf(stderr, "manifest: cannot create the working file in %s: %s\n", dir->c_str(),
                     std::strerror(errno));
        return {};
    }
    strPath.assign(name.data());
    size_t nLength = strnlen(text.data(), text.size());
    const char* pData = text.data();
    bool bOk = true;
    while (nLength > 0) {
        ssize_t n = ::write(nFd, pData, nLength);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            bOk = false;
            break;
        }
        pData += n;
        nLength -= static_cast<size_t>(n);
    }
    ::close(nFd);
    if (!bOk) {
        ::unlink(strPath.c_str());
        return {};
    }
    return strPath;
}

}  // namespace

bool ParseManifestSection(const std::string& path, std::string& downloadUrl, ManifestTable& table,
                          const std::wstring& section) {
    std::optional<std::string> host = platform::ToHostPath(platform::FromUtf8(path));
    if (!host) return true;
    // The reader's section buffer holds the entries, each with its zero, and
    // one final zero; an entry cut at the buffer's end would be a wrong URL,
    // so only whole entries are taken.
    uint32_t nUsed = 1;
    for (const std::wstring& entry : platform::ReadProfileEntries(section, *host)) {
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
    std::string strHostPath = WriteWorkingFile(strBody);
    if (strHostPath.empty()) return table;

    CInstallPublic* pContext = CSingleton<CInstallPublic>::GetInstance();
    std::string downloadUrl;
    bool bOk = ParseManifestSection(platform::ToUtf8(platform::ToWindowsPath(strHostPath)),
                                    downloadUrl, table, pContext->GetEdition());
    ::unlink(strHostPath.c_str());
    if (bOk) {
        for (auto& [strUrl, nSize] : table) nSize = QueryRemoteFile(strUrl);
    }
    if (!downloadUrl.empty()) pContext->SetManualDownloadUrl(platform::FromUtf8(downloadUrl));
    return table;
}
