/*
 * Reads INI-style profile files on POSIX by streaming them line by line. CLineStream opens a
 * regular file and picks UTF-16LE, UTF-16BE or 8-bit from a byte-order mark in the first chunk. It
 * splits the bytes at newline or zero units and decodes each line to a wide string. ScanSection
 * drives it: it skips lines undecoded until a matching header, then passes each entry as a trimmed
 * key and value until the next header or until its callback stops. FillSection, ReadProfileString
 * and ReadProfileEntries turn those entries into a double-zero-ended list, a single value with a
 * default, or a vector. The wide-path overloads convert through HostOf first; a path that cannot
 * be converted becomes an empty host path, which reads as a file with no entries.
 */
#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "platform/NoCase.h"
#include "platform/Path.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

// Cap on the bytes kept for one line. A longer line is delivered cut to this length and the rest
// of it is dropped; the value is even, so a UTF-16 cut falls on a whole unit.
constexpr size_t kMaxLineBytes = 1 << 20;

// Chosen only by SkipBom from a byte-order mark at the start of the file; with no mark the file is
// 8-bit, which Decode reads as UTF-8 with a per-byte fallback.
enum E_PROFILE_ENCODING { E_ENC_8BIT, E_ENC_UTF16LE, E_ENC_UTF16BE };

