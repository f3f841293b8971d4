/*
 * Stores a registry hive as a text file on a posix host, and converts between that text and
 * CHive's in-memory maps. Parse reads the file line by line through the quoting, escaping and
 * value-data helpers; Serialize writes the same form back, choosing the sz, dword or hex form for
 * each value. Update serializes writers across processes with flock on a side ".lock" file,
 * re-reads the hive under that lock, lets the caller change it, and renames a fully written,
 * fsynced temporary file over the original, so readers see either the old file or the new one.
 * Keys and value names are looked up by their case-folded form, while the spelling they were
 * created with is kept.
 */
#include "platform/Hive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/NoCase.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

// Only the first line is checked against this header; a file with a different first line is still
// parsed but is marked damaged.
constexpr const char* kHeader = "RW-HIVE 1";

// ---- Text helpers ----------------------------------------------------------

std::string Escape(const std::string& str) {
    // Only backslash, quote and control bytes are escaped; bytes of 0x80 and above (UTF-8) pass
    // through unchanged. A tab becomes \x09 and a quote becomes \".
    static const char* const kHex = "0123456789abcdef";
    std::string strOut;
    for (char c : str) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            strOut += '\\';
            strOut += c;
        } else if (b < 0x20 || b == 0x7F) {
            strOut += "\\x";
            strOut += kHex[b >> 4];
            strOut += kHex[b & 15];
        } else {
            strOut += c;
        }
    }
    return strOut;
}

