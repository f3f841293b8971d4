// Host files and environment variables for tests that run on both targets.
//
// Host paths are UTF-8 text: the bytes of the name on Linux, the Windows path
// on Windows. HostFsPath turns one into a std::filesystem::path that names
// the same file on both, so a name with characters outside ASCII reaches the
// file system as it is (a narrow path on Windows would go through the ANSI
// code page). Environment changes reach both the C library and, on Windows,
// the system's own environment block that Win32 calls read.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#ifdef _WIN32
#include "platform/Utf8.h"
#endif

namespace rwtest {

inline std::filesystem::path HostFsPath(const std::string& strUtf8) {
    return std::filesystem::path(std::u8string(strUtf8.begin(), strUtf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string str = path.u8string();
    return std::string(str.begin(), str.end());
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Creates the file's folder when it is missing; replaces the file's bytes.
inline void WriteHostFile(const std::filesystem::path& path, const std::string& strBytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

// The variable that names the system's temporary folder.
#ifdef _WIN32
inline constexpr const char* kTempVariable = "TMP";
#else
inline constexpr const char* kTempVariable = "TMPDIR";
#endif

inline std::optional<std::string> GetEnv(const char* szName) {
#ifdef _WIN32
    const wchar_t* p = _wgetenv(platform::FromUtf8(szName).c_str());
    if (!p) return std::nullopt;
    return platform::ToUtf8(p);
#else
    const char* p = std::getenv(szName);
    if (!p) return std::nullopt;
    return std::string(p);
#endif
}

// An unset value removes the variable.
inline void SetEnv(const char* szName, const std::optional<std::string>& value) {
#ifdef _WIN32
    // The C runtime passes the change on to the system's block; an empty
    // value removes the variable.
    _wputenv_s(platform::FromUtf8(szName).c_str(),
               value ? platform::FromUtf8(*value).c_str() : L"");
#else
    if (value)
        setenv(szName, value->c_str(), 1);
    else
        unsetenv(szName);
#endif
}

// Puts an environment variable back at the end of the scope.
class CEnvRestore {
public:
    explicit CEnvRestore(const char* szName) : m_szName(szName), m_value(GetEnv(szName)) {}
    ~CEnvRestore() { SetEnv(m_szName, m_value); }
    CEnvRestore(const CEnvRestore&) = delete;
    CEnvRestore& operator=(const CEnvRestore&) = delete;

private:
    const char* m_szName;
    std::optional<std::string> m_value;
};

}  // namespace rwtest
