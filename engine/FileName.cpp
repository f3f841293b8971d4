#include "engine/FileName.h"

#include "engine/PartialFile.h"

namespace {

// Longest file name most file systems store; the engine's working files add
// their suffix to the name, and the whole must still fit.
constexpr size_t MAX_FILE_NAME = 255 - TARGET_SUFFIX_LENGTH;

template <typename Char>
std::basic_string<Char> NameAfterLast(std::basic_string_view<Char> text,
                                      std::basic_string_view<Char> separators) {
    size_t nSep = text.find_last_of(separators);
    std::basic_string_view<Char> name = nSep == text.npos ? text : text.substr(nSep + 1);
    const Char cut[] = {Char('?'), Char('&'), Char(0)};
    size_t nCut = name.find_first_of(cut);
    if (nCut != name.npos) name = name.substr(0, nCut);
    return std::basic_string<Char>(name);
}

template <typename Char>
std::basic_string<Char> SafeUrlName(std::basic_string_view<Char> url) {
    // The name comes from the path: the query and the fragment go first.
    const Char tail[] = {Char('?'), Char('#'), Char(0)};
    url = url.substr(0, url.find_first_of(tail));
    const Char slash[] = {Char('/'), Char(0)};
    std::basic_string<Char> name = NameAfterLast<Char>(url, slash);
    if (name.empty() || name.size() > MAX_FILE_NAME) return {};
    bool bOnlyDots = true;
    for (Char c : name) {
        if (c == Char('\\') || c == Char(':') || c == Char(0)) return {};
        if (c != Char('.')) bOnlyDots = false;
    }
    return bOnlyDots ? std::basic_string<Char>() : name;
}

}  // namespace

std::wstring FileNameOfPath(std::wstring_view strPath) {
    return NameAfterLast<wchar_t>(strPath, L"\\/");
}

std::wstring FileNameOfUrl(std::wstring_view strUrl) { return SafeUrlName<wchar_t>(strUrl); }

std::string FileNameOfUrl(std::string_view strUrl) { return SafeUrlName<char>(strUrl); }
