// File names of download addresses: a name either is empty or stays inside
// the Downloads folder (no separator, no drive, not only dots, at most 255
// characters); paths give the text after their last separator.
#include <string>

#include "engine/FileName.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Utf8.h"

namespace {

template <typename S>
bool IsSafeName(const S& strName) {
    if (strName.empty()) return true;
    if (strName.size() > 255) return false;
    bool bOnlyDots = true;
    for (auto c : strName) {
        if (c == '/' || c == '\\' || c == ':' || c == '?' || c == '&') return false;
        if (c != '.') bOnlyDots = false;
    }
    return !bOnlyDots;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string_view bytes = rwfuzz::AsText(pData, nSize);
    RW_FUZZ_CHECK(IsSafeName(FileNameOfUrl(bytes)));
    std::wstring strWide = platform::FromUtf8(bytes);
    if (strWide.empty())
        for (char c : bytes) strWide += static_cast<wchar_t>(static_cast<unsigned char>(c));
    RW_FUZZ_CHECK(IsSafeName(FileNameOfUrl(std::wstring_view(strWide))));
    const std::wstring strName = FileNameOfPath(strWide);
    RW_FUZZ_CHECK(strName.find_first_of(L"\\/") == std::wstring::npos);
    return 0;
}
