// Processes on Windows: CreateProcessW, the process handle, the Toolhelp
// snapshot. See Process.h for the contract.
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <cwctype>

#include "platform/CommandLine.h"
#include "platform/Utf8.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>
// These need <windows.h> first.
#include <tlhelp32.h>

namespace platform {
namespace {

// The wide form of a UTF-8 text for the system. False for text that is not
// UTF-8 or holds a zero character: such a name, argument or value is
// refused, never passed on changed or cut.
bool WideForSystem(const std::string& str, std::wstring& strWide) {
    strWide = FromUtf8(str);
    if (strWide.empty() && !str.empty()) return false;
    return strWide.find(L'\0') == std::wstring::npos;
}

int ErrnoOf(DWORD nError) {
    switch (nError) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        case ERROR_BAD_EXE_FORMAT:
        case ERROR_EXE_MACHINE_TYPE_MISMATCH:
            return ENOEXEC;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        default:
            return EINVAL;
    }
}

// The program's name is taken up to the next quote, without escapes, so it
// is quoted whole; a name holding a quote cannot be written and is refused.
bool AppendProgramName(const std::wstring& strName, std::wstring& strLine) {
    if (strName.find(L'"') != std::wstring::npos) return false;
    strLine += L'"' + strName + L'"';
    return true;
}

// This process's environment with vecEnv laid over it (names compare
// without regard to case, as Windows does), as a block for CreateProcessW.
bool MakeEnvironmentBlock(const std::vector<std::pair<std::string, std::string>>& vecEnv,
                          std::wstring& strBlock) {
    std::vector<std::wstring> vecEntries;
    if (wchar_t* pBlock = GetEnvironmentStringsW()) {
        for (const wchar_t* p = pBlock; *p != L'\0'; p += wcslen(p) + 1) vecEntries.emplace_back(p);
        FreeEnvironmentStringsW(pBlock);
    }
    for (const auto& [strName, strValue] : vecEnv) {
        std::wstring strWideName, strWideValue;
        if (!WideForSystem(strName, strWideName) || !WideForSystem(strValue, strWideValue))
            return false;
        std::erase_if(vecEntries, [&](const std::wstring& e) {
            // Entries such as "=C:=C:\" start with '='; the name is what precedes the next '='.
            const size_t nEq = e.find(L'=', 1);
            return nEq != std::wstring::npos && EqualsNoCase(e.substr(0, nEq), strWideName);
        });
        vecEntries.push_back(strWideName + L'=' + strWideValue);
    }
    strBlock.clear();
    for (const std::wstring& e : vecEntries) {
        strBlock += e;
        strBlock += L'\0';
    }
    strBlock += L'\0';
    return true;
}

// Wine runs its own service programs (the service manager, device host,
// desktop shell and the like) as processes of the prefix; none of them is a
// program of ours. They all live in the Windows folder.
bool IsWine() {
    HMODULE hNtdll = GetModuleHandleW(L"ntdll.dll");
    return hNtdll != nullptr && GetProcAddress(hNtdll, "wine_get_version") != nullptr;
}

bool IsInWindowsFolder(DWORD nPid) {
    static const std::wstring s_strWindows = [] {
        wchar_t szDir[MAX_PATH + 1] = {};
        const UINT n = GetSystemWindowsDirectoryW(szDir, MAX_PATH);
        std::wstring str(szDir, n > MAX_PATH ? 0 : n);
        if (!str.empty() && str.back() != L'\\') str += L'\\';
        return str;
    }();
    if (s_strWindows.empty()) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, nPid);
    if (h == nullptr) return false;
    wchar_t szImage[32768];
    DWORD nSize = static_cast<DWORD>(std::size(szImage));
    const bool bOk = QueryFullProcessImageNameW(h, 0, szImage, &nSize) != FALSE;
    CloseHandle(h);
    if (!bOk || nSize < s_strWindows.size()) return false;
    return CompareStringOrdinal(szImage, static_cast<int>(s_strWindows.size()),
                                s_strWindows.c_str(), static_cast<int>(s_strWindows.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

CProcess::~CProcess() { Close(); }

bool CProcess::Start(const std::string& strProgram, const std::vector<std::string>& vecArgs,
                     const std::string& strWorkDir,
                     const std::vector<std::pair<std::string, std::string>>& vecEnv, int* pnError) {
    Close();
    auto fail = [pnError](int nError) {
        if (pnError != nullptr) *pnError = nError;
        return false;
    };
    std::wstring strWideProgram;
    if (!WideForSystem(strProgram, strWideProgram) || strWideProgram.empty()) return fail(ENOENT);

    std::wstring strLine;
    std::wstring strArg0 = strWideProgram;
    if (!vecArgs.empty() && !WideForSystem(vecArgs.front(), strArg0)) return fail(EINVAL);
    if (!AppendProgramName(strArg0, strLine)) return fail(EINVAL);
    for (size_t i = 1; i < vecArgs.size(); ++i) {
        std::wstring strArg;
        if (!WideForSystem(vecArgs[i], strArg)) return fail(EINVAL);
        strLine += L' ';
        strLine += QuoteArgument(strArg);
    }
    std::wstring strWideDir;
    if (!WideForSystem(strWorkDir, strWideDir)) return fail(ENOENT);
    std::wstring strEnv;
    if (!vecEnv.empty() && !MakeEnvironmentBlock(vecEnv, strEnv)) return fail(EINVAL);

    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    // A console program started from the installer gets no console window: the
    // installers run silently, and a window program is not affected.
    if (!CreateProcessW(strWideProgram.c_str(), strLine.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                        strEnv.empty() ? nullptr : strEnv.data(),
                        strWideDir.empty() ? nullptr : strWideDir.c_str(), &si, &pi)) {
        return fail(ErrnoOf(GetLastError()));
    }
    CloseHandle(pi.hThread);
    m_hProcess.Reset(pi.hProcess);
    m_nPid = static_cast<int>(pi.dwProcessId);
    return true;
}

bool CProcess::Wait(uint32_t nTimeoutMs) { return Take(nTimeoutMs) == WAIT_OBJECT_0; }

uint32_t CProcess::Take(uint32_t nTimeoutMs) {
    if (!m_hProcess) return WAIT_FAILED;
    const DWORD r = WaitForSingleObject(m_hProcess.Get(), nTimeoutMs);
    return r == WAIT_OBJECT_0 ? WAIT_OBJECT_0 : r == WAIT_TIMEOUT ? WAIT_TIMEOUT : WAIT_FAILED;
}

bool CProcess::GetExitCode(uint32_t& nCode) {
    if (!m_hProcess) return false;
    DWORD nExit = STILL_ACTIVE;
    if (!GetExitCodeProcess(m_hProcess.Get(), &nExit)) return false;
    nCode = nExit;
    return true;
}

bool CProcess::Terminate(uint32_t nExitCode) {
    if (!m_hProcess) return false;
    if (WaitForSingleObject(m_hProcess.Get(), 0) == WAIT_OBJECT_0) return false;  // ended already
    return TerminateProcess(m_hProcess.Get(), nExitCode) != FALSE;
}

void CProcess::Close() {
    m_hProcess.Reset();
    m_nPid = -1;
}

std::vector<_tagProcessEntry> SnapshotProcesses() {
    std::vector<_tagProcessEntry> out;
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnap == INVALID_HANDLE_VALUE) return out;
    static const bool s_bWine = IsWine();
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32FirstW(hSnap, &entry); bMore;
         bMore = Process32NextW(hSnap, &entry)) {
        // Id 0 is the idle pseudo-process, never a program.
        if (entry.th32ProcessID == 0) continue;
        if (s_bWine && IsInWindowsFolder(entry.th32ProcessID)) continue;
        out.push_back({static_cast<int>(entry.th32ProcessID), entry.szExeFile});
    }
    CloseHandle(hSnap);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.nPid < b.nPid; });
    return out;
}

bool TerminateProcessById(int nPid) {
    if (nPid <= 0) return false;
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(nPid));
    if (h == nullptr) return false;
    const bool bOk = TerminateProcess(h, 1) != FALSE;
    CloseHandle(h);
    return bOk;
}

std::vector<std::string> GetOwnArguments(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::vector<std::string> vecOut;
    for (const std::wstring& strArg : SplitCommandLine(GetCommandLineW())) {
        const int n =
            WideCharToMultiByte(CP_UTF8, 0, strArg.data(), static_cast<int>(strArg.size()), nullptr,
                                0, nullptr, nullptr);
        std::string strUtf8(static_cast<size_t>(std::max(n, 0)), '\0');
        if (n > 0) {
            WideCharToMultiByte(CP_UTF8, 0, strArg.data(), static_cast<int>(strArg.size()),
                                strUtf8.data(), n, nullptr, nullptr);
        }
        vecOut.push_back(std::move(strUtf8));
    }
    return vecOut;
}

void KillCurrentProcess(uint32_t nExitCode) {
    for (;;) TerminateProcess(GetCurrentProcess(), nExitCode);
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace platform