// Splits a file into decoded lines and hands them to a callback until it
// returns false or the file ends.
class CLineStream {
public:
    explicit CLineStream(const std::string& strHostFile) {
        // O_NONBLOCK keeps the open from hanging on a FIFO or device before the S_ISREG check
        // below rejects it, and O_NOCTTY keeps a terminal from becoming the controlling terminal.
        m_nFd = open(strHostFile.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat st {};
        // A failed fstat or a non-regular file (directory, FIFO, device) leaves m_nFd at -1, so
        // ForEachLine delivers nothing.
        if (m_nFd >= 0 && (fstat(m_nFd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(m_nFd);
            m_nFd = -1;
        }
    }
    ~CLineStream() {
        if (m_nFd >= 0) close(m_nFd);
    }
    // The destructor closes m_nFd, so a copy would close the same descriptor twice.
    CLineStream(const CLineStream&) = delete;
    CLineStream& operator=(const CLineStream&) = delete;

    // Reads 64 KiB chunks and carries a partial line across chunks in strPending. The terminator
    // unit is removed before the callback sees a line, and a final line without a terminator is
    // still delivered. A false return from the callback stops all further reads.
    void ForEachLine(const std::function<bool(const std::string&)>& fnLine) {
        if (m_nFd < 0) return;
        std::string strChunk(64 * 1024, '\0');
        std::string strPending;  // undecoded bytes of the current line
        bool bFirst = true;
        bool bOverlong = false;
        for (;;) {
            const ssize_t nRead = read(m_nFd, strChunk.data(), strChunk.size());
            // A read error is handled like end of file; pending bytes are still delivered after
            // the loop.
            if (nRead <= 0) break;
            std::string_view data(strChunk.data(), static_cast<size_t>(nRead));
            if (bFirst) {
                bFirst = false;
                // The mark is looked for only in the first chunk, and it sets m_eEncoding before
                // nUnit is computed from it.
                data = SkipBom(data);
            }
            const size_t nUnit = m_eEncoding == E_ENC_8BIT ? 1 : 2;
            // A UTF-16 unit may straddle two chunks: finish it first.
            if (strPending.size() % nUnit != 0 && !data.empty()) {
                // Example (UTF-16LE): one chunk ends with the byte 0x0A and the next starts with
                // 0x00. The added byte completes the unit 0A 00, IsLineEnd sees a newline, and
                // those two bytes are cut off before the line is handed over.
                strPending += data.front();
                data.remove_prefix(1);
                if (IsLineEnd(strPending)) {
                    strPending.resize(strPending.size() - nUnit);
                    if (!bOverlong && !fnLine(strPending)) return;
                    strPending.clear();
                    bOverlong = false;
                } else if (bOverlong) {
                    strPending.clear();
                }
            }
            while (!data.empty()) {
                const size_t nEnd = FindLineEnd(data, nUnit);
                // nTake is the byte count before the terminator, or the whole rest of the chunk
                // when none is found.
                const size_t nTake = nEnd == std::string_view::npos ? data.size() : nEnd;
                if (!bOverlong) {
                    // While bOverlong is false, strPending is below the cap, so the room left
                    // cannot underflow.
                    strPending.append(
                        data.substr(0, std::min(nTake, kMaxLineBytes - strPending.size())));
                    if (strPending.size() >= kMaxLineBytes) {
                        // Keep the head of an absurd line, drop the rest of it.
                        strPending.resize(kMaxLineBytes - kMaxLineBytes % nUnit);
                        if (!fnLine(strPending)) return;
                        strPending.clear();
                        bOverlong = true;
                    }
                }
                if (nEnd == std::string_view::npos) {
                    if (bOverlong)
                        strPending.append(data.substr(data.size() - data.size() % nUnit));
                    break;
                }
                if (!bOverlong && !fnLine(strPending)) return;
                strPending.clear();
                bOverlong = false;
                // Skips the terminator unit as well as the line.
                data.remove_prefix(nEnd + nUnit);
            }
        }
        // The last, unterminated line; a line already cut was delivered, and the callback's answer
        // no longer matters.
        if (!strPending.empty() && !bOverlong) fnLine(strPending);
    }

    // The first character that is not a blank, without decoding the line;
    // zero for a blank line.
    wchar_t FirstChar(const std::string& str) const {
        // For UTF-8 this returns a lead byte rather than a code point, which is enough to compare
        // with '['. A trailing odd byte in UTF-16 is ignored.
        const size_t nUnit = m_eEncoding == E_ENC_8BIT ? 1 : 2;
        for (size_t i = 0; i + nUnit <= str.size(); i += nUnit) {
            const auto a = static_cast<unsigned char>(str[i]);
            wchar_t c = a;
            if (nUnit == 2) {
                const auto b = static_cast<unsigned char>(str[i + 1]);
                c = static_cast<wchar_t>(m_eEncoding == E_ENC_UTF16LE ? (a | (b << 8))
                                                                      : ((a << 8) | b));
            }
            if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\v' && c != L'\f') return c;
        }
        return L'\0';
    }

    std::wstring Decode(const std::string& str) const {
        std::wstring strOut;
        if (m_eEncoding == E_ENC_8BIT) {
            // An empty result for non-empty input is treated as invalid UTF-8, and each byte is
            // then mapped to the code point of its value.
            strOut = FromUtf8(str);
            if (strOut.empty() && !str.empty()) {
                for (char c : str) strOut += static_cast<wchar_t>(static_cast<unsigned char>(c));
            }
        } else {
            const bool bLe = m_eEncoding == E_ENC_UTF16LE;
            for (size_t i = 0; i + 1 < str.size(); i += 2) {
                const auto a = static_cast<unsigned char>(str[i]);
                const auto b = static_cast<unsigned char>(str[i + 1]);
                const char32_t u = bLe ? (a | (b << 8)) : ((a << 8) | b);
                // A high surrogate followed by a low one is combined. Example: D83D DE00 gives
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (u >= 0xD800 && u <= 0xDBFF && i + 3 < str.size()) {
                    const auto c = static_cast<unsigned char>(str[i + 2]);
                    const auto d = static_cast<unsigned char>(str[i + 3]);
                    const char32_t u2 = bLe ? (c | (d << 8)) : ((c << 8) | d);
                    if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                        strOut +=
                            static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
                        i += 2;
                        continue;
                    }
                }
                // A surrogate that is not part of a pair becomes U+FFFD.
                strOut += (u >= 0xD800 && u <= 0xDFFF) ? L'\xFFFD' : static_cast<wchar_t>(u);
            }
        }
        // Drops the CR of a CRLF ending, because only the LF was taken as the terminator.
        if (!strOut.empty() && strOut.back() == L'\r') strOut.pop_back();
        return strOut;
    }

private:
    std::string_view SkipBom(std::string_view data) {
        auto starts = [&](std::string_view bom) { return data.substr(0, bom.size()) == bom; };
        if (starts("\xFF\xFE")) {
            m_eEncoding = E_ENC_UTF16LE;
            return data.substr(2);
        }
        if (starts("\xFE\xFF")) {
            m_eEncoding = E_ENC_UTF16BE;
            return data.substr(2);
        }
        // A UTF-8 mark is skipped, and the encoding stays 8-bit.
        if (starts("\xEF\xBB\xBF")) return data.substr(3);
        return data;
    }

    // Offset of the next line end ("\n" or zero) in data, in whole units;
    // npos when the data hold none.
    size_t FindLineEnd(std::string_view data, size_t nUnit) const {
        // The explicit length 2 keeps the zero byte in the set; a plain "\n\0" literal would be
        // read as "\n" alone.
        if (nUnit == 1) return data.find_first_of(std::string_view("\n\0", 2));
        // nLo is the offset of a unit's low byte: 0 for LE, 1 for BE. Only even offsets are
        // tested, so a 0x0A byte inside another character is never taken as a line end.
        const size_t nLo = m_eEncoding == E_ENC_UTF16LE ? 0 : 1;
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            if (data[i + 1 - nLo] == 0 && (data[i + nLo] == '\n' || data[i + nLo] == 0)) return i;
        }
        return std::string_view::npos;
    }

    bool IsLineEnd(const std::string& str) const {
        if (m_eEncoding == E_ENC_8BIT) return str.back() == '\n' || str.back() == '\0';
        const size_t n = str.size();
        const auto lo = static_cast<unsigned char>(str[n - (m_eEncoding == E_ENC_UTF16LE ? 2 : 1)]);
        const auto hi = static_cast<unsigned char>(str[n - (m_eEncoding == E_ENC_UTF16LE ? 1 : 2)]);
        return hi == 0 && (lo == '\n' || lo == 0);
    }

    int m_nFd = -1;
    E_PROFILE_ENCODING m_eEncoding = E_ENC_8BIT;
};

// Uses the same blank set as FirstChar, so the skip test in ScanSection and the trimmed line agree
// on what a blank is.
std::wstring_view Trim(std::wstring_view str) {
    auto isBlank = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\v' || c == L'\f';
    };
    while (!str.empty() && isBlank(str.front())) str.remove_prefix(1);
    while (!str.empty() && isBlank(str.back())) str.remove_suffix(1);
    return str;
}

