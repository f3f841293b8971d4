/*
 * Starts a program named by a Windows path, and opens web addresses through a shell, on the posix
 * build. StartShellProgram maps the program and the folder through ToHostPath and checks that the
 * program is a regular file. It adds the owner's execute bit when that is missing, then starts the
 * program with argv[0] set to the host path and the machine folder passed under kMachineDirEnv.
 * OpenWebAddress checks the scheme, then has /bin/sh launch the browser in the background and
 * waits briefly for that shell.
 */
#include "platform/Shell.h"

#include <sys/stat.h>

#include <cstring>
#include <cwctype>
#include <vector>

#include "platform/Machine.h"
#include "platform/Path.h"
#include "platform/ShellStart.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

bool Fail(std::string* pstrReason, const std::string& strWhy) {
    if (pstrReason != nullptr) *pstrReason = strWhy;
    return false;
}

// Maps a Windows folder for the child; empty stays empty.
bool MapFolder(const std::wstring& strDir, std::string& strHost) {
    strHost.clear();
    if (strDir.empty()) return true;
    auto host = ToHostPath(strDir);
    if (!host) return false;
    strHost = *host;
    return true;
}

}  // namespace

bool StartShellProgram(const std::wstring& strProgram, const std::vector<std::string>& vecArgs,
                       const std::wstring& strDir, CProcess& process, std::string* pstrReason) {
    const std::string strName = ToUtf8(strProgram);
    auto host = ToHostPath(strProgram);
    if (!host) return Fail(pstrReason, "program path does not map: " + strName);
    struct stat st;
    if (stat(host->c_str(), &st) != 0) return Fail(pstrReason, "program not found: " + strName);
    if (!S_ISREG(st.st_mode)) return Fail(pstrReason, "program is not a file: " + strName);
    // Only the permission bits (07777) of the current mode are kept and S_IXUSR is added, so 0644
    // becomes 0744. A file already executable by its owner is left unchanged.
    if ((st.st_mode & S_IXUSR) == 0 && chmod(host->c_str(), (st.st_mode & 07777) | S_IXUSR) != 0) {
        return Fail(pstrReason, "cannot make " + strName + " executable: " + std::strerror(errno));
    }
    std::string strHostDir;
    if (!MapFolder(strDir, strHostDir))
        return Fail(pstrReason, "folder does not map: " + ToUtf8(strDir));
    std::vector<std::string> argv{*host};
    argv.insert(argv.end(), vecArgs.begin(), vecArgs.end());
    int nError = 0;
    // On failure nError holds the errno-style code that strerror turns into the reason.
    if (!process.Start(*host, argv, strHostDir, {{kMachineDirEnv, GetMachineDir()}}, &nError)) {
        return Fail(pstrReason, "cannot start " + strName + ": " + std::strerror(nError));
    }
    return true;
}

bool OpenWebAddress(const std::wstring& strUrl) {
    auto startsWith = [&](const wchar_t* prefix) {
        const size_t n = std::wcslen(prefix);
        // The <= refuses an address that is only the prefix, with nothing after it.
        if (strUrl.size() <= n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (std::towlower(static_cast<wint_t>(strUrl[i])) != static_cast<wint_t>(prefix[i]))
                return false;
        }
        return true;
    };
    if (!startsWith(L"http://") && !startsWith(L"https://")) return false;
    const std::string strAddress = ToUtf8(strUrl);
    // ToUtf8 yields empty text for input that is not Unicode; such input is refused.
    if (strAddress.empty()) return false;
    // The address travels as a positional parameter, never as shell text;
    // the short-lived shell leaves the browser running on its own. $BROWSER
    // may list several browsers, colon-separated: the first is used.
    CProcess shell;
    const std::vector<std::string> argv{
        "/bin/sh", "-c", "opener=${BROWSER%%:*}; ${opener:-xdg-open} \"$1\" >/dev/null 2>&1 &",
        "sh", strAddress};
    if (!shell.Start("/bin/sh", argv, "")) return false;
    // The wait is only for the short-lived shell, which returns once the opener is in the
    // background. The result does not depend on how the wait ends.
    shell.Wait(5000);
    return true;
}

}  // namespace platform
