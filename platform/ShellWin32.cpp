// Starting programs and opening web addresses on Windows.
#include "platform/Shell.h"

// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/ShellStart.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

bool Fail(std::string* pstrReason, const std::string& strWhy) {
    if (pstrReason != nullptr) *pstrReason = strWhy;
    return false;
}

}  // namespace

bool StartShellProgram(const std::wstring& strProgram, const std::vector<std::string>& vecArgs,
                       const std::wstring& strDir, CProcess& process, std::string* pstrReason) {
    const std::string strName = ToUtf8(strProgram);
    if (strName.empty() || strProgram.find(L'\0') != std::wstring::npos)
        return Fail(pstrReason, "program path is not usable");
    const DWORD nAttributes = GetFileAttributesW(strProgram.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES)
        return Fail(pstrReason, "program not found: " + strName);
    if (nAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return Fail(pstrReason, "program is not a file: " + strName);
    // A folder that is not Unicode is refused, not taken for this process's.
    const std::string strHostDir = ToUtf8(strDir);
    if (strHostDir.empty() && !strDir.empty())
        return Fail(pstrReason, "folder for " + strName + " is not usable");
    std::vector<std::string> argv{strName};
    argv.insert(argv.end(), vecArgs.begin(), vecArgs.end());
    int nError = 0;
    if (!process.Start(strName, argv, strHostDir, {}, &nError))
        return Fail(pstrReason, "cannot start " + strName + ": " + std::strerror(nError));
    return true;
}

namespace {

bool StartsWithNoCase(const std::wstring& str, const wchar_t* szPrefix) {
    const size_t n = std::wcslen(szPrefix);
    if (str.size() <= n) return false;
    for (size_t i = 0; i < n; ++i) {
        wchar_t c = str[i];
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
        if (c != szPrefix[i]) return false;
    }
    return true;
}

}  // namespace

bool OpenWebAddress(const std::wstring& strUrl) {
    if (!StartsWithNoCase(strUrl, L"http://") && !StartsWithNoCase(strUrl, L"https://"))
        return false;
    // The browser's registered command puts the address into a command line:
    // a blank, a quote or a control character there could add arguments of
    // its own. A well-formed address has them percent-encoded.
    for (wchar_t c : strUrl) {
        if (c <= L' ' || c == L'"' || c == 0x7F) return false;
    }
    const HINSTANCE hResult =
        ShellExecuteW(nullptr, L"open", strUrl.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

}  // namespace platform
