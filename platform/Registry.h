#pragma once
// The registry: the hives HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
//
// Views: the program reads and writes the registry as a 32-bit program
// does. On a 64-bit machine its default view of HKLM\SOFTWARE is the
// 32-bit view (SOFTWARE\WOW6432Node); E_REG_VIEW_64 reaches the native
// keys. A path that already names SOFTWARE\WOW6432Node is taken as
// written. On a 32-bit machine every view is the plain one.
//
// Windows: the system's registry (RegCreateKeyExW and friends with
// KEY_WOW64_32KEY or KEY_WOW64_64KEY). A CRegistryKey keeps no handle:
// every operation opens the key by its path, so a key deleted meanwhile
// makes the operation fail instead of writing into a deleted key.
//
// Linux: the registry of the emulated machine. The hives HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER are text files in the machine folder's "registry"
// folder. Key and value names compare without regard to case and keep the
// case they were created with. REG_SZ and REG_DWORD are the types used;
// any other type is stored and reported with its type and bytes.
// Only HKLM\SOFTWARE is redirected.
//
// Every operation reads the hive file afresh, so other processes' writes
// are seen at once. A write runs under an inter-process lock (flock on a
// lock file next to the hive): read, change, write a temporary file, fsync,
// rename over the hive. Two processes writing at once lose neither write.
// A hive that is truncated or garbage reads as what can be read (a last
// line without its newline is dropped as cut); reading never writes, and
// the first write over a damaged hive first copies it to "<hive>.damaged".
//
// Failures are return values (false / nullopt); nothing throws. A
// CRegistryKey is a value (hive, path) like a handle; copies are cheap and
// any thread may use its own copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum E_REG_HIVE { E_HKEY_LOCAL_MACHINE, E_HKEY_CURRENT_USER };
enum E_REG_VIEW { E_REG_VIEW_DEFAULT, E_REG_VIEW_32, E_REG_VIEW_64 };

// Where <windows.h> came first, its macros of these names (with the same
// values) stand for the constants.
#ifndef REG_SZ
inline constexpr uint32_t REG_NONE = 0;
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_EXPAND_SZ = 2;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;
inline constexpr uint32_t REG_MULTI_SZ = 7;
inline constexpr uint32_t REG_QWORD = 11;
#endif

// A value as stored: REG_SZ data is UTF-16LE with its terminating zero,
// REG_DWORD four bytes little endian, as on Windows.
struct _tagRegValue {
    uint32_t m_nType = REG_NONE;
    std::vector<uint8_t> m_vecData;
};

class CRegistryKey {
public:
    // Opens an existing key (nullopt when it does not exist). An empty path
    // is the hive's root.
    static std::optional<CRegistryKey> Open(E_REG_HIVE eHive, const std::wstring& strPath,
                                            E_REG_VIEW eView = E_REG_VIEW_DEFAULT);
    // Opens the key, creating it and its missing parents. pbCreated tells
    // whether the key was new.
    static std::optional<CRegistryKey> Create(E_REG_HIVE eHive, const std::wstring& strPath,
                                              E_REG_VIEW eView = E_REG_VIEW_DEFAULT,
                                              bool* pbCreated = nullptr);
    // Deletes a key with all its subkeys. False when it did not exist.
    static bool DeleteTree(E_REG_HIVE eHive, const std::wstring& strPath,
                           E_REG_VIEW eView = E_REG_VIEW_DEFAULT);

    // Reads a value ("" is the key's default value); nullopt when the key or
    // the value is missing.
    std::optional<_tagRegValue> QueryValue(const std::wstring& strName) const;
    // Typed reads: nullopt also when the stored type differs.
    std::optional<uint32_t> QueryDword(const std::wstring& strName) const;
    std::optional<std::wstring> QueryString(
        const std::wstring& strName) const;  // REG_SZ, REG_EXPAND_SZ

    // Writes fail (false) when the key was deleted meanwhile or the hive
    // cannot be written.
    bool SetValue(const std::wstring& strName, const _tagRegValue& value) const;
    bool SetDword(const std::wstring& strName, uint32_t nValue) const;
    bool SetString(const std::wstring& strName, const std::wstring& strValue) const;
    bool DeleteValue(const std::wstring& strName) const;

    std::vector<std::wstring> GetSubKeyNames() const;
    std::vector<std::wstring> GetValueNames() const;

    E_REG_HIVE GetHive() const { return m_eHive; }
    // Linux: the key's path in the hive after view redirection, as first
    // created. Windows: the path as given, separators normalised; the view
    // is kept beside it.
    const std::wstring& GetPath() const { return m_strPath; }

private:
    CRegistryKey(E_REG_HIVE eHive, std::wstring strPath, E_REG_VIEW eView = E_REG_VIEW_64)
        : m_eHive(eHive), m_strPath(std::move(strPath)), m_eView(eView) {}

    E_REG_HIVE m_eHive;
    std::wstring m_strPath;
    E_REG_VIEW m_eView;  // the view m_strPath is read through
};

#ifndef _WIN32
// The path a key path names in a hive under a view (redirection applied,
// separators normalised to single backslashes). Exposed for tests.
std::wstring ResolveRegistryPath(E_REG_HIVE eHive, const std::wstring& strPath, E_REG_VIEW eView);

// Host path of a hive file (in the machine folder's "registry" folder).
std::string GetHiveFile(E_REG_HIVE eHive);
#endif

}  // namespace platform
