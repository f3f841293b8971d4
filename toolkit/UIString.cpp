/*
 * Implements the CDuiString operations that need more than one std::wstring call: case folding,
 * clamped substrings, searches that answer -1 for not found, replace-all and printf formatting.
 * Case changes go character by character through towlower and towupper, so they follow the current
 * C locale and never change the length.
 */
#include "toolkit/UIString.h"

#include <algorithm>
#include <cstdarg>
#include <cwchar>
#include <cwctype>
#include <vector>

namespace DuiLib {

// Lowercases copies of both strings and then compares them. A null pstr compares as empty.
int CDuiString::CompareNoCase(LPCTSTR pstr) const {
    std::wstring a = m_str;
    std::wstring b = pstr ? pstr : L"";
    for (auto& c : a) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    for (auto& c : b) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return a.compare(b);
}

void CDuiString::MakeUpper() {
    for (auto& c : m_str) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
}

void CDuiString::MakeLower() {
    for (auto& c : m_str) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

// nLength is clamped to 0..GetLength(): Left(-1) is empty, and Left(99) on a 5-character string is
// the whole string.
CDuiString CDuiString::Left(int nLength) const {
    return CDuiString(m_str.substr(0, static_cast<size_t>(std::clamp(nLength, 0, GetLength()))));
}

CDuiString CDuiString::Mid(int nPos, int nLength) const {
    // A start at or past the end gives an empty string. A negative nLength takes the rest, and a
    // count past the end is cut short by substr.
    if (nPos < 0 || nPos >= GetLength()) return CDuiString();
    size_t nCount = nLength < 0 ? std::wstring::npos : static_cast<size_t>(nLength);
    return CDuiString(m_str.substr(static_cast<size_t>(nPos), nCount));
}

CDuiString CDuiString::Right(int nLength) const {
    // Clamped like Left: Right(2) on "abcde" starts at 5-2=3 and gives "de".
    int n = std::clamp(nLength, 0, GetLength());
    return CDuiString(m_str.substr(m_str.size() - static_cast<size_t>(n)));
}

int CDuiString::Find(wchar_t ch, int nPos) const {
    // nPos equal to the length is allowed and simply finds nothing.
    if (nPos < 0 || nPos > GetLength()) return -1;
    size_t n = m_str.find(ch, static_cast<size_t>(nPos));
    return n == std::wstring::npos ? -1 : static_cast<int>(n);
}

int CDuiString::Find(LPCTSTR pstr, int nPos) const {
    if (!pstr || nPos < 0 || nPos > GetLength()) return -1;
    size_t n = m_str.find(pstr, static_cast<size_t>(nPos));
    return n == std::wstring::npos ? -1 : static_cast<int>(n);
}

int CDuiString::ReverseFind(wchar_t ch) const {
    size_t n = m_str.rfind(ch);
    return n == std::wstring::npos ? -1 : static_cast<int>(n);
}

int CDuiString::Replace(LPCTSTR pstrFrom, LPCTSTR pstrTo) {
    if (!pstrFrom || !*pstrFrom) return 0;
    std::wstring strFrom = pstrFrom;
    std::wstring strTo = pstrTo ? pstrTo : L"";
    int nCount = 0;
    size_t nPos = 0;
    while ((nPos = m_str.find(strFrom, nPos)) != std::wstring::npos) {
        m_str.replace(nPos, strFrom.size(), strTo);
        // The search resumes past the inserted text, so a replacement that contains the searched
        // text is not replaced again: replacing "a" with "aa" in "aa" gives "aaaa" and returns 2.
        nPos += strTo.size();
        ++nCount;
    }
    return nCount;
}

int CDuiString::Format(LPCTSTR pstrFormat, ...) {
    m_str.clear();
    if (!pstrFormat) return 0;
    // Windows' wide printf takes %s as a wide string; glibc wants %ls.
    std::wstring strFormat;
    // Rewrites the format. After each %, it copies flags, width and precision, then puts l before
    // s or c, so "%-5s" becomes "%-5ls". A %% passes through unchanged.
    for (const wchar_t* p = pstrFormat; *p; ++p) {
        strFormat += *p;
        if (*p != L'%') continue;
        ++p;
        if (*p == L'%') {
            strFormat += *p;
            continue;
        }
        while (*p && std::wcschr(L"-+ #0123456789.*", *p)) strFormat += *p++;
        // A format that ends in the middle of a specifier stops here, and the partial specifier is
        // kept.
        if (!*p) break;
        if (*p == L's' || *p == L'c') strFormat += L'l';
        strFormat += *p;
    }
    std::vector<wchar_t> buf(256);
    for (int nTry = 0; nTry < 8; ++nTry) {
        // The argument list is restarted on every try, because vswprintf consumes it.
        va_list args;
        va_start(args, pstrFormat);
        int n = std::vswprintf(buf.data(), buf.size(), strFormat.c_str(), args);
        va_end(args);
        if (n >= 0) {
            m_str.assign(buf.data(), static_cast<size_t>(n));
            return n;
        }
        // A negative result covers both a buffer that is too small and a format error. The buffer
        // grows 256, 1024, 4096 and so on for up to 8 tries, and after the last try m_str stays
        // empty and the result is 0.
        buf.resize(buf.size() * 4);
    }
    return 0;
}

}  // namespace DuiLib
