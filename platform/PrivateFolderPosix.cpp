/*
 * Maps the Windows path to a host path, works on that, and maps a new folder's path back.
 */
#include "platform/PrivateFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <vector>

#include "platform/Path.h"
#include "platform/Utf8.h"

namespace platform {

std::wstring CreatePrivateFolder(const std::wstring& strParent, const std::wstring& strPrefix) {
    const std::optional<std::string> parent = ToHostPath(strParent);
    // The empty check also guards the back() call below.
    if (!parent || parent->empty()) return {};
    std::string strTemplate = *parent;
    if (strTemplate.back() != '/') strTemplate += '/';
    // Example: parent "/tmp" and prefix "run" give "/tmp/runXXXXXX"; mkdtemp replaces the last six
    // characters in place.
    strTemplate += ToUtf8(strPrefix) + "XXXXXX";
    std::vector<char> name(strTemplate.begin(), strTemplate.end());
    name.push_back('\0');
    // mkdtemp makes the folder with mode 0700 and never reuses a name.
    if (!mkdtemp(name.data())) return {};
    return ToWindowsPath(name.data());
}

bool RemovePrivateFolder(const std::wstring& strFolder) {
    const std::optional<std::string> host = ToHostPath(strFolder);
    if (!host || host->empty()) return false;
    std::error_code ec;
    std::filesystem::remove_all(*host, ec);
    // Success needs no error and no entry left at the path, a link included.
    return !ec && !std::filesystem::exists(std::filesystem::symlink_status(*host, ec));
}

}  // namespace platform
