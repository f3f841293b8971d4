/*
 * Finds, creates and reads the emulated machine's host folder on a posix host. GetMachineDir
 * resolves the folder from RW_MACHINE_DIR, otherwise from XDG_DATA_HOME, then the home folder, and
 * last a per-user folder under /tmp. EnsureMachineDir and GetMachineSetting call it again on each
 * use, so they follow the environment of that moment. Settings come from machine.ini through
 * ReadProfileString.
 */
#include "platform/Machine.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/ProfileFile.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

std::string HomeDir() {
    if (const char* szHome = std::getenv("HOME"); szHome && *szHome == '/') return szHome;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir == '/')
        return pw->pw_dir;
    return {};
}

std::string StripTrailingSlashes(std::string str) {
    while (str.size() > 1 && str.back() == '/') str.pop_back();
    return str;
}

// mkdir -p with mode 0700 for the folders it creates.
bool MakeFolders(const std::string& strPath) {
    std::error_code ec;
    if (std::filesystem::is_directory(strPath, ec)) return true;
    // Each slash after the first character ends a prefix that is created in turn: for "/a/b/c" it
    // makes /a, then /a/b, then /a/b/c, passing over prefixes that already exist.
    size_t nPos = 1;
    while (nPos <= strPath.size()) {
        nPos = strPath.find('/', nPos);
        if (nPos == std::string::npos) nPos = strPath.size();
        const std::string strPrefix = strPath.substr(0, nPos);
        if (mkdir(strPrefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        ++nPos;
    }
    // EEXIST is also returned for a file of that name, so the final check confirms that a folder
    // really stands there.
    return std::filesystem::is_directory(strPath, ec);
}

}  // namespace

std::string GetMachineDir() {
    if (const char* szDir = std::getenv(kMachineDirEnv); szDir && *szDir) {
        std::filesystem::path path(szDir);
        std::error_code ec;
        // A relative value is made absolute against the current folder and then normalised, so "."
        // and ".." parts are removed.
        if (path.is_relative()) path = std::filesystem::absolute(path, ec);
        return StripTrailingSlashes(path.lexically_normal().string());
    }
    std::string strData;
    if (const char* szXdg = std::getenv("XDG_DATA_HOME"); szXdg && *szXdg == '/') {
        strData = szXdg;
    } else if (std::string strHome = HomeDir(); !strHome.empty()) {
        strData = StripTrailingSlashes(strHome) + "/.local/share";
    } else {
        // With no home known, the numeric uid in the name keeps the users' folders apart.
        strData = "/tmp/reelwright-" + std::to_string(getuid());
    }
    return StripTrailingSlashes(strData) + "/corvanta-reelwright/machine";
}

bool EnsureMachineDir() {
    const std::string strDir = GetMachineDir();
    return MakeFolders(strDir + "/drive_c");
}

std::wstring GetMachineSetting(const std::wstring& strKey) {
    const std::string strIni = GetMachineDir() + "/machine.ini";
    std::vector<wchar_t> vecBuffer(1024);
    const unsigned nLen = ReadProfileString(L"Machine", strKey, L"", vecBuffer.data(),
                                            static_cast<unsigned>(vecBuffer.size()), strIni);
    // nLen is the number of characters ReadProfileString wrote, so a missing key gives the empty
    // default.
    return std::wstring(vecBuffer.data(), nLen);
}

}  // namespace platform
