#include "context/FileUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <boost/filesystem.hpp>
#include <cerrno>
#include <optional>

#include "platform/Path.h"

namespace fs = boost::filesystem;

namespace {

// Host path of a Windows path; false when the path does not map.
bool HostPathOf(const std::wstring& strPath, std::string& strHost) {
    std::optional<std::string> host = platform::ToHostPath(strPath);
    if (!host) return false;
    strHost = std::move(*host);
    return true;
}

bool HostExists(const std::wstring& strPath) {
    std::string strHost;
    return HostPathOf(strPath, strHost) && ::access(strHost.c_str(), F_OK) == 0;
}

bool HostCreateFolder(const std::wstring& strPath) {
    std::string strHost;
    if (!HostPathOf(strPath, strHost)) return false;
    // Another process creating the same level meanwhile is as good as success.
    return ::mkdir(strHost.c_str(), 0777) == 0 || errno == EEXIST;
}

}  // namespace

bool CFileUtil::PathExists(const std::wstring& path) { return HostExists(path); }

bool CFileUtil::IsExistingFile(const std::wstring& path) {
    std::string strHost;
    if (!HostPathOf(path, strHost)) return false;
    boost::system::error_code ec;
    fs::file_status st = fs::status(strHost, ec);
    if (ec) return false;
    return fs::exists(st) && !fs::is_directory(st);
}

int64_t CFileUtil::GetFileWriteTime(const std::wstring& path) {
    std::string strHost;
    if (!IsExistingFile(path) || !HostPathOf(path, strHost)) return 0;
    boost::system::error_code ec;
    std::time_t t = fs::last_write_time(strHost, ec);
    return ec ? 0 : static_cast<int64_t>(t);
}

bool CFileUtil::SetFileWriteTime(const std::wstring& path, int64_t time) {
    std::string strHost;
    if (!IsExistingFile(path) || !HostPathOf(path, strHost)) return false;
    boost::system::error_code ec;
    fs::last_write_time(strHost, static_cast<std::time_t>(time), ec);
    return !ec;
}

bool CFileUtil::RemoveFile(const std::wstring& path) {
    std::string strHost;
    if (!IsExistingFile(path) || !HostPathOf(path, strHost)) return false;
    boost::system::error_code ec;
    bool bRemoved = fs::remove(strHost, ec);
    return bRemoved && !ec;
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
        if (c == L'\\' && !HostExists(strPrefix) && !HostCreateFolder(strPrefix)) return false;
        strPrefix.push_back(c);
    }
    return true;
}
