#include "tests/ui/TestSystem.h"

#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "toolkit/UITest.h"

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace rwtest {

void SetEnv(const char* pName, const std::string& strValue) {
#ifdef _WIN32
    // The runtime's copy and the process's, which children inherit.
    _putenv_s(pName, strValue.c_str());
#else
    // An overwrite flag of 1 replaces a value already set, unlike the call in UseOffscreenDisplay.
    setenv(pName, strValue.c_str(), 1);
#endif
}

void UnsetEnv(const char* pName) {
#ifdef _WIN32
    // An empty value removes the variable from the environment.
    _putenv_s(pName, "");
#else
    unsetenv(pName);
#endif
}

std::string MakeUniqueFolder(const std::string& strTag) {
    // One counter for the whole process, and atomic, so no two calls draw the same number; the
    // process id in the name keeps separate test processes apart too.
    static std::atomic<int> s_nNext{0};
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) return {};
#ifdef _WIN32
    const int nProcess = _getpid();
#else
    const int nProcess = static_cast<int>(getpid());
#endif
    // An existing folder makes create_directory return false, so the next counter value is tried;
    // with tag "rw-uioptions", process 4242 and counter 0 the first try is
    // "<temp>/rw-uioptions_4242_0".
    for (int i = 0; i < 1000; ++i) {
        const fs::path p =
            base / (strTag + "_" + std::to_string(nProcess) + "_" + std::to_string(s_nNext++));
        if (fs::create_directory(p, ec)) return p.string();
    }
    return {};
}

void UseOffscreenDisplay() {
#ifdef _WIN32
    DuiLib::UITest::ParkPointer();
#else
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
#endif
}

#ifdef _WIN32
namespace {

const wchar_t* const kUninstallParent = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const wchar_t* const kUninstallName = L"{CV-39B9213B-B182-41FB-B149-CD1016372F9C}_is1";

std::wstring CommandKey(const wchar_t* pScheme) {
    return std::wstring(L"Software\\Classes\\") + pScheme + L"\\shell\\open\\command";
}

std::wstring ReadCommand(const wchar_t* pScheme) {
    wchar_t szValue[2048];
    // RegGetValueW takes the buffer size in bytes, not characters.
    DWORD nSize = sizeof szValue;
    // A missing key, a missing value or one longer than the buffer all give an empty string.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, CommandKey(pScheme).c_str(), nullptr, RRF_RT_REG_SZ,
                     nullptr, szValue, &nSize) != ERROR_SUCCESS)
        return {};
    return szValue;
}

void WriteCommand(const wchar_t* pScheme, const std::wstring& strCommand) {
    HKEY hKey = nullptr;
    // When the key cannot be opened or created, nothing is written.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, CommandKey(pScheme).c_str(), 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return;
    // The size counts the terminating null, in bytes.
    RegSetValueExW(hKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(strCommand.c_str()),
                   static_cast<DWORD>((strCommand.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
}

std::wstring ProgramFolder() {
    wchar_t szPath[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(nullptr, szPath, MAX_PATH * 4);
    std::wstring strPath(szPath, n);
    // The trailing backslash is kept so a file name can be appended; with no backslash, npos + 1
    // is 0 and the result is empty.
    return strPath.substr(0, strPath.find_last_of(L'\\') + 1);
}

}  // namespace

bool IsTestMachine() {
    return GetFileAttributesW(L"D:\\.rw-test-drive") != INVALID_FILE_ATTRIBUTES;
}

void ResetTestMachine() {
    if (!IsTestMachine()) return;
    std::error_code ec;
    // The error_code overloads end the loop on a failure instead of throwing; the mark file is
    // spared so IsTestMachine still holds afterwards.
    for (fs::directory_iterator it(L"D:\\", ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        if (it->path().filename() != L".rw-test-drive") fs::remove_all(it->path(), ec);
    }
    fs::remove_all(L"C:\\Program Files\\Corvanta Reelwright", ec);
    // The entry is deleted in both the 32-bit and the 64-bit registry view.
    for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallParent, 0, KEY_ALL_ACCESS | view, &hKey) ==
            ERROR_SUCCESS) {
            RegDeleteTreeW(hKey, kUninstallName);
            RegCloseKey(hKey);
        }
    }
}

// The old commands are read before the constructor body overwrites them, so the destructor can put
// them back.
CBrowserStandIn::CBrowserStandIn(const std::string& strPagesFile)
    : m_strOldHttp(ReadCommand(L"http")), m_strOldHttps(ReadCommand(L"https")) {
    SetEnv("RW_TEST_PAGES_FILE", strPagesFile);
    const std::wstring strCommand = L"\"" + ProgramFolder() + L"rw_ui_browser_standin.exe\" \"%1\"";
    WriteCommand(L"http", strCommand);
    WriteCommand(L"https", strCommand);
}

CBrowserStandIn::~CBrowserStandIn() {
    WriteCommand(L"http", m_strOldHttp);
    WriteCommand(L"https", m_strOldHttps);
    UnsetEnv("RW_TEST_PAGES_FILE");
}
#endif

}  // namespace rwtest
