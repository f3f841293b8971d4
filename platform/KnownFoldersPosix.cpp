/*
 * Answers the special folders on a posix host by turning host paths into their Windows form with
 * ToWindowsPath. The profile comes from $HOME or the password database, the temporary folder from
 * $TMPDIR or /tmp, Program Files is fixed, and the executable is read from /proc/self/exe.
 */
#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/Path.h"

namespace platform {
namespace {

bool IsFolder(const char* szPath) {
    struct stat st {};
    // Only an absolute path to an existing folder counts, so a null, empty or relative $TMPDIR
    // falls back to /tmp.
    return szPath && *szPath == '/' && stat(szPath, &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::wstring SystemProfileFolder() {
    std::string strHome;
    if (const char* szHome = std::getenv("HOME"); szHome && *szHome == '/') {
        strHome = szHome;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/') {
        strHome = pw->pw_dir;
    } else {
        return {};
    }
    std::wstring strPath = ToWindowsPath(strHome);
    while (strPath.size() > 3 && strPath.back() == L'\\') strPath.pop_back();
    return strPath;
}

std::wstring GetTempFolder() {
    const char* szTmp = std::getenv("TMPDIR");
    std::wstring strPath = ToWindowsPath(IsFolder(szTmp) ? szTmp : "/tmp");
    if (!strPath.empty() && strPath.back() != L'\\') strPath += L'\\';
    return strPath;
}

std::wstring GetProgramFilesFolder() { return L"C:\\Program Files"; }

std::wstring GetExecutablePath() {
    std::vector<char> vecBuffer(4096);
    const ssize_t nLen = readlink("/proc/self/exe", vecBuffer.data(), vecBuffer.size() - 1);
    // readlink does not add a terminator, so the string is built from the length it returns; a
    // failure or zero length gives the empty string.
    if (nLen <= 0) return {};
    return ToWindowsPath(std::string(vecBuffer.data(), static_cast<size_t>(nLen)));
}

}  // namespace platform
