#pragma once
// CCatalogue: the translations of one compiled gettext catalogue (.mo), read
// by us. Our catalogues hold plain entries (an entry with plural forms or a
// context is never looked up), their originals sorted as msgfmt writes them,
// every text in UTF-8; the header's plural expression is never evaluated. A
// file that is not such a catalogue is refused as a whole, so the program
// shows its English texts rather than a part of a language.
//
// Immutable once made; any number of threads may look up at once. Failures
// return nullptr with the reason; nothing throws.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCatalogue {
public:
    // The catalogue in the file at strPath (a Windows path; the file passes
    // CCatalogueFile's check), or nullptr and why not in strReason.
    static std::shared_ptr<const CCatalogue> FromFile(const std::wstring& strPath,
                                                      std::string& strReason);
    // The same from a catalogue's bytes.
    static std::shared_ptr<const CCatalogue> FromImage(std::string image, std::string& strReason);

    // The translation of an original (compared byte for byte, found by
    // binary search); nullopt for an original the catalogue lacks, for the
    // empty original (the header entry) and for an empty translation.
    std::optional<std::string_view> Find(std::string_view strOriginal) const;

    size_t GetCount() const { return m_vecEntries.size(); }

private:
    struct _tagEntry {
        std::string_view original;
        std::string_view translation;
    };

    CCatalogue() = default;

    std::string m_image;                  // the file's bytes; the views point into it
    std::vector<_tagEntry> m_vecEntries;  // sorted by original
};
