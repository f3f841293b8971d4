// CDuiString: the toolkit's wide string, a thin value type over std::wstring with
// the operations window code uses (Format, comparisons, conversion to LPCTSTR).
#pragma once

#include <string>

#include "toolkit/WinDef.h"

namespace DuiLib {

// Holds one std::wstring. Most inputs taking LPCTSTR treat null as the empty string, while Find
// with a null string returns -1 and Replace with a null source returns 0.
class CDuiString {
public:
    CDuiString() = default;
    CDuiString(LPCTSTR pstr) : m_str(pstr ? pstr : L"") {}
    // Takes exactly nLength characters from pstr, even past a terminator. A null pstr gives an
    // empty string.
    CDuiString(LPCTSTR pstr, int nLength)
        : m_str(pstr ? std::wstring(pstr, static_cast<size_t>(nLength)) : L"") {}
    CDuiString(const std::wstring& str) : m_str(str) {}
    // Implicit from one character, so a wchar_t argument converts to a one-character string.
    CDuiString(wchar_t ch) : m_str(1, ch) {}

    bool IsEmpty() const { return m_str.empty(); }
    int GetLength() const { return static_cast<int>(m_str.size()); }
    void Empty() { m_str.clear(); }
    // The pointer stays valid only until the string is next changed or destroyed, and the same
    // holds for the conversion operator below.
    LPCTSTR GetData() const { return m_str.c_str(); }
    const std::wstring& Str() const { return m_str; }
    operator LPCTSTR() const { return m_str.c_str(); }
    // Uses at(), so an index outside 0..GetLength()-1, negative ones included, throws
    // std::out_of_range.
    wchar_t GetAt(int nIndex) const { return m_str.at(static_cast<size_t>(nIndex)); }
    wchar_t operator[](int nIndex) const { return m_str.at(static_cast<size_t>(nIndex)); }

    CDuiString& operator=(LPCTSTR pstr) {
        m_str = pstr ? pstr : L"";
        return *this;
    }
    CDuiString& operator+=(const CDuiString& str) {
        m_str += str.m_str;
        return *this;
    }
    CDuiString& operator+=(LPCTSTR pstr) {
        m_str += pstr ? pstr : L"";
        return *this;
    }
    CDuiString& operator+=(wchar_t ch) {
        m_str += ch;
        return *this;
    }
    friend CDuiString operator+(const CDuiString& a, const CDuiString& b) {
        return CDuiString(a.m_str + b.m_str);
    }
    friend CDuiString operator+(const CDuiString& a, LPCTSTR b) {
        return CDuiString(a.m_str + (b ? b : L""));
    }

    // Equality and ordering are exact and go by code unit. operator< lets the type serve as a key
    // in ordered containers.
    bool operator==(const CDuiString& other) const { return m_str == other.m_str; }
    bool operator==(LPCTSTR pstr) const { return m_str == (pstr ? pstr : L""); }
    bool operator!=(LPCTSTR pstr) const { return !(*this == pstr); }
    bool operator<(const CDuiString& other) const { return m_str < other.m_str; }

    // Returns negative, zero or positive as std::wstring::compare does. A null pstr compares as
    // empty.
    int Compare(LPCTSTR pstr) const { return m_str.compare(pstr ? pstr : L""); }
    int CompareNoCase(LPCTSTR pstr) const;
    void MakeUpper();
    void MakeLower();
    CDuiString Left(int nLength) const;
    CDuiString Mid(int nPos, int nLength = -1) const;
    CDuiString Right(int nLength) const;
    int Find(wchar_t ch, int nPos = 0) const;
    int Find(LPCTSTR pstr, int nPos = 0) const;
    int ReverseFind(wchar_t ch) const;
    int Replace(LPCTSTR pstrFrom, LPCTSTR pstrTo);

    // printf-style formatting with wide format text (%d, %s for wide strings, %02d...).
    // Returns the length of the result; a format error leaves an empty string.
    int Format(LPCTSTR pstrFormat, ...);

private:
    // The only state; every operation reads or rewrites it.
    std::wstring m_str;
};

}  // namespace DuiLib
