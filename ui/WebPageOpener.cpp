#include "ui/WebPageOpener.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwctype>

#include "platform/Utf8.h"

bool CWebPageOpener::IsWebAddress(const std::wstring& strUrl) {
    std::wstring strLower;
    for (wchar_t c : strUrl.substr(0, 8)) strLower += static_cast<wchar_t>(std::towlower(c));
    size_t nScheme = 0;
    if (strLower.rfind(L"https://", 0) == 0)
        nScheme = 8;
    else if (strLower.rfind(L"http://", 0) == 0)
        nScheme = 7;
    if (nScheme == 0 || strUrl.size() <= nScheme) return false;
    for (wchar_t c : strUrl)
        if (c <= L' ' || c == 0x7F) return false;
    return true;
}

bool CWebPageOpener::Open(const std::wstring& strUrl) {
    if (!IsWebAddress(strUrl)) return false;
    std::string strAddress = platform::ToUtf8(strUrl);
    if (strAddress.empty()) return false;
    std::string strBrowser = "xdg-open";
    if (const char* pEnv = std::getenv("BROWSER"); pEnv && *pEnv) {
        std::string strList = pEnv;
        strBrowser = strList.substr(0, strList.find(':'));
    }
    // Everything the child needs is prepared before fork: after it only
    // async-signal-safe calls run. The middle child exits at once, so the
    // browser is adopted by init and never left as a zombie of ours.
    const char* argv[] = {strBrowser.c_str(), strAddress.c_str(), nullptr};
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "failed to start the browser for a web page: fork failed\n");
        return false;
    }
    if (pid == 0) {
        setsid();
        pid_t pidBrowser = fork();
        if (pidBrowser == 0) {
            execvp(argv[0], const_cast<char* const*>(argv));
            _exit(127);
        }
        _exit(pidBrowser < 0 ? 1 : 0);
    }
    int nStatus = 0;
    while (waitpid(pid, &nStatus, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0;
}