// Returns -1 for anything that is not a hex digit, and every caller checks for that.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped text starting at str[nPos] == '"'; advances past
// the closing quote. nullopt on a malformed text.
std::optional<std::wstring> ReadQuoted(const std::string& str, size_t& nPos) {
    // Raw bytes are collected first and decoded from UTF-8 once, so a \xHH escape can supply one
    // byte of a multi-byte character. A line that ends before the closing quote gives nullopt.
    if (nPos >= str.size() || str[nPos] != '"') return std::nullopt;
    std::string strBytes;
    for (++nPos; nPos < str.size(); ++nPos) {
        const char c = str[nPos];
        if (c == '"') {
            ++nPos;
            std::wstring strWide = FromUtf8(strBytes);
            // An empty result from non-empty bytes is taken as invalid UTF-8.
            if (strWide.empty() && !strBytes.empty()) return std::nullopt;
            return strWide;
        }
        if (c != '\\') {
            strBytes += c;
            continue;
        }
        // A backslash as the last byte of the line has nothing to escape, so the text is
        // malformed.
        if (++nPos >= str.size()) return std::nullopt;
        const char e = str[nPos];
        if (e == '\\' || e == '"') {
            strBytes += e;
        } else if (e == 'x' && nPos + 2 < str.size() && HexDigit(str[nPos + 1]) >= 0 &&
                   HexDigit(str[nPos + 2]) >= 0) {
            // \x needs two hex digits, both inside the line; the check nPos + 2 < size guarantees
            // this, and nPos skips them here while the loop's ++nPos steps past the last one.
            strBytes += static_cast<char>(HexDigit(str[nPos + 1]) * 16 + HexDigit(str[nPos + 2]));
            nPos += 2;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace

// Code points at or above 0x10000 become a surrogate pair. For example, 0x1F600 gives 0xD83D and
// 0xDE00, stored as the bytes 3D D8 00 DE. The closing put(0) adds two zero bytes, so "abc" takes
// 8 bytes.
std::vector<uint8_t> MakeRegSzData(const std::wstring& str) {
    std::vector<uint8_t> vec;
    auto put = [&](uint32_t u) {
        vec.push_back(static_cast<uint8_t>(u & 0xFF));
        vec.push_back(static_cast<uint8_t>(u >> 8));
    };
    for (wchar_t wc : str) {
        const auto c = static_cast<uint32_t>(wc);
        if (c >= 0x10000) {
            put(0xD800 + ((c - 0x10000) >> 10));
            put(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            put(c);
        }
    }
    put(0);
    return vec;
}

namespace {

// The text of REG_SZ bytes written as sz:"...": zero-ended UTF-16LE without
// inner zeros or broken surrogates; nullopt otherwise (then written as hex).
std::optional<std::wstring> TextOfUtf16(const std::vector<uint8_t>& vec) {
    // The data must be an even, non-empty number of bytes ending in a zero unit. For example, "hi"
    // is 68 00 69 00 00 00: six bytes, and nUnits is 2, which excludes the terminator.
    if (vec.size() < 2 || vec.size() % 2 != 0 || vec[vec.size() - 1] != 0 ||
        vec[vec.size() - 2] != 0) {
        return std::nullopt;
    }
    std::wstring str;
    const size_t nUnits = vec.size() / 2 - 1;
    for (size_t i = 0; i < nUnits; ++i) {
        const uint32_t u = vec[2 * i] | (vec[2 * i + 1] << 8);
        if (u == 0) return std::nullopt;
        // A high surrogate followed by a low one combines into one character. A lone surrogate,
        // including a high surrogate in the last unit, rejects the text, and so does an inner
        // zero; such data is then written in hex, so its bytes survive unchanged.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < nUnits) {
            const uint32_t u2 = vec[2 * i + 2] | (vec[2 * i + 3] << 8);
            if (u2 < 0xDC00 || u2 > 0xDFFF) return std::nullopt;
            str += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            str += static_cast<wchar_t>(u);
        }
    }
    return str;
}

// Parses the data part of a value line: "sz:...", "dword:...", "hex(N):...".
std::optional<_tagRegValue> ParseData(const std::string& str) {
    _tagRegValue value;
    if (str.starts_with("sz:")) {
        size_t nPos = 3;
        auto text = ReadQuoted(str, nPos);
        if (!text || nPos != str.size()) return std::nullopt;
        value.m_nType = REG_SZ;
        value.m_vecData = MakeRegSzData(*text);
        return value;
    }
    if (str.starts_with("dword:")) {
        // Exactly eight hex digits are required, and they are stored little-endian. For example,
        // dword:0008235c becomes the bytes 5c 23 08 00.
        if (str.size() != 6 + 8) return std::nullopt;
        uint32_t n = 0;
        for (size_t i = 6; i < str.size(); ++i) {
            const int d = HexDigit(str[i]);
            if (d < 0) return std::nullopt;
            n = (n << 4) | static_cast<uint32_t>(d);
        }
        value.m_nType = REG_DWORD;
        for (int i = 0; i < 4; ++i) value.m_vecData.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return value;
    }
    if (str.starts_with("hex(")) {
        const size_t nClose = str.find("):");
        // The type is the decimal digits between "hex(" and "):". nClose == 4 means there are no
        // digits, and nClose > 14 means more than ten. Values above 32 bits are rejected below.
        if (nClose == std::string::npos || nClose == 4 || nClose > 14) return std::nullopt;
        uint64_t nType = 0;
        for (size_t i = 4; i < nClose; ++i) {
            if (str[i] < '0' || str[i] > '9') return std::nullopt;
            nType = nType * 10 + static_cast<uint64_t>(str[i] - '0');
        }
        if (nType > 0xFFFFFFFFu) return std::nullopt;
        value.m_nType = static_cast<uint32_t>(nType);
        const std::string strBytes = str.substr(nClose + 2);
        // Each byte takes two hex digits plus a comma, except the last one, so the stride is 3.
        // For "01,ff", i=0 reads 01 and checks the comma at index 2; i=3 reads ff, and i+2 equals
        // the size, so there is no comma to check. Nothing after the colon gives empty data.
        for (size_t i = 0; i < strBytes.size(); i += 3) {
            if (i + 2 > strBytes.size() || HexDigit(strBytes[i]) < 0 ||
                HexDigit(strBytes[i + 1]) < 0)
                return std::nullopt;
            if (i + 2 < strBytes.size() && strBytes[i + 2] != ',') return std::nullopt;
            value.m_vecData.push_back(
                static_cast<uint8_t>(HexDigit(strBytes[i]) * 16 + HexDigit(strBytes[i + 1])));
        }
        // A trailing comma would otherwise be accepted by the loop, because the comma check needs
        // a byte after it.
        if (!strBytes.empty() && strBytes.back() == ',') return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::string SerializeData(const _tagRegValue& value) {
    if (value.m_nType == REG_SZ) {
        // The sz form is used only when the bytes decode cleanly. A non-empty text whose UTF-8
        // form comes out empty falls back to hex.
        if (auto text = TextOfUtf16(value.m_vecData)) {
            const std::string strUtf8 = ToUtf8(*text);
            if (!strUtf8.empty() || text->empty()) return "sz:\"" + Escape(strUtf8) + "\"";
        }
    }
    // The dword form is used only for exactly four bytes; any other REG_DWORD data is written as
    // hex, with the type in decimal.
    if (value.m_nType == REG_DWORD && value.m_vecData.size() == 4) {
        const uint32_t n = value.m_vecData[0] | (value.m_vecData[1] << 8) |
                           (value.m_vecData[2] << 16) |
                           (static_cast<uint32_t>(value.m_vecData[3]) << 24);
        char szBuf[16];
        std::snprintf(szBuf, sizeof szBuf, "%08x", n);
        return std::string("dword:") + szBuf;
    }
    std::string strOut = "hex(" + std::to_string(value.m_nType) + "):";
    static const char* const kHex = "0123456789abcdef";
    for (size_t i = 0; i < value.m_vecData.size(); ++i) {
        if (i) strOut += ',';
        strOut += kHex[value.m_vecData[i] >> 4];
        strOut += kHex[value.m_vecData[i] & 15];
    }
    return strOut;
}

// Splits a key path into its components (empty ones dropped).
std::vector<std::wstring> SplitPath(const std::wstring& strPath) {
    // Leading, trailing and doubled backslashes give no component, so "\\A\\\\B\\" splits into {A,
    // B}.
    std::vector<std::wstring> vec;
    std::wstring strPart;
    for (wchar_t c : strPath) {
        if (c == L'\\') {
            if (!strPart.empty()) vec.push_back(std::move(strPart));
            strPart.clear();
        } else {
            strPart += c;
        }
    }
    if (!strPart.empty()) vec.push_back(std::move(strPart));
    return vec;
}

// ---- File helpers ----------------------------------------------------------

bool ReadWholeFile(const std::string& strFile, std::string& strOut) {
    // O_NONBLOCK keeps the open from blocking on a FIFO, which the S_ISREG check then rejects.
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int nFd = open(strFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (nFd < 0) return false;
    struct stat st {};
    if (fstat(nFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(nFd);
        return false;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(nFd, buf, sizeof buf)) > 0) strOut.append(buf, static_cast<size_t>(n));
    close(nFd);
    // True only when read reached the end of the file. After a read error, strOut may still hold
    // part of the file.
    return n == 0;
}

bool WriteWholeFile(const std::string& strFile, const std::string& strBytes) {
    // The file is created with mode 0600 and truncated if it exists. fsync runs before close, so
    // the bytes are on disk before Update renames the file; both results must succeed.
    const int nFd = open(strFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (nFd < 0) return false;
    size_t nDone = 0;
    while (nDone < strBytes.size()) {
        const ssize_t n = write(nFd, strBytes.data() + nDone, strBytes.size() - nDone);
        if (n <= 0) {
            close(nFd);
            return false;
        }
        nDone += static_cast<size_t>(n);
    }
    const bool bSynced = fsync(nFd) == 0;
    return close(nFd) == 0 && bSynced;
}

// "a/b/c" gives "a/b", "/a" gives "/" (nSlash 0 keeps one character), and "c" gives ".".
std::string FolderOf(const std::string& strFile) {
    const size_t nSlash = strFile.rfind('/');
    return nSlash == std::string::npos ? std::string(".") : strFile.substr(0, nSlash ? nSlash : 1);
}

}  // namespace

// ---- CHive -----------------------------------------------------------------

CHive CHive::Parse(const std::string& strText) {
    CHive hive;
    // The root key exists even for empty text.
    hive.AddKey(L"");
    _tagHiveKey* pKey = nullptr;
    size_t nStart = 0;
    bool bFirst = true;
    while (nStart < strText.size()) {
        const size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos) {
            hive.m_bDamaged = true;  // the file was cut inside its last line
            break;
        }
        std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        // A carriage return before the newline is dropped, so files with CRLF line endings parse
        // too.
        if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
        // If the first line is not the header, it is not skipped; it falls through and is parsed
        // as content.
        if (bFirst) {
            bFirst = false;
            if (strLine == kHeader) continue;
            hive.m_bDamaged = true;
        }
        // Empty lines and lines starting with ';' are ignored without marking the hive damaged.
        if (strLine.empty() || strLine[0] == ';') continue;
        if (strLine[0] == '[') {
            // Any section line, even a malformed one, ends the previous key, so value lines after
            // a bad header are dropped and mark the hive damaged rather than landing in the wrong
            // key.
            pKey = nullptr;
            if (strLine.size() < 2 || strLine.back() != ']') {
                hive.m_bDamaged = true;
                continue;
            }
            const std::string strBody = strLine.substr(1, strLine.size() - 2);
            std::wstring strPath = FromUtf8(strBody);
            if (strPath.empty() && !strBody.empty()) {
                hive.m_bDamaged = true;
                continue;
            }
            // AddKey also creates missing parents; FindKey then returns the key under its folded
            // path.
            hive.AddKey(strPath);
            pKey = hive.FindKey(strPath);
            continue;
        }
        std::optional<std::wstring> name;
        size_t nPos = 0;
        // '@' names the default value, stored with an empty name.
        if (strLine[0] == '@') {
            name = std::wstring();
            nPos = 1;
        } else {
            name = ReadQuoted(strLine, nPos);
        }
        std::optional<_tagRegValue> value;
        if (name && nPos < strLine.size() && strLine[nPos] == '=')
            value = ParseData(strLine.substr(nPos + 1));
        // A value line before any valid key header, or one that does not parse, is dropped.
        if (!pKey || !value) {
            hive.m_bDamaged = true;
            continue;
        }
        // A later line whose name folds to the same key replaces the earlier value and takes its
        // spelling.
        pKey->m_mapValues[FoldCase(*name)] = _tagHiveValue{*name, std::move(*value)};
    }
    return hive;
}

std::string CHive::Serialize() const {
    std::string strOut = std::string(kHeader) + "\n";
    // std::map iterates in folded-path order, so the root "" comes first as "[]" and a parent
    // sorts before its children. Every key is written even with no values, so empty keys survive a
    // round trip.
    for (const auto& [strFolded, key] : m_mapKeys) {
        strOut += "[" + ToUtf8(key.m_strPath) + "]\n";
        for (const auto& [strFoldedName, value] : key.m_mapValues) {
            // An empty name is written as '@', which Parse reads back as the default value.
            strOut += value.m_strName.empty() ? std::string("@")
                                              : "\"" + Escape(ToUtf8(value.m_strName)) + "\"";
            strOut += "=" + SerializeData(value.m_value) + "\n";
        }
    }
    return strOut;
}

_tagHiveKey* CHive::FindKey(const std::wstring& strPath) {
    // Lookup folds case but does not split the path, so "A\\B" and "a\\b" find the same key.
    auto it = m_mapKeys.find(FoldCase(strPath));
    return it == m_mapKeys.end() ? nullptr : &it->second;
}

const _tagHiveKey* CHive::FindKey(const std::wstring& strPath) const {
    auto it = m_mapKeys.find(FoldCase(strPath));
    return it == m_mapKeys.end() ? nullptr : &it->second;
}

bool CHive::AddKey(const std::wstring& strPath) {
    const std::vector<std::wstring> vecParts = SplitPath(strPath);
    // The root is inserted if missing, so a hive built without Parse or Load still has it.
    m_mapKeys.try_emplace(L"", _tagHiveKey{L"", {}});
    std::wstring strPrefix;
    bool bNew = false;
    for (const auto& strPart : vecParts) {
        if (!strPrefix.empty()) strPrefix += L'\\';
        strPrefix += strPart;
        // try_emplace leaves an existing key alone, so each key keeps the spelling of the call
        // that created it. bNew reflects only the last component, and an empty path returns false.
        bNew = m_mapKeys.try_emplace(FoldCase(strPrefix), _tagHiveKey{strPrefix, {}}).second;
    }
    return bNew;
}

bool CHive::RemoveTree(const std::wstring& strPath) {
    const std::wstring strFolded = FoldCase(strPath);
    // The root cannot be removed.
    if (strFolded.empty() || !m_mapKeys.erase(strFolded)) return false;
    // All descendants start with the folded path plus a backslash, and in the sorted map they sit
    // next to each other from lower_bound on. Removing "a" takes "a\\b" and "a\\b\\c" but keeps
    // "ab".
    const std::wstring strBelow = strFolded + L'\\';
    for (auto it = m_mapKeys.lower_bound(strBelow);
         it != m_mapKeys.end() && it->first.starts_with(strBelow);) {
        it = m_mapKeys.erase(it);
    }
    return true;
}

CHive CHive::Load(const std::string& strFile) {
    std::string strText;
    // Any read failure (missing, not a regular file, read error) gives an empty hive that is not
    // marked damaged.
    if (!ReadWholeFile(strFile, strText)) {
        CHive hive;
        hive.AddKey(L"");
        return hive;
    }
    return Parse(strText);
}

bool CHive::Update(const std::string& strFile, const std::function<bool(CHive&)>& fnChange) {
    std::error_code ec;
    // Errors are ignored here; if the folder is still missing, the open of the lock file fails and
    // Update returns false.
    std::filesystem::create_directories(FolderOf(strFile), ec);
    const std::string strLock = strFile + ".lock";
    // The lock lives in a separate file, so the hive itself can be replaced by rename while the
    // lock is held. Any process calling Update on this file waits here for the previous writer.
    const int nLock = open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (nLock < 0) return false;
    while (flock(nLock, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(nLock);
            return false;
        }
    }
    bool bDone = false;
    std::string strOld;
    // The file is re-read under the lock, so a change made by the previous writer is never lost.
    const bool bHadFile = ReadWholeFile(strFile, strOld);
    // Load of an empty path fails to open and so yields an empty hive with its root.
    CHive hive = bHadFile ? Parse(strOld) : Load(std::string());
    if (fnChange(hive)) {
        // Keep what could not be read before it is written over.
        const bool bSaved =
            !bHadFile || !hive.m_bDamaged || WriteWholeFile(strFile + ".damaged", strOld);
        // The temporary file sits next to the hive, so the rename stays within one file system;
        // the process id keeps its name per process.
        const std::string strTemp = strFile + ".tmp-" + std::to_string(getpid());
        if (bSaved && WriteWholeFile(strTemp, hive.Serialize())) {
            // rename replaces the hive in one step. On failure the temporary file is removed and
            // the old hive is left untouched.
            bDone = rename(strTemp.c_str(), strFile.c_str()) == 0;
            if (!bDone) unlink(strTemp.c_str());
        }
    }
    // The lock is released only after the rename, so the next writer reads the new file.
    flock(nLock, LOCK_UN);
    close(nLock);
    return bDone;
}

}  // namespace platform
