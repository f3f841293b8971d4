/*
 * Loads a compiled .mo catalogue after the structural check and copies its entries into a table of
 * views into the held image. Lookups on that table use binary search. FromFile only reads the file
 * and hands the bytes to FromImage. Every entry must be valid UTF-8 and strictly ascending, or the
 * whole catalogue is refused with a reason. The views stay valid because the image is moved into
 * the catalogue before any view is taken.
 */
#include "i18n/Catalogue.h"

#include <algorithm>
#include <cstdint>

#include "i18n/CatalogueFile.h"
#include "i18n/MoWords.h"
#include "platform/Utf8.h"

std::shared_ptr<const CCatalogue> CCatalogue::FromFile(const std::wstring& strPath,
                                                       std::string& strReason) {
    std::string image;
    if (!CCatalogueFile::ReadSoundFile(strPath, image)) {
        strReason = "not a readable, well-formed catalogue";
        return nullptr;
    }
    return FromImage(std::move(image), strReason);
}

std::shared_ptr<const CCatalogue> CCatalogue::FromImage(std::string image, std::string& strReason) {
    if (!CCatalogueFile::IsSoundImage(image)) {
        strReason = "not a well-formed catalogue";
        return nullptr;
    }
    std::shared_ptr<CCatalogue> pCatalogue(new CCatalogue());
    pCatalogue->m_image = std::move(image);
    const std::string_view view(pCatalogue->m_image);
    CMoWords words(view, false);
    CMoWords::ForImage(view, words);
    uint32_t nCount = 0, nKeys = 0, nValues = 0;
    // In the .mo header, the words at offsets 8, 12 and 16 are the entry count, the offset of the
    // key table and the offset of the value table.
    words.Get(8, nCount);
    words.Get(12, nKeys);
    words.Get(16, nValues);

    std::vector<_tagEntry>& vecEntries = pCatalogue->m_vecEntries;
    vecEntries.reserve(nCount);
    for (uint64_t i = 0; i < nCount; ++i) {
        // Each table record is 8 bytes (length, then offset). So entry 2 of a key table at offset
        // 28 sits at 44.
        _tagEntry entry{words.String(nKeys + i * 8), words.String(nValues + i * 8)};
        // A text ends at its first zero byte; more would be plural forms.
        entry.translation = entry.translation.substr(0, entry.translation.find('\0'));
        if (!platform::IsValidUtf8(entry.original) || !platform::IsValidUtf8(entry.translation)) {
            strReason = "entry " + std::to_string(i) + " is not UTF-8";
            return nullptr;
        }
        // The binary search needs the order msgfmt writes.
        if (i > 0 && !(words.String(nKeys + (i - 1) * 8) < entry.original)) {
            strReason = "entry " + std::to_string(i) + " is out of order or repeated";
            return nullptr;
        }
        // An entry with plural forms ("one\0many") or a context
        // ("context\x04text") is never asked for.
        if (entry.original.find('\0') != std::string_view::npos ||
            entry.original.find('\x04') != std::string_view::npos)
            continue;
        vecEntries.push_back(entry);
    }
    return pCatalogue;
}

std::optional<std::string_view> CCatalogue::Find(std::string_view strOriginal) const {
    if (strOriginal.empty()) return std::nullopt;
    const auto it = std::lower_bound(
        m_vecEntries.begin(), m_vecEntries.end(), strOriginal,
        [](const _tagEntry& entry, std::string_view key) { return entry.original < key; });
    // A key that is found but has an empty translation counts as untranslated, so the caller gets
    // nullopt just as for an absent key.
    if (it == m_vecEntries.end() || it->original != strOriginal || it->translation.empty())
        return std::nullopt;
    return it->translation;
}
