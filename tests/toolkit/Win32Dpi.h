// For the Win32 suites' cases at another DPI: the prefix's system DPI (the
// LogPixels setting of the current user's desktop) changed for a while, and a child
// process of the test program started under it, since a process decides its scale
// once. Windows test programs only; the test thread only.
#pragma once

#include <string>

#include "toolkit/Win32.h"

namespace rwtest {

// Sets the system DPI that processes started from now on see; puts the old setting
// back (or removes it, when there was none) when it goes.
class CSystemDpi {
public:
    explicit CSystemDpi(DWORD nDpi) {
        if (::RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                              KEY_READ | KEY_WRITE, nullptr, &m_hKey, nullptr) != ERROR_SUCCESS) {
            m_hKey = nullptr;
            return;
        }
        DWORD nSize = sizeof(m_nOld);
        m_bHadOld = ::RegQueryValueExW(m_hKey, L"LogPixels", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&m_nOld), &nSize) == ERROR_SUCCESS;
        m_bSet =
            ::RegSetValueExW(m_hKey, L"LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&nDpi), sizeof(nDpi)) == ERROR_SUCCESS;
    }
    ~CSystemDpi() {
        if (!m_hKey) return;
        if (m_bHadOld)
            ::RegSetValueExW(m_hKey, L"LogPixels", 0, REG_DWORD,
                             reinterpret_cast<const BYTE*>(&m_nOld), sizeof(m_nOld));
        else
            ::RegDeleteValueW(m_hKey, L"LogPixels");
        ::RegCloseKey(m_hKey);
    }
    CSystemDpi(const CSystemDpi&) = delete;
    CSystemDpi& operator=(const CSystemDpi&) = delete;

    // Whether the setting was made.
    bool IsSet() const { return m_bSet; }

private:
    HKEY m_hKey = nullptr;
    DWORD m_nOld = 0;
    bool m_bHadOld = false;
    bool m_bSet = false;
};

// Runs a command line and waits for it, at most nBoundMs (then it is ended); its
// exit code, -1 when it did not start.
inline int RunCommandLine(std::wstring strLine, DWORD nBoundMs) {
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(nullptr, strLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &si, &pi))
        return -1;
    if (::WaitForSingleObject(pi.hProcess, nBoundMs) != WAIT_OBJECT_0) {
        ::TerminateProcess(pi.hProcess, 99);
        ::WaitForSingleObject(pi.hProcess, 5000);
    }
    DWORD nCode = 1;
    ::GetExitCodeProcess(pi.hProcess, &nCode);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(nCode);
}

// Starts this test program again with a GoogleTest filter and waits for it, at most
// nBoundMs (then it is ended); its exit code, -1 when it did not start. The child
// inherits the environment, so a variable set before the call tells it its part.
inline int RunSelf(const std::wstring& strFilter, DWORD nBoundMs = 40000) {
    wchar_t szSelf[MAX_PATH] = {};
    if (::GetModuleFileNameW(nullptr, szSelf, MAX_PATH) == 0) return -1;
    return RunCommandLine(L"\"" + std::wstring(szSelf) + L"\" --gtest_filter=" + strFilter,
                          nBoundMs);
}

}  // namespace rwtest
