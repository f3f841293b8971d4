// The special folders of KnownFolders.h from the shell and the system.
#include "platform/KnownFolders.h"

// clang-format off
#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

#include <vector>

namespace platform {
namespace {

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* szPath = nullptr;
    std::wstring strPath;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &szPath)) && szPath)
        strPath = szPath;
    // The path is freed whether or not the call succeeded, and CoTaskMemFree accepts the null left
    // when nothing was allocated.
    CoTaskMemFree(szPath);
    while (strPath.size() > 3 && strPath.back() == L'\\') strPath.pop_back();
    return strPath;
}

}  // namespace

std::wstring SystemProfileFolder() { return KnownFolder(FOLDERID_Profile); }

std::wstring GetTempFolder() {
    wchar_t buffer[MAX_PATH + 2] = {};
    const DWORD nLength = GetTempPathW(static_cast<DWORD>(std::size(buffer)), buffer);
    // When the buffer is too small, GetTempPathW returns the size it needs instead of writing the
    // path, so any length at or past the buffer size is treated as failure.
    if (nLength == 0 || nLength >= std::size(buffer)) return {};
    std::wstring strPath(buffer, nLength);
    // The length is at least 1 here, so back() always has a character to read.
    if (strPath.back() != L'\\') strPath += L'\\';
    return strPath;
}

std::wstring GetProgramFilesFolder() { return KnownFolder(FOLDERID_ProgramFiles); }

std::wstring GetExecutablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD nLength =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (nLength == 0) return {};
        if (nLength < buffer.size()) return std::wstring(buffer.data(), nLength);
        // The buffer grows from MAX_PATH by doubling: 260, 520, and so on up to 33280 after seven
        // doublings. A name that still fills 33280 characters is past 32768 and gives up with an
        // empty string.
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace platform
