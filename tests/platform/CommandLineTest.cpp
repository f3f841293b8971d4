/*
 * Checks the platform command-line helpers against tables of cases. SplitCommandLine applies a
 * different rule to the program name than to later arguments. SplitParameters splits a parameter
 * string in which every word is an ordinary argument. QuoteArgument and QuoteSwitchValue must
 * produce text that SplitParameters turns back into the exact original strings.
 */
#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace {

// One row of the table: the wide input line and the arguments it must split into.
struct SplitCase {
    const wchar_t* line;
    std::vector<std::wstring> args;
};

TEST(CommandLine, SplitsWithTheRuntimeRules) {
    // From these rows: backslashes stay as they are unless a quote follows them. Then each pair
    // gives one backslash, and an odd one left over makes the quote literal. For example, a\\\"b
    // gives a\"b. Quotes join words with spaces and are dropped, and a quote still open at the end
    // closes the last argument.
    const SplitCase cases[] = {
        {L"", {}},
        {L"   ", {}},
        {L"prog", {L"prog"}},
        {L"\"C:\\Program Files\\a.exe\" /q", {L"C:\\Program Files\\a.exe", L"/q"}},
        // The program name takes no escapes; a backslash before its closing quote stays.
        {L"\"C:\\dir\\\" x", {L"C:\\dir\\", L"x"}},
        {L"p a\\\\b c", {L"p", L"a\\\\b", L"c"}},
        {L"p \"a b\" c", {L"p", L"a b", L"c"}},
        {L"p a\\\"b", {L"p", L"a\"b"}},
        {L"p \"a\\\\\" b", {L"p", L"a\\", L"b"}},
        {L"p a\\\\\\\"b", {L"p", L"a\\\"b"}},
        {L"p \"\"", {L"p", L""}},
        {L"p \"a\"\"b\"", {L"p", L"a\"b"}},
        {L"p a\"b c\"d", {L"p", L"ab cd"}},
        {L"p\t x  \t y ", {L"p", L"x", L"y"}},
        {L"p \"unterminated arg", {L"p", L"unterminated arg"}},
    };
    // The trace narrows each wide character to a char, which is enough for the ASCII lines here.
    for (const SplitCase& c : cases) {
        EXPECT_EQ(platform::SplitCommandLine(c.line), c.args)
            << "line: " << std::string(c.line, c.line + wcslen(c.line));
    }
}

// Quotes in the middle of a word are removed and the pieces are joined, so /DIR="C:\..." comes out
// as one argument holding /DIR=C:\... with no quotes.
TEST(CommandLine, ProductInstallerParametersSplitAsTheInstallerSeesThem) {
    const std::wstring params =
        L"/progress=\"Z:\\tmp\\progress.txt\" /VERYSILENT /LOG=\"C:\\Program Files\\Corvanta "
        L"Reelwright\\Innosetuplog.txt\" "
        L"/NORESTART /DIR=\"C:\\Program Files\\Corvanta Reelwright\" /LANG=en agreeImprove=1 "
        L"/installnet";
    const std::vector<std::wstring> expected = {
        L"/progress=Z:\\tmp\\progress.txt",
        L"/VERYSILENT",
        L"/LOG=C:\\Program Files\\Corvanta Reelwright\\Innosetuplog.txt",
        L"/NORESTART",
        L"/DIR=C:\\Program Files\\Corvanta Reelwright",
        L"/LANG=en",
        L"agreeImprove=1",
        L"/installnet"};
    EXPECT_EQ(platform::SplitParameters(params), expected);
}

TEST(CommandLine, QuotingRoundTrips) {
    const std::wstring args[] = {L"",
                                 L"plain",
                                 L"with space",
                                 L"a\"b",
                                 L"trail\\",
                                 L"sp ace\\",
                                 L"x\\\"y",
                                 L"\\\\srv\\share",
                                 L"C:\\Program Files\\",
                                 L"C:\\",
                                 L"\\\\\\",
                                 L"\\\"",
                                 L"\"\"",
                                 L"a\\\\\"b c\\\\",
                                 L"tab\there",
                                 L"line\nbreak\r",
                                 L"\" /evil \"",
                                 L"D:\\a b\\\"\\"};
    // Each quoted argument is followed by a space, so the trailing space at the end of the line
    // must not add an empty argument.
    std::wstring line;
    for (const std::wstring& a : args) line += platform::QuoteArgument(a) + L" ";
    auto split = platform::SplitParameters(line);
    // The count shows that the empty string still makes one argument and that a value holding
    // quotes and spaces does not split into extra ones.
    ASSERT_EQ(split.size(), std::size(args));
    for (size_t i = 0; i < split.size(); ++i) EXPECT_EQ(split[i], args[i]);

    // A switch with its value in quotes, as installers are given folders.
    line.clear();
    // The same round trip, with only the value after the switch prefix in quotes.
    for (const std::wstring& a : args) line += platform::QuoteSwitchValue(L"/DIR=", a) + L" ";
    split = platform::SplitParameters(line);
    ASSERT_EQ(split.size(), std::size(args));
    for (size_t i = 0; i < split.size(); ++i) EXPECT_EQ(split[i], L"/DIR=" + args[i]);
    EXPECT_EQ(platform::QuoteSwitchValue(L"/DIR=", L"C:\\Program Files\\App"),
              L"/DIR=\"C:\\Program Files\\App\"");
    EXPECT_EQ(platform::QuoteSwitchValue(L"/DIR=", L"C:\\"), L"/DIR=\"C:\\\\\"");
}

}  // namespace
