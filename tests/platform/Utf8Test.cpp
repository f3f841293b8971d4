/*
 * Checks that ToUtf8 and FromUtf8 round-trip text from the Basic Multilingual Plane and beyond it.
 * Any invalid input on either side gives an empty string, not a partial result. Embedded zeros
 * pass through unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "platform/Utf8.h"

using platform::FromUtf8;
using platform::ToUtf8;

TEST(Utf8, RoundTripsEveryPlane) {
    const std::wstring strWide = L"A\u00e9\u65e5\u672c\U0001F600 C:\\Program Files";
    const std::string strUtf8 = ToUtf8(strWide);
    // é takes two bytes, each of 日 and 本 takes three, and the emoji takes four, so the expected
    // string pins down each sequence length.
    EXPECT_EQ(strUtf8, "A\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80 C:\\Program Files");
    EXPECT_EQ(FromUtf8(strUtf8), strWide);
    EXPECT_EQ(ToUtf8(L""), "");
    EXPECT_EQ(FromUtf8(""), L"");
}

TEST(Utf8, InvalidInputGivesEmptyString) {
    const char* const cases[] = {
        "abc\x80",           // stray continuation byte
        "\xC3",              // cut sequence
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong, three bytes
        "\xED\xA0\x80",      // encoded surrogate
        "\xF4\x90\x80\x80",  // above U+10FFFF
        "\xFF",              // never valid
        "ok\xE6\x97",        // cut at the end
    };
    // The whole result is empty even when a valid prefix such as "abc" or "ok" comes before the
    // bad bytes.
    for (const char* szCase : cases) EXPECT_EQ(FromUtf8(szCase), L"") << szCase;
    const auto Wide = [](std::initializer_list<uint32_t> units) {
        std::wstring str;
        for (uint32_t n : units) str += static_cast<wchar_t>(n);
        return str;
    };
    EXPECT_EQ(ToUtf8(Wide({0xD800})), "");
    EXPECT_EQ(ToUtf8(Wide({0xD83D, 0x41})), "") << "high surrogate without its low half";
    EXPECT_EQ(ToUtf8(Wide({0x41, 0xDE00})), "") << "low surrogate alone";
    // Only a 32-bit wchar_t can hold 0x110000. There, D83D followed by DE00 counts as two lone
    // surrogates, not a pair, and is refused.
    if constexpr (sizeof(wchar_t) == 4) {
        EXPECT_EQ(ToUtf8(Wide({0x110000})), "");
        EXPECT_EQ(ToUtf8(Wide({0xD83D, 0xDE00})), "") << "UTF-32 holds no surrogate pairs";
    }
}

TEST(Utf8, KeepsEmbeddedZeros) {
    const std::wstring strWide(L"a\0b", 3);
    // Sizes are passed explicitly, so the zero is part of the string instead of ending it.
    EXPECT_EQ(ToUtf8(strWide), std::string("a\0b", 3));
    EXPECT_EQ(FromUtf8(std::string("a\0b", 3)), strWide);
}
