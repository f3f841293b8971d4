/*
 * Implements CRegistryKey over the emulated machine's text hive files. Each call resolves its key
 * path through ResolveRegistryPath, then loads the hive file with CHive::Load to read, or passes
 * CHive::Update a lambda that changes the hive and returns whether it did. A key object holds only
 * its hive and the stored path, so every method looks the key up again and returns false, nullopt
 * or an empty list once the key is gone. Values are found by their folded name, and each slot
 * keeps the spelling it was created with. The typed readers and writers wrap QueryValue and
 * SetValue with the REG_DWORD and REG_SZ byte layouts.
 */
#include "platform/Registry.h"

#include "platform/Hive.h"
#include "platform/Machine.h"
#include "platform/NoCase.h"
#include "platform/SystemInfo.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

// Names must survive the UTF-8 hive file.
bool IsStorable(const std::wstring& str) { return str.empty() || !ToUtf8(str).empty(); }

// A trailing odd byte is ignored, and surrogate pairs are combined as in the profile line decoder;
// an unpaired surrogate becomes U+FFFD.
std::wstring TextOfUtf16Le(const std::vector<uint8_t>& vec) {
    std::wstring str;
    for (size_t i = 0; i + 1 < vec.size(); i += 2) {
        const uint32_t u = vec[i] | (vec[i + 1] << 8);
        if (u == 0) break;  // the text ends at its first zero, as Windows readers see it
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < vec.size()) {
            const uint32_t u2 = vec[i + 2] | (vec[i + 3] << 8);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                str += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                i += 2;
                continue;
            }
        }
        str += (u >= 0xD800 && u <= 0xDFFF) ? L'\xFFFD' : static_cast<wchar_t>(u);
    }
    return str;
}

}  // namespace

std::string GetHiveFile(E_REG_HIVE eHive) {
    return GetMachineDir() + "/registry/" +
           (eHive == E_HKEY_LOCAL_MACHINE ? "HKEY_LOCAL_MACHINE.reg" : "HKEY_CURRENT_USER.reg");
}

std::wstring ResolveRegistryPath(E_REG_HIVE eHive, const std::wstring& strPath, E_REG_VIEW eView) {
    std::vector<std::wstring> vecParts;
    std::wstring strPart;
    // The appended backslash flushes the last part. Empty parts are dropped, so
    // "\\SOFTWARE\\\\Foo\\" becomes SOFTWARE and Foo.
    for (wchar_t c : strPath + L'\\') {
        if (c != L'\\') {
            strPart += c;
        } else if (!strPart.empty()) {
            vecParts.push_back(std::move(strPart));
            strPart.clear();
        }
    }
    // A 32-bit program's view of HKLM\SOFTWARE\X on a 64-bit machine is
    // HKLM\SOFTWARE\WOW6432Node\X; the SOFTWARE key itself is shared.
    if (eHive == E_HKEY_LOCAL_MACHINE && eView != E_REG_VIEW_64 && vecParts.size() >= 2 &&
        EqualsNoCase(vecParts[0], L"SOFTWARE") && !EqualsNoCase(vecParts[1], L"WOW6432Node") &&
        Is64BitMachine()) {
        // Example: SOFTWARE\Foo becomes SOFTWARE\WOW6432Node\Foo. At least two parts are needed,
        // so the SOFTWARE key itself stays unredirected.
        vecParts.insert(vecParts.begin() + 1, L"WOW6432Node");
    }
    std::wstring strOut;
    for (const auto& str : vecParts) {
        if (!strOut.empty()) strOut += L'\\';
        strOut += str;
    }
    return strOut;
}

std::optional<CRegistryKey> CRegistryKey::Open(E_REG_HIVE eHive, const std::wstring& strPath,
                                               E_REG_VIEW eView) {
    const std::wstring strResolved = ResolveRegistryPath(eHive, strPath, eView);
    const CHive hive = CHive::Load(GetHiveFile(eHive));
    const _tagHiveKey* pKey = hive.FindKey(strResolved);
    if (!pKey) return std::nullopt;
    // Keeps the path in the case it is stored with, not the caller's spelling. That path is
    // already resolved, and the methods use it without redirecting again.
    return CRegistryKey(eHive, pKey->m_strPath);
}

std::optional<CRegistryKey> CRegistryKey::Create(E_REG_HIVE eHive, const std::wstring& strPath,
                                                 E_REG_VIEW eView, bool* pbCreated) {
    const std::wstring strResolved = ResolveRegistryPath(eHive, strPath, eView);
    if (!IsStorable(strResolved)) return std::nullopt;
    // An existing key needs no write.
    if (auto key = Open(eHive, strResolved, E_REG_VIEW_64)) {
        if (pbCreated) *pbCreated = false;
        return key;
    }
    bool bCreated = false;
    std::wstring strStored;
    const bool bOk = CHive::Update(GetHiveFile(eHive), [&](CHive& hive) {
        bCreated = hive.AddKey(strResolved);
        strStored = hive.FindKey(strResolved)->m_strPath;
        // The lambda returns false when AddKey reports no new key, telling Update there is nothing
        // to change.
        return bCreated;
    });
    if (bCreated && !bOk) return std::nullopt;
    // When no key was added, the result comes from a fresh Open rather than from the update.
    if (!bCreated) return Open(eHive, strResolved, E_REG_VIEW_64);
    if (pbCreated) *pbCreated = true;
    return CRegistryKey(eHive, strStored);
}

