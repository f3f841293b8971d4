#pragma once
// Case-insensitive comparison of names the way Windows compares registry
// keys, profile sections and keys: ASCII and Latin-1 letters fold to lower
// case; other characters compare exactly. Pure, any thread.

#include <string>
#include <string_view>

namespace platform {

inline wchar_t FoldChar(wchar_t c) {
    if ((c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

inline std::wstring FoldCase(std::wstring_view str) {
    std::wstring strOut(str);
    for (auto& c : strOut) c = FoldChar(c);
    return strOut;
}

inline bool EqualsNoCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i])) return false;
    }
    return true;
}

}  // namespace platform