// Calls fnEntry(key, value, hasEquals) for each entry of the first section
// named strSection, until it returns false.
void ScanSection(const std::wstring& strSection, const std::string& strHostFile,
                 const std::function<bool(std::wstring_view, std::wstring_view, bool)>& fnEntry) {
    const std::wstring_view strWanted = Trim(strSection);
    bool bInside = false;
    CLineStream stream(strHostFile);
    stream.ForEachLine([&](const std::string& strBytes) {
        // Outside the section only headers matter: skip other lines undecoded.
        if (!bInside && stream.FirstChar(strBytes) != L'[') return true;
        const std::wstring strRaw = stream.Decode(strBytes);
        const std::wstring_view strLine = Trim(strRaw);
        if (strLine.empty()) return true;
        if (strLine.front() == L'[') {
            // A header after the wanted section ends the scan, so a later section with the same
            // name is never read.
            if (bInside) return false;  // the section is over
            std::wstring_view strName = strLine.substr(1);
            // Without ']' the rest of the line is the name. Example: "[ Fonts ]" gives " Fonts ",
            // which is trimmed to "Fonts" and compared without regard to case.
            if (const size_t nClose = strName.find(L']'); nClose != std::wstring_view::npos) {
                strName = strName.substr(0, nClose);
            }
            bInside = EqualsNoCase(Trim(strName), strWanted);
            return true;
        }
        // A ';' starts a comment line, and only lines inside the section get this check.
        if (!bInside || strLine.front() == L';') return true;
        const size_t nEq = strLine.find(L'=');
        // A line without '=' is passed whole, with an empty value and false.
        if (nEq == std::wstring_view::npos) return fnEntry(strLine, {}, false);
        // Splits at the first '=', so "a = b=c" gives key "a" and value "b=c".
        return fnEntry(Trim(strLine.substr(0, nEq)), Trim(strLine.substr(nEq + 1)), true);
    });
}

std::string HostOf(const std::wstring& strFile) {
    // An unconvertible path becomes an empty string, which the callers read as a file with no
    // entries.
    return ToHostPath(strFile).value_or(std::string());
}

