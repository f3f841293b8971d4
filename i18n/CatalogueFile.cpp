#include "i18n/CatalogueFile.h"

#include <algorithm>
#include <cstdint>

#include "i18n/MoWords.h"
#include "platform/FileOps.h"

namespace {

constexpr uint64_t kHeaderSize = 28;
constexpr uint64_t kMaxFileSize = 16ull * 1024 * 1024;
// Bounds of the header's plural expression. Real ones are a line of a few
// dozen characters with a handful of nested parts (the longest, for Arabic,
// about 100 characters and 6 levels).
constexpr size_t kMaxPluralLength = 512;
constexpr int kMaxPluralNesting = 64;

// The plural expression of a catalogue's header is the text after the first
// "plural=" in the first entry's translation up to a line end or ";". Our
// reader never evaluates it (the catalogues have no plural entries), but a
// catalogue whose expression would drive a recursive parser thousands of
// calls deep (every parenthesis, every "?" and every unary "!" or "-" is one
// more) is no catalogue of ours and is refused. Counted without recursion.
bool IsPluralExpressionShallow(std::string_view header) {
    const size_t nStart = header.find("plural=");
    if (nStart == std::string_view::npos) return true;
    std::string_view expr = header.substr(nStart + 7);
    expr = expr.substr(0, expr.find_first_of("\r\n;"));
    if (expr.size() > kMaxPluralLength) return false;
    int nDepth = 0;
    int nMaxDepth = 0;
    int nChained = 0;
    for (size_t i = 0; i < expr.size(); ++i) {
        const char c = expr[i];
        if (c == '(') {
            nMaxDepth = std::max(nMaxDepth, ++nDepth);
        } else if (c == ')') {
            if (nDepth > 0) --nDepth;
        } else if (c == '?' || c == '-' ||
                   (c == '!' && (i + 1 == expr.size() || expr[i + 1] != '='))) {
            ++nChained;
        }
    }
    return nMaxDepth + nChained <= kMaxPluralNesting;
}

}  // namespace

bool CCatalogueFile::IsSoundImage(std::string_view image) {
    if (image.size() < kHeaderSize) return false;
    CMoWords reader(image, false);
    if (!CMoWords::ForImage(image, reader)) return false;
    uint32_t nRevision = 0, nCount = 0, nKeys = 0, nValues = 0, nHashSize = 0, nHash = 0;
    reader.Get(4, nRevision);
    reader.Get(8, nCount);
    reader.Get(12, nKeys);
    reader.Get(16, nValues);
    reader.Get(20, nHashSize);
    reader.Get(24, nHash);
    if ((nRevision >> 16) > 1) return false;
    // The first entry is the header with the character set; a catalogue
    // without entries is no catalogue.
    if (nCount == 0) return false;
    const uint64_t nTableBytes = uint64_t(nCount) * 8;
    if (nKeys + nTableBytes > image.size() || nValues + nTableBytes > image.size()) return false;
    for (uint64_t i = 0; i < nCount; ++i) {
        if (!reader.IsStringInside(nKeys + i * 8) || !reader.IsStringInside(nValues + i * 8))
            return false;
    }
    // The header: the first translation, read as a text ended by its first
    // zero byte.
    uint32_t nHeaderOffset = 0;
    reader.Get(nValues + 4, nHeaderOffset);
    std::string_view header = image.substr(nHeaderOffset);
    header = header.substr(0, header.find('\0'));
    if (!IsPluralExpressionShallow(header)) return false;
    if (nHashSize != 0) {
        // Readers that use the hash table take the probe step modulo (size - 2).
        if (nHashSize < 3) return false;
        if (nHash + uint64_t(nHashSize) * 4 > image.size()) return false;
        for (uint64_t i = 0; i < nHashSize; ++i) {
            uint32_t nSlot = 0;
            reader.Get(nHash + i * 4, nSlot);
            if (nSlot > nCount) return false;
        }
    }
    return true;
}

bool CCatalogueFile::ReadSoundFile(const std::wstring& strPath, std::string& image) {
    if (platform::ReadSmallFile(strPath, kMaxFileSize, image)) return false;
    if (IsSoundImage(image)) return true;
    image.clear();
    return false;
}

bool CCatalogueFile::IsSoundFile(const std::wstring& strPath) {
    std::string image;
    return ReadSoundFile(strPath, image);
}
