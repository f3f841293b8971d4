// Private folders of PrivateFolder.h on Windows: an access list that names
// only this user, a fresh random name.
#include "platform/PrivateFolder.h"

#include <windows.h>

#include <filesystem>

#include "platform/OwnerOnlyWin32.h"
#include "platform/Path.h"

namespace platform {

std::wstring CreatePrivateFolder(const std::wstring& strParent, const std::wstring& strPrefix) {
    if (!ToHostPath(strParent)) return {};
    std::wstring strBase = strParent;
    if (strBase.back() != L'\\' && strBase.back() != L'/') strBase += L'\\';
    COwnerOnly owner;
    if (!owner.Get()) return {};
    SECURITY_ATTRIBUTES sa = owner.Attributes();
    // A new name until one is free; never an existing folder.
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::wstring strFolder = strBase + strPrefix + RandomName();
        if (CreateDirectoryW(strFolder.c_str(), &sa)) return strFolder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

bool RemovePrivateFolder(const std::wstring& strFolder) {
    if (!ToHostPath(strFolder)) return false;
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(strFolder), ec);
    return !ec && !std::filesystem::exists(std::filesystem::symlink_status(strFolder, ec));
}

}  // namespace platform