// Fills pBuffer as the section readers of the header say. bWholeEntries
// leaves out an entry that does not fit instead of cutting it.
uint32_t FillSection(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                     const std::string& strHostFile, bool bWholeEntries) {
    if (!pBuffer || nSize == 0) return 0;
    // One or two characters cannot hold an entry plus two zeros; the smallest useful list is
    // "x\0\0" in three characters.
    if (nSize < 3) {
        std::fill(pBuffer, pBuffer + nSize, L'\0');
        return 0;
    }
    // Characters in use: each copied entry with its zero. The list's final
    // zero always needs one more, so nPos never passes nSize - 1.
    uint32_t nPos = 0;
    bool bCut = false;
    if (!strHostFile.empty()) {
        ScanSection(strSection, strHostFile,
                    [&](std::wstring_view strKey, std::wstring_view strValue, bool bEq) {
                        std::wstring strEntry(strKey);
                        if (bEq) {
                            strEntry += L'=';
                            strEntry += strValue;
                        }
                        // Room for the entry's zero and the list's final zero.
                        if (size_t(nPos) + strEntry.size() + 2 > nSize) {
                            // Stops at the first entry that does not fit, without trying smaller
                            // entries after it, and the result is not marked as cut.
                            if (bWholeEntries) return false;
                            // A cut list ends with two zeros at nSize - 2 and
                            // nSize - 1; a buffer filled to nSize - 1 already
                            // has no room for any part of this entry.
                            const uint32_t nFit = nPos < nSize - 2 ? nSize - 2 - nPos : 0;
                            // Example: nSize 10, nPos 5 and entry "abcdef" give 5 + 6 + 2 > 10, so
                            // nFit = 3. "abc" goes to positions 5 to 7, zeros to 8 and 9, and the
                            // result is 8.
                            std::copy_n(strEntry.begin(), nFit, pBuffer + nPos);
                            bCut = true;
                            return false;
                        }
                        std::copy(strEntry.begin(), strEntry.end(), pBuffer + nPos);
                        nPos += static_cast<uint32_t>(strEntry.size());
                        pBuffer[nPos++] = L'\0';
                        return true;
                    });
    }
    if (bCut) {
        pBuffer[nSize - 2] = L'\0';
        pBuffer[nSize - 1] = L'\0';
        return nSize - 2;
    }
    // Closes the list with its final zero. For an empty list, positions 0 and 1 are both zero,
    // which nSize >= 3 leaves room for.
    pBuffer[nPos] = L'\0';
    if (nPos == 0) pBuffer[1] = L'\0';
    return nPos;
}

}  // namespace

uint32_t ReadProfileSectionHost(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                const std::string& strHostFile) {
    // The cutting variant: a list that overflows ends with part of the entry that did not fit.
    return FillSection(strSection, pBuffer, nSize, strHostFile, false);
}

uint32_t ReadProfileSection(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                            const std::wstring& strFile) {
    return ReadProfileSectionHost(strSection, pBuffer, nSize, HostOf(strFile));
}

uint32_t ReadProfileSectionWhole(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                 const std::wstring& strFile) {
    return FillSection(strSection, pBuffer, nSize, HostOf(strFile), true);
}

uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::string& strHostFile) {
    if (!pBuffer || nSize == 0) return 0;
    std::optional<std::wstring> found;
    const std::wstring_view strWantedKey = Trim(strKey);
    if (!strHostFile.empty()) {
        ScanSection(strSection, strHostFile,
                    [&](std::wstring_view strName, std::wstring_view strValue, bool bEq) {
                        if (!bEq || !EqualsNoCase(strName, strWantedKey)) return true;
                        // One pair of matching outer quotes is removed: "'x'" gives x. A lone
                        // quote character stays, because the size is below 2.
                        if (strValue.size() >= 2 &&
                            (strValue.front() == L'"' || strValue.front() == L'\'') &&
                            strValue.back() == strValue.front()) {
                            strValue = strValue.substr(1, strValue.size() - 2);
                        }
                        // The first matching key wins, and a found empty value is returned as
                        // empty rather than replaced by the default.
                        found = std::wstring(strValue);
                        return false;
                    });
    }
    // The default is used when the file, the section or the key is missing.
    const std::wstring& strResult = found ? *found : strDefault;
    // nSize > 0 was checked, so nSize - 1 cannot wrap. The copy is cut to leave room for the zero,
    // and the count returned excludes that zero.
    const uint32_t nCopy = static_cast<uint32_t>(std::min<size_t>(strResult.size(), nSize - 1));
    std::copy_n(strResult.begin(), nCopy, pBuffer);
    pBuffer[nCopy] = L'\0';
    return nCopy;
}

uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::wstring& strFile) {
    return ReadProfileString(strSection, strKey, strDefault, pBuffer, nSize, HostOf(strFile));
}

std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::wstring& strFile) {
    return ReadProfileEntries(strSection, HostOf(strFile));
}

std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::string& strHostFile) {
    // Entries come in file order, as "key=value" or as the bare line; comments and blank lines are
    // not included.
    std::vector<std::wstring> vecEntries;
    ScanSection(strSection, strHostFile,
                [&](std::wstring_view strKey, std::wstring_view strValue, bool bEq) {
                    std::wstring strEntry(strKey);
                    if (bEq) {
                        strEntry += L'=';
                        strEntry += strValue;
                    }
                    vecEntries.push_back(std::move(strEntry));
                    return true;
                });
    return vecEntries;
}

}  // namespace platform
