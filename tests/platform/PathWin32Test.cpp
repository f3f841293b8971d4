// Windows: paths are what they say; the host form is the same path in UTF-8.
#include <gtest/gtest.h>

#include "platform/Path.h"
#include "platform/Utf8.h"

using platform::ToHostPath;
using platform::ToWindowsPath;

// The four inputs cover a drive path with blanks, a UNC share, a drive-relative path and non-ASCII
// names including a character above U+FFFF. ToHostPath must return each one's UTF-8 form
// unchanged, without resolving or normalising it.
TEST(Path, WindowsPathsAreTheirOwnHostPaths) {
    const wchar_t* const cases[] = {
        L"C:\\Program Files\\Corvanta Reelwright\\a.exe",
        L"\\\\server\\share\\a",
        L"D:relative",
        L"C:\\\u65e5\u672c\\\U0001F600.txt",
    };
    for (const wchar_t* szPath : cases) {
        const auto host = ToHostPath(szPath);
        ASSERT_TRUE(host.has_value()) << platform::ToUtf8(szPath);
        EXPECT_EQ(*host, platform::ToUtf8(szPath));
    }
    EXPECT_FALSE(ToHostPath(L"").has_value());
    // The explicit length 6 keeps the "\0b" after the zero, which a C-string constructor would
    // drop.
    EXPECT_FALSE(ToHostPath(std::wstring(L"C:\\a\0b", 6)).has_value());
    // A lone 0xD800 is an unpaired surrogate and has no UTF-8 form, so no host path results.
    EXPECT_FALSE(ToHostPath(std::wstring(1, static_cast<wchar_t>(0xD800))).has_value());
}

TEST(Path, HostPathsBecomeAbsoluteWindowsPaths) {
    EXPECT_EQ(ToWindowsPath("C:/Temp/a b/c.txt"), L"C:\\Temp\\a b\\c.txt");
    EXPECT_EQ(ToWindowsPath("C:\\Temp\\x\\..\\y"), L"C:\\Temp\\y");
    // A relative path is resolved against the current folder, so only the drive form "X:\" at
    // offsets 1 and 2 and the tail can be checked.
    const std::wstring strRelative = ToWindowsPath("some/file");
    ASSERT_GE(strRelative.size(), 3u);
    EXPECT_EQ(strRelative.substr(1, 2), L":\\") << platform::ToUtf8(strRelative);
    // 10 is the length of "\some\file". The leading backslash is kept so that a folder merely
    // ending in "some" would not match.
    EXPECT_EQ(strRelative.substr(strRelative.size() - 10), L"\\some\\file");
    EXPECT_EQ(ToWindowsPath("\xFF"), L"") << "not UTF-8";
}

// ToDisplayPath drops the "\\?\" and "\\?\UNC\" prefixes, turns slashes into backslashes and folds
// "." and "..". It keeps a trailing backslash, and an empty path stays empty.
TEST(Path, DisplayPathsAreTheFullPathsUsersKnow) {
    const struct {
        const wchar_t* szPath;
        const wchar_t* szShown;
    } cases[] = {
        {L"C:\\Program Files\\Corvanta Reelwright", L"C:\\Program Files\\Corvanta Reelwright"},
        {L"C:/Temp/a b/c.txt", L"C:\\Temp\\a b\\c.txt"},
        {L"C:\\Temp\\x\\..\\.\\y\\", L"C:\\Temp\\y\\"},
        {L"\\\\?\\C:\\Temp\\long", L"C:\\Temp\\long"},
        {L"\\\\?\\UNC\\server\\share\\a", L"\\\\server\\share\\a"},
        {L"\\\\server\\share\\a", L"\\\\server\\share\\a"},
        {L"C:\\\u65e5\u672c\\\U0001F600.txt", L"C:\\\u65e5\u672c\\\U0001F600.txt"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ToDisplayPath(c.szPath), c.szShown) << platform::ToUtf8(c.szPath);
    // A relative path is shown from the current folder.
    const std::wstring strShown = platform::ToDisplayPath(L"logs\\setup.log");
    ASSERT_GE(strShown.size(), 3u);
    EXPECT_EQ(strShown.substr(1, 2), L":\\") << platform::ToUtf8(strShown);
    // 15 is the length of "\logs\setup.log".
    EXPECT_EQ(strShown.substr(strShown.size() - 15), L"\\logs\\setup.log");
}
