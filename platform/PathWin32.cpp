// Paths on Windows are what they say: the host path of a Windows path is the
// path itself, in UTF-8, and the path shown to the user is its full form.
#include "platform/Path.h"

#include <windows.h>

#include <vector>

#include "platform/Utf8.h"

namespace platform {

std::optional<std::string> ToHostPath(std::wstring_view strPath) {
    if (strPath.empty() || strPath.find(L'\0') != std::wstring_view::npos) return std::nullopt;
    std::string strHost = ToUtf8(strPath);
    if (strHost.empty()) return std::nullopt;
    return strHost;
}

namespace {

// The absolute form of a path with "\" separators ("." and ".." resolved);
// the path as it is when the system cannot make one.
std::wstring FullPath(std::wstring strPath) {
    for (auto& c : strPath) {
        if (c == L'/') c = L'\\';
    }
    const DWORD nNeeded = GetFullPathNameW(strPath.c_str(), 0, nullptr, nullptr);
    if (nNeeded == 0) return strPath;
    std::vector<wchar_t> buffer(nNeeded + 1);
    const DWORD nLength = GetFullPathNameW(strPath.c_str(), static_cast<DWORD>(buffer.size()),
                                           buffer.data(), nullptr);
    if (nLength == 0 || nLength >= buffer.size()) return strPath;
    return std::wstring(buffer.data(), nLength);
}

}  // namespace

std::wstring ToWindowsPath(std::string_view strHostPath) {
    std::wstring strPath = FromUtf8(strHostPath);
    if (strPath.empty() || strPath.find(L'\0') != std::wstring::npos) return {};
    return FullPath(std::move(strPath));
}

std::wstring ToDisplayPath(std::wstring_view strWindowsPath) {
    if (strWindowsPath.empty() || strWindowsPath.find(L'\0') != std::wstring_view::npos)
        return std::wstring(strWindowsPath);
    // The long-path prefixes are for programs; a user knows "C:\..." and
    // "\\server\share\...".
    std::wstring strPath(strWindowsPath);
    if (strPath.starts_with(L"\\\\?\\UNC\\"))
        strPath = L"\\\\" + strPath.substr(8);
    else if (strPath.starts_with(L"\\\\?\\"))
        strPath = strPath.substr(4);
    return FullPath(std::move(strPath));
}

}  // namespace platform
