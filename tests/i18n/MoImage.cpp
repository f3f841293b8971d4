/*
 * Builds and reads compiled gettext catalogues in memory, and gives the tests byte-exact file
 * access and a temporary folder. MakeMoImage lays out a 28-byte header, then the key table and the
 * translation table of 8-byte length/offset pairs. It then appends every key and every
 * translation, NUL-terminated and in sorted key order. ReadMoImage walks the same tables through
 * bounds-checked reads, and any read past the image raises std::out_of_range, which it turns into
 * nullopt. CTempFolder owns one new folder for its lifetime.
 */
#include "tests/i18n/MoImage.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/Path.h"
#include "tests/support/HostFile.h"

namespace rwtest {
namespace {

// Writes nValue little-endian, low byte first, so 28 becomes 1C 00 00 00. The caller must already
// have sized the image to hold the four bytes.
void PutWord(std::string& image, size_t nOffset, uint32_t nValue) {
    for (int i = 0; i < 4; ++i) image[nOffset + i] = static_cast<char>((nValue >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const std::string& image, size_t nOffset) {
    if (nOffset + 4 > image.size()) throw std::out_of_range("word outside the catalogue");
    uint32_t nValue = 0;
    // Builds the value from the highest byte down, the reverse of PutWord.
    for (int i = 3; i >= 0; --i)
        nValue = (nValue << 8) | static_cast<unsigned char>(image[nOffset + i]);
    return nValue;
}

std::string GetString(const std::string& image, size_t nEntry) {
    const uint32_t nLength = GetWord(image, nEntry);
    const uint32_t nOffset = GetWord(image, nEntry + 4);
    // The sum is taken in 64 bits so that a huge offset cannot wrap around and pass the check.
    if (uint64_t(nOffset) + nLength > image.size())
        throw std::out_of_range("string outside the catalogue");
    return image.substr(nOffset, nLength);
}

}  // namespace

std::string MakeMoImage(const std::map<std::string, std::string>& mapEntries, _tagMoLayout* pLayout,
                        const std::string& strHeader) {
    std::map<std::string, std::string> mapAll(mapEntries);
    // Sets or replaces the empty key. std::map sorts it first, so the header is always entry 0.
    mapAll[""] = strHeader;
    const size_t nCount = mapAll.size();
    const size_t nKeyTable = 28;
    const size_t nValueTable = nKeyTable + 8 * nCount;
    // The header and both tables start zeroed. The strings are appended after them, so each
    // recorded offset is the image size just before its append.
    std::string image(nValueTable + 8 * nCount, '\0');
    PutWord(image, 0, 0x950412de);
    PutWord(image, 4, 0);
    PutWord(image, 8, static_cast<uint32_t>(nCount));
    PutWord(image, 12, static_cast<uint32_t>(nKeyTable));
    PutWord(image, 16, static_cast<uint32_t>(nValueTable));
    // Hash-table size 0, and as its offset the end of the tables.
    PutWord(image, 20, 0);
    PutWord(image, 24, static_cast<uint32_t>(image.size()));
    size_t i = 0;
    for (const auto& [strKey, strValue] : mapAll) {
        PutWord(image, nKeyTable + 8 * i, static_cast<uint32_t>(strKey.size()));
        PutWord(image, nKeyTable + 8 * i + 4, static_cast<uint32_t>(image.size()));
        image += strKey;
        image += '\0';
        ++i;
    }
    i = 0;
    for (const auto& entry : mapAll) {
        PutWord(image, nValueTable + 8 * i, static_cast<uint32_t>(entry.second.size()));
        PutWord(image, nValueTable + 8 * i + 4, static_cast<uint32_t>(image.size()));
        image += entry.second;
        image += '\0';
        ++i;
    }
    // Tests use the layout to damage particular table entries.
    if (pLayout) *pLayout = {nCount, nKeyTable, nValueTable};
    return image;
}

std::optional<std::map<std::string, std::string>> ReadMoImage(const std::string& image) {
    try {
        if (GetWord(image, 0) != 0x950412de) return std::nullopt;
        const uint32_t nCount = GetWord(image, 8);
        const uint32_t nKeyTable = GetWord(image, 12);
        const uint32_t nValueTable = GetWord(image, 16);
        std::map<std::string, std::string> mapEntries;
        for (uint32_t i = 0; i < nCount; ++i) {
            std::string strKey = GetString(image, nKeyTable + 8 * size_t(i));
            // The empty key, which is the header entry, is left out.
            if (!strKey.empty()) mapEntries[strKey] = GetString(image, nValueTable + 8 * size_t(i));
        }
        return mapEntries;
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
}

std::string ReadFileBytes(const std::string& strPath) { return ReadHostFile(HostFsPath(strPath)); }

void WriteFileBytes(const std::string& strPath, const std::string& strBytes) {
    WriteHostFile(HostFsPath(strPath), strBytes);
}

CTempFolder::CTempFolder() {
    // A name outside ASCII ("ü日本"), so that every catalogue and list the
    // tests write also shows that such paths work.
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    // Tries up to 100 random names. create_directory returns false when the folder already exists,
    // so a name in use is never taken.
    for (int nTry = 0; nTry < 100 && m_strPath.empty(); ++nTry) {
        const std::string strName =
            "rw_i18n_\xC3\xBC\xE6\x97\xA5\xE6\x9C\xAC_" + std::to_string(random());
        const std::filesystem::path dir = base / HostFsPath(strName);
        if (std::filesystem::create_directory(dir)) m_strPath = Utf8Of(dir);
    }
    if (m_strPath.empty()) throw std::runtime_error("cannot make a temporary folder");
}

CTempFolder::~CTempFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(HostFsPath(m_strPath), ec);
}

std::wstring CTempFolder::WindowsPath(const std::string& strSub) const {
    return platform::ToWindowsPath(strSub.empty() ? m_strPath : m_strPath + "/" + strSub);
}

}  // namespace rwtest
