// The shipped catalogues are complete, and damaged catalogues are harmless.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "i18n/CatalogueFile.h"
#include "tests/i18n/LocaleFixture.h"
#include "tests/i18n/MessageKeys.h"
#include "tests/i18n/MoImage.h"

namespace {

using CatalogueMap = std::map<std::string, std::string>;
using rwtest::CTempFolder;
using rwtest::LocaleTest;

// Keys whose right translation is the English word itself.
bool MayStayEnglish(std::string_view code, std::string_view key) {
    // Any locale may keep the product name; the rest is per code. For example, "No" may stay as it
    // is in Spanish and Italian but counts as untranslated in French.
    if (key == "Corvanta Reelwright") return true;  // the product name
    if (code == "de") return key == "Installation" || key == "Setup";
    if (code == "fr") return key == "Installation";
    if (code == "es" || code == "it") return key == "No";
    return false;
}

// What is wrong with a catalogue, one line per fault.
std::vector<std::string> CatalogueFaults(std::string_view code, const CatalogueMap& catalogue) {
    // Walks the program keys in their listed order. A key absent from the catalogue is missing;
    // one whose text is empty or equals the key is untranslated unless MayStayEnglish allows it.
    // Extra keys in the catalogue are not looked at.
    std::vector<std::string> vecFaults;
    for (std::string_view key : rwtest::kProgramKeys) {
        const auto it = catalogue.find(std::string(key));
        if (it == catalogue.end()) {
            vecFaults.push_back("missing: " + std::string(key));
        } else if (it->second.empty() || (it->second == key && !MayStayEnglish(code, key))) {
            vecFaults.push_back("untranslated: " + std::string(key));
        }
    }
    return vecFaults;
}

// For example, "fr" gives <skin>/lang/fr/LC_MESSAGES/fr.mo.
std::string ShippedCataloguePath(std::string_view code) {
    return rwtest::SkinDir() + "/lang/" + std::string(code) + "/LC_MESSAGES/" + std::string(code) +
           ".mo";
}

CatalogueMap ReadShippedCatalogue(std::string_view code) {
    // Where ReadMoImage gives nothing, the result is an empty map, which callers report as no
    // catalogue.
    const auto catalogue = rwtest::ReadMoImage(rwtest::ReadFileBytes(ShippedCataloguePath(code)));
    return catalogue.value_or(CatalogueMap());
}

TEST(Catalogues, FaultCheckSeesMissingAndUntranslatedKeys) {
    // Starts from a catalogue known to be complete, so each change yields one fault. Erasing Retry
    // makes it missing; setting Warning to its own key and Quit to empty makes both untranslated.
    CatalogueMap catalogue = ReadShippedCatalogue("fr");
    ASSERT_TRUE(CatalogueFaults("fr", catalogue).empty());
    catalogue.erase("Retry");
    catalogue["Warning"] = "Warning";
    catalogue["Quit"] = "";
    const std::vector<std::string> expected = {"missing: Retry", "untranslated: Quit",
                                               "untranslated: Warning"};
    EXPECT_EQ(CatalogueFaults("fr", catalogue), expected);
}

TEST_F(LocaleTest, EveryCatalogueTranslatesEveryKey) {
    std::set<std::string> setFirstKeys;
    for (std::string_view code : rwtest::kCatalogueCodes) {
        SCOPED_TRACE(std::string(code));
        const CatalogueMap catalogue = ReadShippedCatalogue(code);
        ASSERT_FALSE(catalogue.empty()) << "no catalogue at " << ShippedCataloguePath(code);
        for (const std::string& strFault : CatalogueFaults(code, catalogue))
            ADD_FAILURE() << strFault;

        // All catalogues hold the same keys, the layouts' own included.
        std::set<std::string> setKeys;
        for (const auto& entry : catalogue) setKeys.insert(entry.first);
        // The first catalogue's keys become the reference for the rest. An empty catalogue has
        // already stopped the test, so the reference is taken only once.
        if (setFirstKeys.empty()) setFirstKeys = setKeys;
        EXPECT_EQ(setKeys, setFirstKeys);

        // And what the catalogue holds is what the program shows.
        m_manager.SetLocale(std::string(code), rwtest::ShippedCatalogueFolder());
        // Both the UTF-8 and the wide entry points must give back the stored text for every entry.
        for (const auto& [strKey, strText] : catalogue) {
            EXPECT_EQ(m_manager.TranslateUtf8(strKey), strText) << strKey;
            EXPECT_EQ(platform::ToUtf8(m_manager.Translate(platform::FromUtf8(strKey))), strText)
                << strKey;
        }
    }
}

// The English catalogue only rewords keys: it holds program keys alone, and
// the program shows its wording in English. No shipped text names a product
// other than the one being installed.
TEST_F(LocaleTest, EnglishWordingAndProductNames) {
    const std::set<std::string_view> setProgramKeys(rwtest::kProgramKeys.begin(),
                                                    rwtest::kProgramKeys.end());
    const CatalogueMap english = ReadShippedCatalogue("en");
    ASSERT_FALSE(english.empty()) << "no catalogue at " << ShippedCataloguePath("en");
    m_manager.SetLocale("en", rwtest::ShippedCatalogueFolder());
    // The empty key is the header, which is no program key; every other key must be one and must
    // show its English text.
    for (const auto& [strKey, strText] : english) {
        if (strKey.empty()) continue;  // the header
        EXPECT_TRUE(setProgramKeys.count(strKey)) << "not a program key: " << strKey;
        EXPECT_EQ(m_manager.TranslateUtf8(strKey), strText) << strKey;
    }
    std::vector<std::string_view> vecCodes(rwtest::kCatalogueCodes.begin(),
                                           rwtest::kCatalogueCodes.end());
    // English is checked for product names too, besides the listed catalogue codes.
    vecCodes.push_back("en");
    for (std::string_view code : vecCodes) {
        for (const auto& [strKey, strText] : ReadShippedCatalogue(code)) {
            // Each occurrence of the name's first word and a space must begin the full product
            // name. The 19 characters compared are exactly its length, so a different second word
            // fails.
            for (size_t n = strText.find("Corvanta "); n != std::string::npos;
                 n = strText.find("Corvanta ", n + 1))
                EXPECT_EQ(strText.compare(n, 19, "Corvanta Reelwright"), 0)
                    << code << ": " << strText;
        }
    }
}

// ---- Damaged catalogues ----

struct _tagDamage {
    // Names one way to corrupt a built image. fnDamage also gets the layout, so it can reach the
    // words of a given table entry.
    const char* pszName;
    std::function<void(std::string& image, const rwtest::_tagMoLayout& layout)> fnDamage;
};

// Writes nValue as four bytes, least significant first, at nOffset; for example, 2 becomes 02 00
// 00 00, the byte order of the undamaged image.
void PutWord(std::string& image, size_t nOffset, uint32_t nValue) {
    for (int i = 0; i < 4; ++i) image[nOffset + i] = static_cast<char>((nValue >> (8 * i)) & 0xFF);
}

// Lets GoogleTest print a parameter by its name instead of its raw bytes.
void PrintTo(const _tagDamage& damage, std::ostream* pOut) { *pOut << damage.pszName; }

class DamagedCatalogue : public LocaleTest, public testing::WithParamInterface<_tagDamage> {};

// Two entries, so each table has a second entry for the damage cases to reach.
const CatalogueMap kSmallCatalogue = {{"Retry", "Erneut versuchen"}, {"Quit", "Beenden"}};

TEST_P(DamagedCatalogue, GivesEnglishTexts) {
    rwtest::_tagMoLayout layout;
    std::string image = rwtest::MakeMoImage(kSmallCatalogue, &layout);
    GetParam().fnDamage(image, layout);
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/de/LC_MESSAGES/de.mo", image);

    EXPECT_FALSE(CCatalogueFile::IsSoundImage(image));
    // Switches to a shipped locale first, so the damaged "de" is loaded as a change of locale and
    // must still end in the English texts.
    m_manager.SetLocale("ja", rwtest::ShippedCatalogueFolder());
    m_manager.SetLocale("de", temp.WindowsPath());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
    EXPECT_EQ(m_manager.Translate(L"Quit"), L"Quit");
}

// A .mo header is seven four-byte words at offsets 0 to 24: magic, revision, entry count,
// originals offset, translations offset, hash size and hash offset. Each table entry is a length
// word then an offset word. The cases overwrite these words or cut the image.
INSTANTIATE_TEST_SUITE_P(
    Catalogues, DamagedCatalogue,
    testing::Values(
        _tagDamage{"Empty", [](std::string& image, auto&) { image.clear(); }},
        _tagDamage{"NotACatalogue",
                   [](std::string& image, auto&) { image = std::string(200, 'x'); }},
        _tagDamage{"CutInHalf", [](std::string& image, auto&) { image.resize(image.size() / 2); }},
        _tagDamage{"HeaderOnly", [](std::string& image, auto&) { image.resize(28); }},
        _tagDamage{"NoEntries", [](std::string& image, auto&) { PutWord(image, 8, 0); }},
        _tagDamage{"HugeCount", [](std::string& image, auto&) { PutWord(image, 8, 0x7FFFFFFF); }},
        _tagDamage{"TableOutside",
                   [](std::string& image, auto&) { PutWord(image, 12, 0xFFFFFFF0); }},
        _tagDamage{"KeyOutside",
                   [](std::string& image, const rwtest::_tagMoLayout& l) {
                       // The second original's offset word, pointed 4096 bytes past the end of the
                       // image.
                       PutWord(image, l.nKeyTable + 8 + 4,
                               static_cast<uint32_t>(image.size() + 4096));
                   }},
        _tagDamage{"TranslationOutside",
                   [](std::string& image, const rwtest::_tagMoLayout& l) {
                       // The second translation's length word, set far beyond the image's size.
                       PutWord(image, l.nValueTable + 8, 0xFFFFFF00);
                   }},
        _tagDamage{"LastStringNotEnded", [](std::string& image, auto&) { image.back() = 'x'; }},
        _tagDamage{"HashOfSizeTwo",
                   [](std::string& image, auto&) {
                       // A two-slot hash table placed at offset 28, straight after the header.
                       PutWord(image, 20, 2);
                       PutWord(image, 24, 28);
                   }},
        _tagDamage{"HashSlotBeyondEntries",
                   [](std::string& image, auto&) {
                       // Appends three zeroed slots as a hash table and puts 99 in the middle one,
                       // far beyond the two entries the image holds.
                       const size_t nHash = image.size();
                       image += std::string(12, '\0');
                       PutWord(image, nHash + 4, 99);
                       PutWord(image, 20, 3);
                       PutWord(image, 24, static_cast<uint32_t>(nHash));
                   }},
        _tagDamage{"UnknownMajorRevision",
                   [](std::string& image, auto&) { PutWord(image, 4, 0x00020000); }}),
    [](const testing::TestParamInfo<_tagDamage>& info) { return std::string(info.param.pszName); });

// The same image without damage is sound and translated. So the fallbacks in the damage tests come
// from the damage, not from the builder.
TEST_F(LocaleTest, HandMadeCatalogueIsReadSoDamageTestsMeanSomething) {
    const std::string image = rwtest::MakeMoImage(kSmallCatalogue);
    EXPECT_TRUE(CCatalogueFile::IsSoundImage(image));
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/de/LC_MESSAGES/de.mo", image);
    m_manager.SetLocale("de", temp.WindowsPath());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Erneut versuchen");
    EXPECT_EQ(m_manager.Translate(L"Quit"), L"Beenden");
}

// Such a catalogue is refused as a whole.
TEST_F(LocaleTest, CatalogueWithTextThatIsNotUtf8ShowsEnglish) {
    // Byte 0xFF never occurs in UTF-8. The valid Quit entry also stays English, which shows the
    // file is dropped whole, not entry by entry.
    CTempFolder temp;
    rwtest::WriteFileBytes(
        temp.Path() + "/de/LC_MESSAGES/de.mo",
        rwtest::MakeMoImage({{"Retry", "Erneut \xFF versuchen"}, {"Quit", "Beenden"}}));
    m_manager.SetLocale("de", temp.WindowsPath());
    EXPECT_EQ(m_manager.Translate(L"Retry"), L"Retry");
    EXPECT_EQ(m_manager.TranslateUtf8("Retry"), "Retry");
    EXPECT_EQ(m_manager.Translate(L"Quit"), L"Quit");
}

// The header's plural expression is never evaluated, but a deep one marks a
// file that is no catalogue of ours and is refused; real ones pass.
TEST_F(LocaleTest, DeepPluralExpressionIsRefusedAndTextsStayEnglish) {
    const std::string strCharset = "Content-Type: text/plain; charset=UTF-8\n";
    // Wraps the letter n in count copies of open and close; for example, (2, "(", ")") gives
    // "((n))" and (3, "!", "") gives "!!!n".
    auto nested = [](size_t n, const std::string& open, const std::string& close) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s += open;
        s += "n";
        for (size_t i = 0; i < n; ++i) s += close;
        return s;
    };
    std::string strTernaries;
    // Builds 5000 chained conditionals, n==0?0:n==1?0:...:1, each else branch holding the next.
    for (int i = 0; i < 5000; ++i) strTernaries += "n==" + std::to_string(i) + "?0:";
    strTernaries += "1";
    const struct {
        const char* pName;
        std::string strPlural;
        bool bSound;
    } cases[] = {
        {"two forms", "nplurals=2; plural=(n != 1);", true},
        {"Arabic",
         "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 "
         ": n%100>=11 ? 4 : 5;",
         true},
        {"Czech", "nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;", true},
        {"Romanian", "nplurals=3; plural=(n==1 ? 0 : (n==0 || (n%100 > 0 && n%100 < 20)) ? 1 : 2);",
         true},
        {"5000 parentheses", "nplurals=2; plural=" + nested(5000, "(", ")") + ";", false},
        {"5000 parentheses, no end", "plural=" + nested(5000, "(", ""), false},
        {"5000 ternaries", "nplurals=2; plural=" + strTernaries + ";", false},
        {"5000 negations", "nplurals=2; plural=" + nested(5000, "!", "") + ";", false},
        {"5000 minus signs", "nplurals=2; plural=" + nested(5000, "-", "") + ";", false},
        {"100 parentheses", "nplurals=2; plural=" + nested(100, "(", ")") + ";", false},
    };
    // Real expressions for two, three and six forms must pass, while every deep one is refused,
    // down to 100 plain parentheses. Retry is translated only for a sound file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        const std::string image = rwtest::MakeMoImage(
            kSmallCatalogue, nullptr, strCharset + "Plural-Forms: " + c.strPlural + "\n");
        EXPECT_EQ(CCatalogueFile::IsSoundImage(image), c.bSound);
        CTempFolder temp;
        rwtest::WriteFileBytes(temp.Path() + "/de/LC_MESSAGES/de.mo", image);
        m_manager.SetLocale("ja", rwtest::ShippedCatalogueFolder());
        m_manager.SetLocale("de", temp.WindowsPath());
        EXPECT_EQ(m_manager.Translate(L"Retry"), c.bSound ? L"Erneut versuchen" : L"Retry");
    }
}