bool CRegistryKey::DeleteTree(E_REG_HIVE eHive, const std::wstring& strPath, E_REG_VIEW eView) {
    const std::wstring strResolved = ResolveRegistryPath(eHive, strPath, eView);
    // An empty resolved path is the hive root, which is never deleted; a missing key also returns
    // false before any update.
    if (strResolved.empty() || !Open(eHive, strResolved, E_REG_VIEW_64)) return false;
    return CHive::Update(GetHiveFile(eHive),
                         [&](CHive& hive) { return hive.RemoveTree(strResolved); });
}

std::optional<_tagRegValue> CRegistryKey::QueryValue(const std::wstring& strName) const {
    const CHive hive = CHive::Load(GetHiveFile(m_eHive));
    const _tagHiveKey* pKey = hive.FindKey(m_strPath);
    if (!pKey) return std::nullopt;
    auto it = pKey->m_mapValues.find(FoldCase(strName));
    if (it == pKey->m_mapValues.end()) return std::nullopt;
    return it->second.m_value;
}

std::optional<uint32_t> CRegistryKey::QueryDword(const std::wstring& strName) const {
    auto value = QueryValue(strName);
    // Anything but exactly four bytes of REG_DWORD reads as missing.
    if (!value || value->m_nType != REG_DWORD || value->m_vecData.size() != 4) return std::nullopt;
    const auto& d = value->m_vecData;
    // d[3] is widened before the 24-bit shift because uint8_t promotes to int, where 0xFF << 24
    // would overflow.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
}

std::optional<std::wstring> CRegistryKey::QueryString(const std::wstring& strName) const {
    auto value = QueryValue(strName);
    if (!value || (value->m_nType != REG_SZ && value->m_nType != REG_EXPAND_SZ))
        return std::nullopt;
    // The string ends at its first zero, so the stored terminator and anything after it are not
    // returned.
    return TextOfUtf16Le(value->m_vecData);
}

bool CRegistryKey::SetValue(const std::wstring& strName, const _tagRegValue& value) const {
    if (!IsStorable(strName)) return false;
    return CHive::Update(GetHiveFile(m_eHive), [&](CHive& hive) {
        _tagHiveKey* pKey = hive.FindKey(m_strPath);
        if (!pKey) return false;  // deleted meanwhile
        // operator[] creates an empty slot for a new name, and the check below gives that slot the
        // caller's spelling.
        auto& slot = pKey->m_mapValues[FoldCase(strName)];
        if (slot.m_strName.empty()) slot.m_strName = strName;  // keep the case it was created with
        slot.m_value = value;
        return true;
    });
}

bool CRegistryKey::SetDword(const std::wstring& strName, uint32_t nValue) const {
    _tagRegValue value{REG_DWORD,
                       {static_cast<uint8_t>(nValue), static_cast<uint8_t>(nValue >> 8),
                        static_cast<uint8_t>(nValue >> 16), static_cast<uint8_t>(nValue >> 24)}};
    return SetValue(strName, value);
}

bool CRegistryKey::SetString(const std::wstring& strName, const std::wstring& strValue) const {
    // A value that cannot be converted to UTF-8 is refused before any update.
    if (!IsStorable(strValue)) return false;
    return SetValue(strName, _tagRegValue{REG_SZ, MakeRegSzData(strValue)});
}

bool CRegistryKey::DeleteValue(const std::wstring& strName) const {
    return CHive::Update(GetHiveFile(m_eHive), [&](CHive& hive) {
        _tagHiveKey* pKey = hive.FindKey(m_strPath);
        // A missing key or value makes the lambda report no change, and the result is false.
        return pKey && pKey->m_mapValues.erase(FoldCase(strName)) > 0;
    });
}

std::vector<std::wstring> CRegistryKey::GetSubKeyNames() const {
    std::vector<std::wstring> vecNames;
    const CHive hive = CHive::Load(GetHiveFile(m_eHive));
    if (!hive.FindKey(m_strPath)) return vecNames;
    // Children of the root match every folded path, because strBelow is empty; other keys need the
    // folded path followed by a backslash as a prefix.
    const std::wstring strBelow = m_strPath.empty() ? std::wstring() : FoldCase(m_strPath) + L'\\';
    for (const auto& [strFolded, key] : hive.GetKeys()) {
        if (strFolded.empty() || !strFolded.starts_with(strBelow)) continue;
        const std::wstring strRest = key.m_strPath.substr(strBelow.size());
        // Only direct children are listed; a remainder that still contains a backslash belongs to
        // a deeper key.
        if (strRest.find(L'\\') == std::wstring::npos) vecNames.push_back(strRest);
    }
    return vecNames;
}

std::vector<std::wstring> CRegistryKey::GetValueNames() const {
    std::vector<std::wstring> vecNames;
    const CHive hive = CHive::Load(GetHiveFile(m_eHive));
    if (const _tagHiveKey* pKey = hive.FindKey(m_strPath)) {
        for (const auto& [strFolded, value] : pKey->m_mapValues)
            vecNames.push_back(value.m_strName);
    }
    return vecNames;
}

}  // namespace platform
