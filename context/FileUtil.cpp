#include "context/FileUtil.h"

#include <array>

#include "platform/FileOps.h"

bool CFileUtil::PathExists(const std::wstring& path) { return platform::PathExists(path); }

bool CFileUtil::IsExistingFile(const std::wstring& path) {
    platform::_tagFileInfo info;
    return !platform::StatPath(path, info) && info.bIsFile;
}

int64_t CFileUtil::GetFileWriteTime(const std::wstring& path) {
    platform::_tagFileInfo info;
    if (platform::StatPath(path, info) || !info.bIsFile) return 0;
    return info.nWriteTime;
}

bool CFileUtil::SetFileWriteTime(const std::wstring& path, int64_t time) {
    return IsExistingFile(path) && !platform::SetWriteTime(path, time);
}

bool CFileUtil::RemoveFile(const std::wstring& path) {
    return IsExistingFile(path) && !platform::RemoveFile(path);
}

bool CFileUtil::CreateFolderChain(const std::wstring& path) {
    std::wstring strPath = path;
    for (wchar_t& c : strPath)
        if (c == L'/') c = L'\\';
    if (strPath.size() <= 3) return false;

    // The path, a trailing "\" and the terminator must fit the fixed buffer;
    // a longer path is refused before anything is created.
    bool bHasSlash = strPath.back() == L'\\';
    if (strPath.size() + (bHasSlash ? 0 : 1) + 1 > FOLDER_CHAIN_BUFFER) return false;
    std::array<wchar_t, FOLDER_CHAIN_BUFFER> buffer{};
    std::copy(strPath.begin(), strPath.end(), buffer.begin());
    size_t nLength = strPath.size();
    if (!bHasSlash) buffer[nLength++] = L'\\';

    // Test every level from the top (X:, X:\A, X:\A\B) and create what is
    // missing on the way down.
    std::wstring strPrefix;
    for (size_t i = 0; i < nLength; ++i) {
        wchar_t c = buffer[i];
        if (c == L'\\' && !platform::PathExists(strPrefix) && platform::CreateFolder(strPrefix))
            return false;
        strPrefix.push_back(c);
    }
    return true;
}