// The reader's own ground: either byte order, originals only in msgfmt's
// order (the binary search relies on it), and entries with plural forms or a
// context left alone while the plain ones around them are read.
TEST_F(LocaleTest, ByteOrderSortingAndEntriesThatAreNeverAskedFor) {
    // Every word of the header and of both tables in the other byte order.
    auto swapped = [](std::string image, const rwtest::_tagMoLayout& l) {
        auto swapWord = [&](size_t n) {
            std::swap(image[n], image[n + 3]), std::swap(image[n + 1], image[n + 2]);
        };
        // The seven header words at offsets 0 to 24; the strings are bytes and stay as they are.
        for (size_t n = 0; n < 28; n += 4) swapWord(n);
        // Each table entry is two words, so nCount entries span nCount * 8 bytes in both tables.
        for (size_t n = 0; n < l.nCount * 8; n += 4) {
            swapWord(l.nKeyTable + n);
            swapWord(l.nValueTable + n);
        }
        return image;
    };
    // The last two originals change places (with their translations).
    auto unsorted = [](std::string image, const rwtest::_tagMoLayout& l) {
        for (size_t nTable : {l.nKeyTable, l.nValueTable}) {
            // nLast is the last entry's offset; swap_ranges trades it with the eight bytes before
            // it. With two entries, this puts Retry ahead of Quit in both tables.
            const size_t nLast = nTable + (l.nCount - 1) * 8;
            std::swap_ranges(image.begin() + nLast - 8, image.begin() + nLast,
                             image.begin() + nLast);
        }
        return image;
    };
    using namespace std::string_literals;
    // std::map keeps the originals in byte order: the plural entry (original and plural joined by
    // NUL), Quit, Retry, then the context entry, whose lowercase context sorts last.
    const CatalogueMap withPlural = {{"File\0Files"s, "Datei\0Dateien"s},
                                     {"Quit", "Beenden"},
                                     {"Retry", "Erneut versuchen"},
                                     {"menu\x04Quit", "Verlassen"}};
    const struct {
        const char* pName;
        CatalogueMap entries;
        std::function<std::string(std::string, const rwtest::_tagMoLayout&)> fnChange;
        std::map<std::wstring, std::wstring> expected;
    } cases[] = {
        {"little-endian",
         kSmallCatalogue,
         {},
         {{L"Retry", L"Erneut versuchen"}, {L"Quit", L"Beenden"}}},
        {"big-endian",
         kSmallCatalogue,
         swapped,
         {{L"Retry", L"Erneut versuchen"}, {L"Quit", L"Beenden"}}},
        {"unsorted", kSmallCatalogue, unsorted, {{L"Retry", L"Retry"}, {L"Quit", L"Quit"}}},
        {"plural and context",
         withPlural,
         {},
         {{L"Retry", L"Erneut versuchen"},
          {L"Quit", L"Beenden"},
          {L"File", L"File"},
          {L"Files", L"Files"}}},
    };
    // Swapped byte order is sound and read. The unsorted image stays sound yet finds nothing. The
    // plural and context entries never lend their translations to File, Files or the plain Quit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pName);
        rwtest::_tagMoLayout layout;
        std::string image = rwtest::MakeMoImage(c.entries, &layout);
        if (c.fnChange) image = c.fnChange(image, layout);
        EXPECT_TRUE(CCatalogueFile::IsSoundImage(image));
        CTempFolder temp;
        rwtest::WriteFileBytes(temp.Path() + "/de/LC_MESSAGES/de.mo", image);
        m_manager.SetLocale("ja", rwtest::ShippedCatalogueFolder());
        m_manager.SetLocale("de", temp.WindowsPath());
        for (const auto& [strKey, strText] : c.expected)
            EXPECT_EQ(m_manager.Translate(strKey), strText) << platform::ToUtf8(strKey);
    }
}

// Every shipped catalogue must pass the check the damage cases fail, and lang/none.mo must not.
TEST(CatalogueFile, ShippedCataloguesAreSound) {
    for (std::string_view code : rwtest::kCatalogueCodes) {
        EXPECT_TRUE(
            CCatalogueFile::IsSoundFile(platform::ToWindowsPath(ShippedCataloguePath(code))))
            << code;
    }
    EXPECT_FALSE(
        CCatalogueFile::IsSoundFile(platform::ToWindowsPath(rwtest::SkinDir() + "/lang/none.mo")));
}

}  // namespace
