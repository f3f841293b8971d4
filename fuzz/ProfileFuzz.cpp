// The profile reader on any file: every reader, with buffers from none to
// roomy, stays inside its buffer and keeps its own counting rules.
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Path.h"
#include "platform/ProfileFile.h"

namespace {

// Fills the buffer and the four slots past it. Any slot at or beyond nSize that no longer holds
// this value shows that a reader wrote outside its buffer.
constexpr wchar_t kCanary = L'\x2603';

void CheckSection(const std::wstring& strSection, const std::string& strHost, uint32_t nSize) {
    std::vector<wchar_t> vec(nSize + 4, kCanary);
    const uint32_t nRead = platform::ReadProfileSectionHost(strSection, vec.data(), nSize, strHost);
    for (size_t i = nSize; i < vec.size(); ++i) RW_FUZZ_CHECK(vec[i] == kCanary);
    // Below three characters the reader is held to report nothing at all.
    if (nSize < 3) {
        RW_FUZZ_CHECK(nRead == 0);
        return;
    }
    // One slot always stays for the final zero: with nSize 16, nRead is at most 15 and vec[nRead]
    // must be zero.
    RW_FUZZ_CHECK(nRead <= nSize - 1);
    // The list ends with a zero after the count, and an empty entry ends it.
    RW_FUZZ_CHECK(vec[nRead] == L'\0');

    std::fill(vec.begin(), vec.end(), kCanary);
    const uint32_t nWhole = platform::ReadProfileSectionWhole(strSection, vec.data(), nSize,
                                                              platform::ToWindowsPath(strHost));
    for (size_t i = nSize; i < vec.size(); ++i) RW_FUZZ_CHECK(vec[i] == kCanary);
    RW_FUZZ_CHECK(nWhole <= nSize - 1);
    RW_FUZZ_CHECK(vec[nWhole] == L'\0');
    // The whole-path reader may give back no more than the host reader. The one exception is when
    // the host reader's count is exactly nSize - 2 (14 for a 16-character buffer).
    RW_FUZZ_CHECK(nWhole <= nRead || nRead == nSize - 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    const std::string strHost =
        rwfuzz::WriteScratchFile("profile.ini", rwfuzz::AsText(pData, nSize));
    for (const wchar_t* pSection : {L"Config", L"settings", L"free"}) {
        // These are sizes around the small-buffer edge (0 to 7) plus a few larger ones, so both
        // cut and roomy results get checked.
        for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 16u, 64u, 1024u})
            CheckSection(pSection, strHost, n);
        const std::vector<std::wstring> vecEntries =
            platform::ReadProfileEntries(pSection, strHost);
        for (const std::wstring& strEntry : vecEntries)
            RW_FUZZ_CHECK(strEntry.find(L'\0') == std::wstring::npos);
        for (uint32_t n : {1u, 2u, 8u, 260u}) {
            std::vector<wchar_t> vec(n + 4, kCanary);
            const uint32_t nCopied =
                platform::ReadProfileString(pSection, L"exe", L"default", vec.data(), n, strHost);
            // With n of 1 only the zero fits, so nCopied must be 0 whatever the default or the
            // stored value.
            RW_FUZZ_CHECK(nCopied <= n - 1);
            RW_FUZZ_CHECK(vec[nCopied] == L'\0');
            for (size_t i = n; i < vec.size(); ++i) RW_FUZZ_CHECK(vec[i] == kCanary);
        }
    }
    return 0;
}
