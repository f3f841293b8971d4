// The registry on Windows: the system's, through explicit 32- and 64-bit
// views. See Registry.h for the contract.
#include "platform/Registry.h"

#include <iterator>

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {
namespace {

// Any hive other than E_HKEY_LOCAL_MACHINE maps to HKEY_CURRENT_USER.
HKEY RootOf(E_REG_HIVE eHive) {
    return eHive == E_HKEY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Ordinal comparison that ignores case (the TRUE argument), so no locale rules apply; b is
// zero-terminated, hence its length of -1.
bool EqualsNoCaseW(const std::wstring& a, const wchar_t* b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b, -1, TRUE) == CSTR_EQUAL;
}

// Single backslashes, none at either end.
std::wstring NormalisePath(const std::wstring& strPath) {
    std::wstring strOut;
    std::wstring strPart;
    // The appended backslash lets the loop add the last part too. Runs of backslashes give empty
    // parts, which are skipped. Example: "\SOFTWARE\\Foo\" gives the parts SOFTWARE and Foo,
    // joined as "SOFTWARE\Foo". Input made only of backslashes gives empty text.
    for (wchar_t c : strPath + L'\\') {
        if (c != L'\\') {
            strPart += c;
        } else if (!strPart.empty()) {
            // A separator goes only between two parts, never before the first.
            if (!strOut.empty()) strOut += L'\\';
            strOut += strPart;
            strPart.clear();
        }
    }
    return strOut;
}

// The view flag of a key: a path that names SOFTWARE\WOW6432Node itself is
// taken as written (the native view sees it under that name); otherwise the
// default is the 32-bit view, as for the 32-bit program the installer is to
// the product's installers.
REGSAM ViewFlagOf(const std::wstring& strPath, E_REG_VIEW eView) {
    // The path is expected already normalised, so the head is the first part. Example:
    // "SOFTWARE\WOW6432Node\Foo" has head SOFTWARE and next part WOW6432Node, so it gets the
    // 64-bit view whatever eView says. A path with no backslash skips the check.
    const size_t nFirst = strPath.find(L'\\');
    if (nFirst != std::wstring::npos) {
        const std::wstring strHead = strPath.substr(0, nFirst);
        // With no second backslash, strNext runs to the end, so "SOFTWARE\WOW6432Node" itself also
        // matches.
        const size_t nSecond = strPath.find(L'\\', nFirst + 1);
        const std::wstring strNext = strPath.substr(
            nFirst + 1, nSecond == std::wstring::npos ? std::wstring::npos : nSecond - nFirst - 1);
        if (EqualsNoCaseW(strHead, L"SOFTWARE") && EqualsNoCaseW(strNext, L"WOW6432Node"))
            return KEY_WOW64_64KEY;
    }
    // Any other path takes the caller's view.
    return eView == E_REG_VIEW_64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// Takes a view already stored in a CRegistryKey, which Open or Create has resolved, so no path
// check is needed.
REGSAM ViewFlagOf(E_REG_VIEW eView) {
    return eView == E_REG_VIEW_64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
}

// An open key, closed when it goes.
class CKeyHandle {
public:
    CKeyHandle() = default;
    ~CKeyHandle() {
        if (m_hKey != nullptr) RegCloseKey(m_hKey);
    }
    // Copying is deleted so that only one object ever closes a given handle.
    CKeyHandle(const CKeyHandle&) = delete;
    CKeyHandle& operator=(const CKeyHandle&) = delete;
    // Gives the registry calls the address to write the opened handle into.
    HKEY* Out() { return &m_hKey; }
    HKEY Get() const { return m_hKey; }

private:
    // Null means no key is open; the destructor closes only a non-null handle, so a failed open
    // leaves nothing to close.
    HKEY m_hKey = nullptr;
};

// The view flag is ORed into the access mask, as the registry API expects. The result is true only
// on ERROR_SUCCESS, and key owns the handle for the caller's scope.
bool OpenKey(E_REG_HIVE eHive, const std::wstring& strPath, REGSAM nView, REGSAM nAccess,
             CKeyHandle& key) {
    return RegOpenKeyExW(RootOf(eHive), strPath.c_str(), 0, nAccess | nView, key.Out()) ==
           ERROR_SUCCESS;
}

// Reads little-endian byte pairs; an odd last byte is dropped by the i + 1 < size test. Example:
// 41 00 42 00 00 00 gives "AB".
std::wstring TextOfUtf16(const std::vector<uint8_t>& vec) {
    std::wstring str;
    for (size_t i = 0; i + 1 < vec.size(); i += 2) {
        const wchar_t c = static_cast<wchar_t>(vec[i] | (vec[i + 1] << 8));
        if (c == 0) break;  // the text ends at its first zero, as Windows readers see it
        str += c;
    }
    return str;
}

}  // namespace

// The key is opened only to prove it exists and is readable, then closed as key leaves scope. The
// object keeps the hive, the normalised path and the resolved view, and each later call opens the
// key afresh.
std::optional<CRegistryKey> CRegistryKey::Open(E_REG_HIVE eHive, const std::wstring& strPath,
                                               E_REG_VIEW eView) {
    const std::wstring strKey = NormalisePath(strPath);
    const REGSAM nView = ViewFlagOf(strKey, eView);
    CKeyHandle key;
    if (!OpenKey(eHive, strKey, nView, KEY_READ, key)) return std::nullopt;
    // The resolved view is stored, so a WOW6432Node path opened with E_REG_VIEW_32 is kept as
    // E_REG_VIEW_64.
    return CRegistryKey(eHive, strKey, nView == KEY_WOW64_64KEY ? E_REG_VIEW_64 : E_REG_VIEW_32);
}

// Opens the key if it exists or creates it, with read and write access in the resolved view.
std::optional<CRegistryKey> CRegistryKey::Create(E_REG_HIVE eHive, const std::wstring& strPath,
                                                 E_REG_VIEW eView, bool* pbCreated) {
    const std::wstring strKey = NormalisePath(strPath);
    const REGSAM nView = ViewFlagOf(strKey, eView);
    CKeyHandle key;
    DWORD nDisposition = 0;
    if (RegCreateKeyExW(RootOf(eHive), strKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_READ | KEY_WRITE | nView, nullptr, key.Out(),
                        &nDisposition) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Set only on success: true for a new key, false for one that already existed.
    if (pbCreated != nullptr) *pbCreated = nDisposition == REG_CREATED_NEW_KEY;
    return CRegistryKey(eHive, strKey, nView == KEY_WOW64_64KEY ? E_REG_VIEW_64 : E_REG_VIEW_32);
}

// An empty normalised path (for example "\\") is refused before anything is opened.
bool CRegistryKey::DeleteTree(E_REG_HIVE eHive, const std::wstring& strPath, E_REG_VIEW eView) {
    const std::wstring strKey = NormalisePath(strPath);
    if (strKey.empty()) return false;  // never a whole hive
    const REGSAM nView = ViewFlagOf(strKey, eView);
    {
        // The inner block closes this handle before the now empty key is deleted by path below.
        CKeyHandle key;
        if (!OpenKey(eHive, strKey, nView, KEY_READ | KEY_WRITE | DELETE, key)) return false;
        // Empties the key (subkeys and values); the key itself goes below.
        if (RegDeleteTreeW(key.Get(), nullptr) != ERROR_SUCCESS) return false;
    }
    // RegDeleteKeyExW takes the view as its own argument; the same flag as the open is passed.
    return RegDeleteKeyExW(RootOf(eHive), strKey.c_str(), nView, 0) == ERROR_SUCCESS;
}

std::optional<_tagRegValue> CRegistryKey::QueryValue(const std::wstring& strName) const {
    CKeyHandle key;
    if (!OpenKey(m_eHive, m_strPath, ViewFlagOf(m_eView), KEY_QUERY_VALUE, key))
        return std::nullopt;
    // The value may grow between the two calls: ask again until it fits.
    std::vector<uint8_t> vecData(256);
    // At most 8 tries; a value that keeps outgrowing the buffer gives nullopt.
    for (int nTry = 0; nTry < 8; ++nTry) {
        DWORD nType = REG_NONE;
        DWORD nSize = static_cast<DWORD>(vecData.size());
        const LSTATUS rc =
            RegQueryValueExW(key.Get(), strName.c_str(), nullptr, &nType, vecData.data(), &nSize);
        if (rc == ERROR_MORE_DATA) {
            // Example: a 300-byte value first returns ERROR_MORE_DATA with nSize 300. The buffer
            // becomes 302 bytes, the next call succeeds, and the buffer is cut back to 300.
            vecData.resize(nSize + 2);
            continue;
        }
        // A missing value, or any other error, gives nullopt.
        if (rc != ERROR_SUCCESS) return std::nullopt;
        // Trims the buffer to the bytes the call actually wrote.
        vecData.resize(nSize);
        return _tagRegValue{nType, std::move(vecData)};
    }
    return std::nullopt;
}

std::optional<uint32_t> CRegistryKey::QueryDword(const std::wstring& strName) const {
    auto value = QueryValue(strName);
    // Any other type, or a REG_DWORD whose size is not 4 bytes, gives nullopt.
    if (!value || value->m_nType != REG_DWORD || value->m_vecData.size() != 4) return std::nullopt;
    const auto& d = value->m_vecData;
    // Little-endian: bytes 01 02 00 00 give 513. d[3] is widened to uint32_t before the 24-bit
    // shift so the promoted int is not shifted into its sign bit.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
}

// REG_EXPAND_SZ text is returned as stored; nothing here expands it.
std::optional<std::wstring> CRegistryKey::QueryString(const std::wstring& strName) const {
    auto value = QueryValue(strName);
    if (!value || (value->m_nType != REG_SZ && value->m_nType != REG_EXPAND_SZ))
        return std::nullopt;
    return TextOfUtf16(value->m_vecData);
}

bool CRegistryKey::SetValue(const std::wstring& strName, const _tagRegValue& value) const {
    CKeyHandle key;
    if (!OpenKey(m_eHive, m_strPath, ViewFlagOf(m_eView), KEY_SET_VALUE, key)) return false;
    // The size must fit the DWORD that RegSetValueExW takes.
    if (value.m_vecData.size() > 0xFFFFFFFFu) return false;
    // Empty data is passed as a null pointer with size 0.
    return RegSetValueExW(key.Get(), strName.c_str(), 0, value.m_nType,
                          value.m_vecData.empty() ? nullptr : value.m_vecData.data(),
                          static_cast<DWORD>(value.m_vecData.size())) == ERROR_SUCCESS;
}

// Stored little-endian, matching QueryDword: 513 becomes 01 02 00 00.
bool CRegistryKey::SetDword(const std::wstring& strName, uint32_t nValue) const {
    _tagRegValue value{REG_DWORD,
                       {static_cast<uint8_t>(nValue), static_cast<uint8_t>(nValue >> 8),
                        static_cast<uint8_t>(nValue >> 16), static_cast<uint8_t>(nValue >> 24)}};
    return SetValue(strName, value);
}

// Each wchar_t becomes two bytes, low byte first, and two zero bytes end the text: "AB" becomes 41
// 00 42 00 00 00. Only the low 16 bits of each wchar_t are kept.
bool CRegistryKey::SetString(const std::wstring& strName, const std::wstring& strValue) const {
    _tagRegValue value{REG_SZ, {}};
    for (wchar_t c : strValue) {
        value.m_vecData.push_back(static_cast<uint8_t>(c & 0xFF));
        value.m_vecData.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    value.m_vecData.push_back(0);
    value.m_vecData.push_back(0);
    return SetValue(strName, value);
}

// False when the key cannot be opened for setting values or when the value cannot be deleted.
bool CRegistryKey::DeleteValue(const std::wstring& strName) const {
    CKeyHandle key;
    if (!OpenKey(m_eHive, m_strPath, ViewFlagOf(m_eView), KEY_SET_VALUE, key)) return false;
    return RegDeleteValueW(key.Get(), strName.c_str()) == ERROR_SUCCESS;
}

std::vector<std::wstring> CRegistryKey::GetSubKeyNames() const {
    std::vector<std::wstring> vecNames;
    CKeyHandle key;
    if (!OpenKey(m_eHive, m_strPath, ViewFlagOf(m_eView), KEY_ENUMERATE_SUB_KEYS, key))
        return vecNames;
    wchar_t szName[256];  // key names are at most 255 characters
    // Enumerates by index until any non-success code, which includes the end of the list. Names
    // read so far are kept. nLength is reset on each pass because the call overwrites it with the
    // name's length.
    for (DWORD i = 0;; ++i) {
        DWORD nLength = static_cast<DWORD>(std::size(szName));
        const LSTATUS rc =
            RegEnumKeyExW(key.Get(), i, szName, &nLength, nullptr, nullptr, nullptr, nullptr);
        if (rc != ERROR_SUCCESS) break;
        // Built from the returned length, without relying on the terminator.
        vecNames.emplace_back(szName, nLength);
    }
    return vecNames;
}

std::vector<std::wstring> CRegistryKey::GetValueNames() const {
    std::vector<std::wstring> vecNames;
    CKeyHandle key;
    if (!OpenKey(m_eHive, m_strPath, ViewFlagOf(m_eView), KEY_QUERY_VALUE, key)) return vecNames;
    // Same enumeration pattern as GetSubKeyNames, with the buffer on the heap because of its size.
    std::vector<wchar_t> vecName(16384);  // value names are at most 16383 characters
    for (DWORD i = 0;; ++i) {
        DWORD nLength = static_cast<DWORD>(vecName.size());
        const LSTATUS rc = RegEnumValueW(key.Get(), i, vecName.data(), &nLength, nullptr, nullptr,
                                         nullptr, nullptr);
        if (rc != ERROR_SUCCESS) break;
        vecNames.emplace_back(vecName.data(), nLength);
    }
    return vecNames;
}

}  // namespace platform
