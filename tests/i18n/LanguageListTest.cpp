// The language list: Language.ini edge cases, the shipped file, bad input.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "i18n/LanguageManager.h"
#include "platform/Path.h"
#include "tests/i18n/MoImage.h"
#include "tests/support/HostFile.h"

namespace {

using WMap = std::map<std::wstring, std::wstring>;
using rwtest::CTempFolder;

// One table row: the raw bytes written as Language.ini, the display-name-to-code map
// GetLanguageList must return after loading them, and the code-to-third-field map GetLanguageExtra
// must return.
struct _tagListCase {
    const char* pszName;
    std::string strFile;
    WMap mapLanguages;
    WMap mapExtra;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const _tagListCase& c, std::ostream* pOut) { *pOut << c.pszName; }

class LanguageListCases : public testing::TestWithParam<_tagListCase> {};

// The file goes into a fresh temporary folder whose name is not ASCII. It is loaded through its
// Windows-form path, so every row also exercises that path conversion.
TEST_P(LanguageListCases, ReadsWhatTheFileSays) {
    const _tagListCase& c = GetParam();
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/Language.ini", c.strFile);
    CLanguageManager manager;
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    EXPECT_EQ(manager.GetLanguageList(), c.mapLanguages);
    EXPECT_EQ(manager.GetLanguageExtra(), c.mapExtra);
}

// The parser drops the first line whatever it holds (see FirstLineDroppedEvenIfLanguage), so rows
// prepend this section line to make their data start on the second line.
const std::string kHead = "[Language]\r\n";

// The rows pin these line rules. The display name ends at the first '=', and the code ends at the
// next '=' after its first character; everything after that is the extra, further '=' included, so
// "Deutsch==de" lists code "=de" with no extra. Only lines ending in CR LF count, and an empty
// line or a zero byte ends the list. A line is skipped when its name is empty, it has no '=', or
// its name or code is invalid UTF-8 or holds a control character. Invalid UTF-8 in the extra drops
// only the extra, and nothing is trimmed.
INSTANTIATE_TEST_SUITE_P(
    LanguageIni, LanguageListCases,
    testing::Values(
        _tagListCase{"ThreeFields",
                     kHead + "Deutsch=de=Germany\r\nEnglish=en\r\n",
                     {{L"Deutsch", L"de"}, {L"English", L"en"}},
                     {{L"de", L"Germany"}}},
        _tagListCase{"ThirdFieldKeepsFurtherEquals",
                     kHead + "Deutsch=de=a=b\r\n",
                     {{L"Deutsch", L"de"}},
                     {{L"de", L"a=b"}}},
        _tagListCase{"SecondEqualsFirstInRestIsPartOfCode",
                     kHead + "Deutsch==de\r\n",
                     {{L"Deutsch", L"=de"}},
                     {}},
        _tagListCase{
            "EmptyDisplayNameSkipped", kHead + "=de\r\nEnglish=en\r\n", {{L"English", L"en"}}, {}},
        _tagListCase{"LineWithoutEqualsSkipped",
                     kHead + "Deutsch\r\nEnglish=en\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"EmptyLineEndsTheList",
                     kHead + "English=en\r\n\r\nDeutsch=de\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"LastLineWithoutCrLfNotRead",
                     kHead + "English=en\r\nDeutsch=de",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"FirstLineDroppedEvenIfLanguage",
                     "Deutsch=de\r\nEnglish=en\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"RepeatedNameKeepsFirstCode",
                     kHead + "English=en\r\nEnglish=de\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"ByteOrderMarkFallsIntoFirstLine",
                     "\xEF\xBB\xBF[Language]\r\nEnglish=en\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{
            "NothingIsTrimmed", kHead + " Deutsch = de \r\n", {{L" Deutsch ", L" de "}}, {}},
        _tagListCase{"EmptyCodeKept", kHead + "Deutsch=\r\n", {{L"Deutsch", L""}}, {}},
        _tagListCase{"UnicodeNames",
                     kHead + "日本語=ja\r\n简体中文=zh_CN\r\n",
                     {{L"日本語", L"ja"}, {L"简体中文", L"zh_CN"}},
                     {}},
        _tagListCase{"LineFeedsOnlyGiveNothing", "[Language]\nEnglish=en\nDeutsch=de\n", {}, {}},
        _tagListCase{"OnlyTheFirstLine", "[Language]\r\n", {}, {}},
        _tagListCase{"EmptyFile", "", {}, {}},
        _tagListCase{"ZeroByteEndsTheText",
                     kHead + "English=en\r\n" + std::string(1, '\0') + "Deutsch=de\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"InvalidUtf8NameSkipped",
                     kHead + "Fran\xE7"
                             "ais=fr\r\nEnglish=en\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"InvalidUtf8CodeSkipped",
                     kHead + "Deutsch=d\xFF\r\nEnglish=en\r\n",
                     {{L"English", L"en"}},
                     {}},
        _tagListCase{"InvalidUtf8ExtraDropsOnlyExtra",
                     kHead + "Deutsch=de=\xC0\x80\r\n",
                     {{L"Deutsch", L"de"}},
                     {}},
        _tagListCase{"ControlCharactersInNameOrCodeSkipped",
                     kHead + "English=\n\renDeutsch=de\r\nDeu\ttsch=de\r\nItaliano=i\x01t\r\n"
                             "Fran\x7f"
                             "ais=fr\r\nEspa\xC3\xB1ol=es\r\n",
                     {{L"Espa\u00f1ol", L"es"}},
                     {}},
        _tagListCase{"LongFileReadWhole",
                     kHead + "A" + std::string(1500, 'x') + "=aa\r\nEnglish=en\r\n",
                     {{L"A" + std::wstring(1500, L'x'), L"aa"}, {L"English", L"en"}},
                     {}}),
    [](const testing::TestParamInfo<_tagListCase>& info) {
        // Each row's pszName becomes the test name, so names must stay unique and made only of
        // letters, digits and underscores, as gtest requires.
        return std::string(info.param.pszName);
    });

// The tests run from the program folder, so the file beside the program is
// the shipped one.
TEST(LanguageList, ShippedFileBesideTheProgramOffersTheSevenLanguages) {
    CLanguageManager manager;
    manager.LoadLanguageList();
    // The seven entries are compared as a std::map, so their order here does not matter.
    const WMap expected = {{L"English", L"en"},    {L"Deutsch", L"de"},  {L"Français", L"fr"},
                           {L"Español", L"es"},    {L"Italiano", L"it"}, {L"日本語", L"ja"},
                           {L"简体中文", L"zh_CN"}};
    EXPECT_EQ(manager.GetLanguageList(), expected);
    // The file must stay a CR LF file below the size the format promises.
    const std::string strBytes =
        rwtest::ReadFileBytes(std::string(RW_TEST_SKIN_DIR) + "/Language.ini");
    EXPECT_LT(strBytes.size(), 1024u);
    // A last line without CR LF would be left out of the list (see LastLineWithoutCrLfNotRead),
    // which is why the shipped file must end in CR LF.
    EXPECT_EQ(strBytes.substr(strBytes.size() - 2), "\r\n");
}

// Loading merges into the lists rather than replacing them. A name already listed keeps its first
// code, so the second file's "English=de=y" leaves English at en, while the new Italiano line is
// added; loading the same file again adds nothing further.
TEST(LanguageList, LoadingTwiceChangesNothing) {
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/Language.ini", kHead + "English=en=x\r\nDeutsch=de\r\n");
    CLanguageManager manager;
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    const WMap languages = manager.GetLanguageList();
    const WMap extra = manager.GetLanguageExtra();
    // A changed file does not replace what is listed, it only adds.
    rwtest::WriteFileBytes(temp.Path() + "/Language.ini",
                           kHead + "English=de=y\r\nItaliano=it\r\n");
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    WMap expected = languages;
    expected[L"Italiano"] = L"it";
    EXPECT_EQ(manager.GetLanguageList(), expected);
    // at() also proves the first load's extra is still there, since it throws std::out_of_range
    // for a code that is not present.
    EXPECT_EQ(manager.GetLanguageExtra().at(L"en"), L"x");
    // Checks the snapshot from the first load, which held exactly the one extra of "English=en=x".
    EXPECT_EQ(extra.size(), 1u);
}

// Every refused load must leave the one-entry list from the first load untouched; the ASSERT makes
// sure there is something that could be lost.
TEST(LanguageList, MissingUnmappedOrOversizedFileLeavesListUnchanged) {
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/Language.ini", kHead + "English=en\r\n");
    CLanguageManager manager;
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    const WMap before = manager.GetLanguageList();
    ASSERT_EQ(before.size(), 1u);

    manager.LoadLanguageList(temp.WindowsPath("Missing.ini"));
    manager.LoadLanguageList(L"Language.ini");  // no drive: does not map
    // A UNC path, which names a server instead of a drive, is refused the same way.
    manager.LoadLanguageList(L"\\\\server\\share\\Language.ini");
    manager.LoadLanguageList(temp.WindowsPath());  // a folder, not a file
    // Above 64 KiB the file is refused as a whole, even its valid first lines.
    rwtest::WriteFileBytes(temp.Path() + "/Big.ini",
                           kHead + "Deutsch=de\r\n" + std::string(70 * 1024, 'x') + "=xx\r\n");
    manager.LoadLanguageList(temp.WindowsPath("Big.ini"));
    EXPECT_EQ(manager.GetLanguageList(), before);
}

// ListedCodeFor maps the user's code to one the list offers. An exact match returns itself, and a
// bare language code matches a listed code of that language with a country. Anything else gives
// "": a shorter prefix such as "t" of "tl", a different country such as "zh_TW", or an empty code.
// For "pt", std::map orders display names and 'B' sorts before 'P', so Brasileiro's pt_BR is
// chosen.
TEST(LanguageList, ListedCodeOfTheUsersLanguage) {
    CTempFolder temp;
    rwtest::WriteFileBytes(temp.Path() + "/Language.ini",
                           kHead +
                               "English=en\r\nPortugu\xC3\xAAs=pt_PT\r\nBrasileiro=pt_BR\r\n"
                               "\xE7\xAE\x80\xE4\xBD\x93\xE4\xB8\xAD\xE6\x96\x87=zh_CN\r\n"
                               "Tagalog=tl\r\n");
    CLanguageManager manager;
    manager.LoadLanguageList(temp.WindowsPath("Language.ini"));
    const struct {
        const char* pszUser;
        const char* pszListed;
    } cases[] = {
        {"en", "en"},
        {"zh", "zh_CN"},
        {"zh_CN", "zh_CN"},
        // A bare code picks the first listed country by display name.
        {"pt", "pt_BR"},
        {"t", ""},
        {"z", ""},
        {"ko", ""},
        {"", ""},
        {"zh_TW", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(manager.ListedCodeFor(c.pszUser), c.pszListed) << c.pszUser;
    // A manager that never loaded a list has nothing to match, even for "en".
    EXPECT_EQ(CLanguageManager().ListedCodeFor("en"), "") << "nothing is listed before a load";
}

// Linux: the account's language comes from the environment. Windows: from
// the user's locale, which under Wine follows LC_ALL; CTest runs this case
// once more with LC_ALL=ja_JP.UTF-8 and RW_TEST_LANGUAGE=ja.
TEST(LanguageList, UserLanguageIsTheBareCodeOfTheAccount) {
#ifdef _WIN32
    // The expected code comes only from RW_TEST_LANGUAGE; without it the case is skipped rather
    // than guessing the machine's locale.
    const std::optional<std::string> strExpected = rwtest::GetEnv("RW_TEST_LANGUAGE");
    if (!strExpected) GTEST_SKIP() << "run with LC_ALL and RW_TEST_LANGUAGE set";
    EXPECT_EQ(CLanguageManager().GetUserLanguageCode(), *strExpected);
#else
    // CEnvRestore puts LANGUAGE back when the scope ends, so later tests see the environment they
    // started with. The value "ja_JP.UTF-8" must come out as the bare "ja", with country and
    // encoding dropped.
    rwtest::CEnvRestore restore("LANGUAGE");
    rwtest::SetEnv("LANGUAGE", "ja_JP.UTF-8");
    EXPECT_EQ(CLanguageManager().GetUserLanguageCode(), "ja");
#endif
}

}  // namespace
