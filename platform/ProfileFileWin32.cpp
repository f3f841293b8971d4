// Profile files on Windows: the system's own reader (GetPrivateProfileSectionW
// and GetPrivateProfileStringW). Host paths are Windows paths in UTF-8.
#include "platform/ProfileFile.h"

#include <windows.h>

#include <algorithm>

#include "platform/Utf8.h"

namespace platform {
namespace {

// The system reads a relative name from the Windows folder; ours never do.
bool Usable(const std::wstring& strFile) {
    // Also rejects names with an embedded zero, which the C string passed to the system would cut
    // short.
    return !strFile.empty() && strFile.find(L'\0') == std::wstring::npos;
}

// The whole section, however long, as the system's list of zero-ended
// entries (without the list's final zero).
std::wstring WholeSection(const std::wstring& strSection, const std::wstring& strFile) {
    if (!Usable(strFile)) return {};
    // Starts with 4096 characters and grows fourfold until the list comes back at least two
    // characters short of the buffer, or until the buffer reaches 64 Mi characters. Example: a
    // result of 4094 in 4096 retries with 16384.
    std::wstring strBuffer(4096, L'\0');
    for (;;) {
        const DWORD nResult =
            GetPrivateProfileSectionW(strSection.c_str(), strBuffer.data(),
                                      static_cast<DWORD>(strBuffer.size()), strFile.c_str());
        // A list that did not fit comes back as size - 2.
        if (nResult + 2 < strBuffer.size() || strBuffer.size() >= (64u << 20)) {
            // The min keeps a result larger than the buffer from extending the string.
            strBuffer.resize(std::min<size_t>(nResult, strBuffer.size()));
            return strBuffer;
        }
        // A result of exactly size - 2 cannot be told apart from a list that did not fit, so it
        // always causes another, larger call.
        strBuffer.assign(strBuffer.size() * 4, L'\0');
    }
}

std::vector<std::wstring> SplitEntries(const std::wstring& strList) {
    std::vector<std::wstring> vecEntries;
    size_t nStart = 0;
    // Splits at each zero, and stops at the end of the string, so the last zero of the list adds
    // no empty entry.
    while (nStart < strList.size()) {
        const size_t nEnd = strList.find(L'\0', nStart);
        const size_t nStop = nEnd == std::wstring::npos ? strList.size() : nEnd;
        vecEntries.emplace_back(strList, nStart, nStop - nStart);
        nStart = nStop + 1;
    }
    return vecEntries;
}

}  // namespace

uint32_t ReadProfileSection(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                            const std::wstring& strFile) {
    if (!pBuffer || nSize == 0) return 0;
    if (nSize < 3 || !Usable(strFile)) {
        // A small buffer or an unusable name gives an empty double-zero list, writing at most the
        // first two characters.
        std::fill(pBuffer, pBuffer + std::min<uint32_t>(nSize, 2), L'\0');
        return 0;
    }
    // The system's count is returned unchanged, including its size - 2 result for a list that did
    // not fit.
    return GetPrivateProfileSectionW(strSection.c_str(), pBuffer, nSize, strFile.c_str());
}

uint32_t ReadProfileSectionHost(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                const std::string& strHostFile) {
    return ReadProfileSection(strSection, pBuffer, nSize, FromUtf8(strHostFile));
}

uint32_t ReadProfileSectionWhole(const std::wstring& strSection, wchar_t* pBuffer, uint32_t nSize,
                                 const std::wstring& strFile) {
    if (!pBuffer || nSize == 0) return 0;
    if (nSize < 3) {
        std::fill(pBuffer, pBuffer + nSize, L'\0');
        return 0;
    }
    uint32_t nPos = 0;
    // The whole section is read first through the growing buffer, and entries are then copied
    // whole; the loop stops at the first entry that does not fit, and later ones are not tried.
    for (const std::wstring& strEntry : ReadProfileEntries(strSection, strFile)) {
        // Room for the entry's zero and the list's final zero.
        if (size_t(nPos) + strEntry.size() + 2 > nSize) break;
        std::copy(strEntry.begin(), strEntry.end(), pBuffer + nPos);
        nPos += static_cast<uint32_t>(strEntry.size());
        pBuffer[nPos++] = L'\0';
    }
    // Closes the list; for an empty list positions 0 and 1 are both zero, which nSize >= 3 leaves
    // room for.
    pBuffer[nPos] = L'\0';
    if (nPos == 0) pBuffer[1] = L'\0';
    return nPos;
}

uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::wstring& strFile) {
    if (!pBuffer || nSize == 0) return 0;
    // Without a usable file the default is copied, cut to nSize - 1 characters plus a zero.
    if (!Usable(strFile)) {
        const uint32_t nCopy =
            static_cast<uint32_t>(std::min<size_t>(strDefault.size(), nSize - 1));
        std::copy_n(strDefault.begin(), nCopy, pBuffer);
        pBuffer[nCopy] = L'\0';
        return nCopy;
    }
    return GetPrivateProfileStringW(strSection.c_str(), strKey.c_str(), strDefault.c_str(), pBuffer,
                                    nSize, strFile.c_str());
}

uint32_t ReadProfileString(const std::wstring& strSection, const std::wstring& strKey,
                           const std::wstring& strDefault, wchar_t* pBuffer, uint32_t nSize,
                           const std::string& strHostFile) {
    // Host paths are UTF-8 and are converted to the wide form that the system calls take.
    return ReadProfileString(strSection, strKey, strDefault, pBuffer, nSize, FromUtf8(strHostFile));
}

std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::wstring& strFile) {
    return SplitEntries(WholeSection(strSection, strFile));
}

std::vector<std::wstring> ReadProfileEntries(const std::wstring& strSection,
                                             const std::string& strHostFile) {
    return ReadProfileEntries(strSection, FromUtf8(strHostFile));
}

}  // namespace platform
