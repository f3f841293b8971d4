#pragma once
// Reader of profile (INI) files with the Windows rules:
//  - "[name]" starts a section; section and key names compare without regard
//    to case; the first section of a name is the one read;
//  - "key=value" lines, blanks around the key and the value dropped; lines
//    starting with ";" and blank lines are skipped; a line without "=" is an
//    entry of its own; duplicate keys are all kept, in file order;
//  - files are UTF-16 (little or big endian) with a byte-order mark, UTF-8
//    with or without one, or 8-bit (a line that is not UTF-8 is read as
//    Latin-1); "\r\n", "\n" and zero characters end a line.
// The file is streamed: reading stops once the section is over or the
// buffer is full, so a file far larger than the buffer costs no memory;
// lines longer than 1 MiB are cut. A missing, unreadable or non-regular file
// reads as empty. Nothing ever hangs or throws. Any thread.
//
// Files are named by Windows paths (mapped through Path.h); the *Host
// variants take host paths for the platform's own files.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// As GetPrivateProfileSectionW: fills pBuffer (nSize wide characters) with
// the section's entries, each ended by a zero character, the list ended by
// an extra zero. Returns the number of characters copied without the final
// zero; when the entries do not fit, they are cut, the buffer still ends in
// two zeros, and the result is nSize - 2.
uint32_t ReadProfileSection(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                            const std::wstring& strFile);
uint32_t ReadProfileSectionHost(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                const std::string& strHostFile);

// As ReadProfileSection, but only whole entries: the first entry that does
// not fit is left out with every entry after it, so no value arrives cut.
// The buffer holds the entries that fit, each ended by a zero character, and
// the list's final zero; returns the characters used without that zero.
uint32_t ReadProfileSectionWhole(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                 const std::wstring& strFile);

// As GetPrivateProfileStringW for one key: the first value of the key in the
// section (surrounding quotes removed), else strDefault; copied into pBuffer
// cut to nSize - 1 characters and zero-ended. Returns the characters copied.
uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::wstring& strFile);
uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::string& strHostFile);

// The section's entries as "key=value" texts (or bare lines), no buffer
// limit. Empty when the file or the section is missing.
std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::wstring& strFile);
std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::string& strHostFile);

}  // namespace platform
