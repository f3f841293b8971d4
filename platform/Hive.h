#pragma once
// CHive: one registry hive in memory, its text file form, and the locked
// read-change-replace cycle behind every registry write (see Registry.h for
// the guarantees). Internal to the platform; Registry.h is the interface.
//
// File form (UTF-8, one item per line, every line ended by "\n"):
//     RW-HIVE 1
//     [SOFTWARE\Corvanta\Reelwright]
//     "InstallLocation"=sz:"C:\\Program Files\\Corvanta Reelwright"
//     "Release"=dword:0008235c
//     @=sz:"the default value"
//     "Blob"=hex(3):01,ff
// Names and texts escape "\" and '"' with a backslash and control
// characters as \xHH. Lines that cannot be parsed, and a last line without
// its newline, are skipped and mark the hive as damaged.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Registry.h"

namespace platform {

struct _tagHiveValue {
    std::wstring m_strName;  // as created
    _tagRegValue m_value;
};

struct _tagHiveKey {
    std::wstring m_strPath;                             // as created
    std::map<std::wstring, _tagHiveValue> m_mapValues;  // by folded name
};

// REG_SZ data of a text: UTF-16LE with its terminating zero.
std::vector<uint8_t> MakeRegSzData(const std::wstring& str);

class CHive {
public:
    // Reads the file; a missing file is an empty hive. Never writes.
    static CHive Load(const std::string& strFile);
    // Runs fnChange on the current hive under the hive's inter-process lock
    // and, when it returns true, replaces the file atomically. Returns false
    // when fnChange returns false or the file cannot be replaced.
    static bool Update(const std::string& strFile, const std::function<bool(CHive&)>& fnChange);

    static CHive Parse(const std::string& strText);
    std::string Serialize() const;

    // Keys by folded path ("" is the root and always exists).
    _tagHiveKey* FindKey(const std::wstring& strPath);
    const _tagHiveKey* FindKey(const std::wstring& strPath) const;
    // Creates the key and its missing parents; true when the key was new.
    bool AddKey(const std::wstring& strPath);
    // Removes the key and everything below it; false when it did not exist.
    bool RemoveTree(const std::wstring& strPath);
    const std::map<std::wstring, _tagHiveKey>& GetKeys() const { return m_mapKeys; }

    bool IsDamaged() const { return m_bDamaged; }

private:
    std::map<std::wstring, _tagHiveKey> m_mapKeys;  // by folded path
    bool m_bDamaged = false;
};

}  // namespace platform
