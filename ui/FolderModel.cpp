/*
 * Implements the folder picker's model: static rules that list, join, trim and normalize Windows
 * folder paths, and a small instance state of the shown folder, its rows and the selected row.
 * Paths enter as Windows text and go through FileSystemPath before any file-system call, so only
 * paths that platform::ToHostPath accepts are read. Open is the one call that refreshes the rows;
 * it normalizes the folder, lists it and clears the selection, so an old selection never indexes
 * into new rows.
 */
#include "ui/FolderModel.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <optional>

#include "platform/Path.h"
#include "platform/Utf8.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// The file-system path of a Windows path. On Windows it is taken wide, as it
// is: a narrow path would go through the ANSI code page and lose the names it
// cannot spell.
std::optional<std::filesystem::path> FileSystemPath(const std::wstring& strWindowsPath) {
#ifdef _WIN32
    // On Windows ToHostPath only decides whether the path is accepted; the wide text itself
    // becomes the path.
    if (!platform::ToHostPath(strWindowsPath)) return std::nullopt;
    return std::filesystem::path(strWindowsPath);
#else
    // Elsewhere the host string that ToHostPath returns is the path that the file system reads.
    std::optional<std::string> optHost = platform::ToHostPath(strWindowsPath);
    if (!optHost) return std::nullopt;
    return std::filesystem::path(*optHost);
#endif
}

// The name of a folder entry as Windows text; empty when it is not Unicode.
std::wstring EntryName(const std::filesystem::directory_entry& entry) {
#ifdef _WIN32
    return entry.path().filename().wstring();
#else
    // FromUtf8 turns the entry's narrow name into Windows text; per the comment above, an empty
    // result is a name to skip.
    return platform::FromUtf8(entry.path().filename().string());
#endif
}

}  // namespace

std::vector<std::wstring> CFolderModel::ListFolders(const std::wstring& strFolder) {
    std::vector<std::wstring> vecNames;
    if (strFolder.empty()) {
#ifdef _WIN32
        // Only the letters the system has, and a drive without its medium (a
        // card reader) left out without the system's "insert a disk" box.
        const DWORD nDrives = ::GetLogicalDrives();
        DWORD nOldMode = 0;
        ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &nOldMode);
#else
        // Without a drive table, all 26 letters are candidates and IsFolder alone decides which
        // roots appear.
        const uint32_t nDrives = ~uint32_t{0};
#endif
        for (wchar_t c = L'A'; c <= L'Z'; ++c) {
            std::wstring strRoot = std::wstring(1, c) + L":\\";
            // Bit n of the mask stands for letter 'A'+n, so C is bit 2; a letter appears only when
            // its bit is set and its root is a readable folder.
            if ((nDrives >> (c - L'A')) & 1 && IsFolder(strRoot)) vecNames.push_back(strRoot);
        }
#ifdef _WIN32
        ::SetThreadErrorMode(nOldMode, nullptr);
#endif
        // The error mode was restored above, before this return, so the thread leaves with its
        // previous mode.
        return vecNames;
    }
    std::optional<std::filesystem::path> optPath = FileSystemPath(strFolder);
    if (!optPath) return vecNames;
    std::error_code ec;
    std::filesystem::directory_iterator it(
        *optPath, std::filesystem::directory_options::skip_permission_denied, ec);
    // An error while opening or advancing sets ec and ends the loop, keeping the names gathered so
    // far.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code ecType;
        // An entry whose type cannot be read counts as not a folder and is skipped.
        if (!it->is_directory(ecType)) continue;
        std::wstring strWide = EntryName(*it);
        // Names starting with a dot are treated as hidden and left out.
        if (strWide.empty() || strWide[0] == L'.') continue;
        // Names that Windows paths cannot carry are left out.
        if (strWide.find_first_of(L"\\:") != std::wstring::npos || HasForbiddenCharacter(strWide))
            continue;
        vecNames.push_back(strWide);
    }
    // Sorting compares towlower of each character, so "apps" sorts before "Bin" because 'a' < 'b'.
    std::sort(vecNames.begin(), vecNames.end(), [](const std::wstring& a, const std::wstring& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](wchar_t x, wchar_t y) {
                                                return std::towlower(static_cast<wint_t>(x)) <
                                                       std::towlower(static_cast<wint_t>(y));
                                            });
    });
    return vecNames;
}

std::wstring CFolderModel::ParentOf(const std::wstring& strFolder) {
    std::wstring s = Normalized(strFolder);
    // "C:\" and shorter have no parent.
    if (s.size() <= 3) return std::wstring();
    size_t nPos = s.rfind(L'\\');
    if (nPos == std::wstring::npos) return std::wstring();
    // A backslash at index 2 means the parent is the drive root: "C:\a" gives "C:\" and not "C:".
    if (nPos <= 2) return s.substr(0, 3);
    return s.substr(0, nPos);
}

std::wstring CFolderModel::Normalized(std::wstring s) {
    std::replace(s.begin(), s.end(), L'/', L'\\');
    while (s.size() > 3 && s.back() == L'\\') s.pop_back();
    // A bare drive such as "c:" gains its backslash, then the letter is upper-cased, giving "C:\".
    if (s.size() == 2 && s[1] == L':') s += L'\\';
    if (s.size() >= 2 && s[1] == L':')
        s[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(s[0])));
    return s;
}

std::wstring CFolderModel::Trimmed(const std::wstring& s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::iswspace(static_cast<wint_t>(s[b]))) ++b;
    while (e > b && std::iswspace(static_cast<wint_t>(s[e - 1]))) --e;
    // An all-blank text moves b up to e and returns an empty string.
    return s.substr(b, e - b);
}

bool CFolderModel::IsFolder(const std::wstring& strWindowsPath) {
    std::optional<std::filesystem::path> optPath = FileSystemPath(strWindowsPath);
    std::error_code ec;
    return optPath && std::filesystem::is_directory(*optPath, ec);
}

bool CFolderModel::HasForbiddenCharacter(const std::wstring& strText) {
    for (wchar_t c : strText) {
        // The c < 0x20 test runs first, so a NUL is caught before wcschr, which would otherwise
        // match the literal's terminator.
        if (c < 0x20 || c == 0x7F || std::wcschr(L"\"<>|?*", c)) return true;
    }
    return false;
}

void CFolderModel::Open(const std::wstring& strFolder) {
    // Old rows are replaced and the selection is reset, because an index from the previous folder
    // would point at the wrong row.
    m_strFolder = strFolder.empty() ? std::wstring() : Normalized(strFolder);
    m_vecNames = ListFolders(m_strFolder);
    m_nSelected = -1;
}

std::wstring CFolderModel::ChildPath(const std::wstring& strName) const {
    // In the drive list each row is already a full root such as "C:\".
    if (m_strFolder.empty()) return strName;
    // A root already ends in a backslash: "C:\" with "a" gives "C:\a", while "C:\a" with "b" gives
    // "C:\a\b".
    if (m_strFolder.back() == L'\\') return m_strFolder + strName;
    return m_strFolder + L"\\" + strName;
}

std::wstring CFolderModel::SelectedPath() const {
    // SetSelected does not check its bounds, so the index is checked here and an out-of-range
    // index yields empty.
    if (m_nSelected < 0 || m_nSelected >= static_cast<int>(m_vecNames.size()))
        return std::wstring();
    return ChildPath(m_vecNames[static_cast<size_t>(m_nSelected)]);
}
