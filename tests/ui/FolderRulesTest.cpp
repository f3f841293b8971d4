// The folder-text rules of the options window and the web-address check of the
// page opener: pure functions, no window.
#include <gtest/gtest.h>

#include "ui/FolderBrowser.h"
#include "ui/MainWindow.h"
#include "ui/WebPageOpener.h"

// NormalizeFolder turns every forward slash into a backslash and drops every trailing separator,
// however many and of whichever kind, so "D:\\Apps\\\\//" becomes "D:\Apps". A bare drive keeps
// its colon, and a lone backslash becomes empty.
TEST(FolderRulesTest, NormalizeFolderTurnsSlashesAndDropsTrailingSeparators) {
    const struct {
        const wchar_t* pIn;
        const wchar_t* pOut;
    } cases[] = {
        {L"D:", L"D:"},
        {L"D:\\", L"D:"},
        {L"D:/", L"D:"},
        {L"D:/Apps/", L"D:\\Apps"},
        {L"D:\\Apps\\\\//", L"D:\\Apps"},
        {L"\\\\server\\share\\", L"\\\\server\\share"},
        {L"", L""},
        {L"\\", L""},
    };
    // The input is printed with each failure, so a broken row can be told from the others.
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::NormalizeFolder(c.pIn), c.pOut)
            << "input: " << testing::PrintToString(c.pIn);
}

// EndsWithFolderName is true only when a backslash comes directly before the whole name. The match
// is exact, letter case and a trailing " 2" included, and a forward slash does not count as that
// separator.
TEST(FolderRulesTest, EndsWithFolderNameComparesTheLastPartExactly) {
    // The name has a space in it, so a match shows that the comparison takes the whole name, blank
    // included.
    const wchar_t* pName = L"Corvanta Reelwright";
    const struct {
        const wchar_t* pText;
        bool bEnds;
    } cases[] = {
        {L"D:\\Apps\\Corvanta Reelwright", true},
        {L"D:\\Corvanta Reelwright", true},
        {L"D:\\Apps\\corvanta reelwright", false},    // another letter case
        {L"D:\\Apps\\Corvanta Reelwright\\", false},  // separator last
        {L"Corvanta Reelwright", false},              // no separator at all
        {L"D:/Apps/Corvanta Reelwright", false},      // only "\" separates
        {L"D:\\Apps\\Corvanta Reelwright 2", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMainWindow::EndsWithFolderName(c.pText, pName), c.bEnds)
            << "text: " << testing::PrintToString(c.pText);
    // An empty name is refused, even though any text trivially ends with nothing.
    EXPECT_FALSE(CMainWindow::EndsWithFolderName(L"D:\\Apps", L""));
}

// HasForbiddenCharacter passes spaces, parentheses, apostrophes, ampersands, forward slashes and
// non-Latin letters. It flags the quote, angle brackets, bar, question mark, star, DEL and every
// control character.
TEST(FolderRulesTest, CharactersWindowsForbidsInNamesAreFound) {
    for (const wchar_t* pGood : {L"", L"C:\\Program Files\\Corvanta Reelwright", L"D:/a b/c",
                                 L"D:\\x (86)\\y's & z", L"E:\\\u65e5\u672c"})
        EXPECT_FALSE(CFolderBrowser::HasForbiddenCharacter(pGood)) << testing::PrintToString(pGood);
    std::vector<std::wstring> vecBad = {L"D:\\a\"b", L"D:\\a<b", L"D:\\a>b",  L"D:\\a|b",
                                        L"D:\\a?b",  L"D:\\a*b", L"D:\\a\x7f"};
    // Each control character from 1 to 0x1F gets its own case. The loop starts at 1 because a zero
    // would end the string and is tested separately.
    for (wchar_t c = 1; c < 0x20; ++c) vecBad.push_back(std::wstring(L"D:\\a") + c);
    // The length 6 keeps the "b" after the embedded zero in the string, so the check must read the
    // whole string rather than stop at the first zero.
    vecBad.push_back(std::wstring(L"D:\\a\0b", 6));
    for (const std::wstring& strBad : vecBad)
        EXPECT_TRUE(CFolderBrowser::HasForbiddenCharacter(strBad))
            << testing::PrintToString(strBad);
}

TEST(FolderRulesTest, OnlyHttpAndHttpsAddressesAreOpened) {
    EXPECT_TRUE(CWebPageOpener::IsWebAddress(L"https://www.corvanta.com/privacy.html?cv_lang=en"));
    EXPECT_TRUE(CWebPageOpener::IsWebAddress(L"HTTP://example.test/"));
    for (const wchar_t* pBad :
         {L"", L"&cv_lang=en", L"file:///etc/passwd", L"javascript:alert(1)", L"https://",
          L"https://a b", L"https://a\nb", L"/usr/bin/xterm", L"-https://x"})
        EXPECT_FALSE(CWebPageOpener::IsWebAddress(pBad)) << testing::PrintToString(pBad);
    // Open returns false for an address IsWebAddress refuses.
    EXPECT_FALSE(CWebPageOpener::Open(L"file:///etc/passwd"));
}
