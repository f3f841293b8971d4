/*
 * LanguageCodeOfLocale takes the two or three leading letters before "_", "." or "@" and
 * lowercases them. "C", "POSIX", empty input, a single letter, a longer name, a digit or a path
 * all give "".
 */
#include <gtest/gtest.h>

#include "platform/UserLanguage.h"

TEST(UserLanguage, CodeOfLocale) {
    const struct {
        const char* szLocale;
        const char* szCode;
    } cases[] = {
        {"ja_JP.UTF-8", "ja"}, {"en_US", "en"},   {"de", "de"},    {"zh_CN.GB18030", "zh"},
        {"sr@latin", "sr"},    {"ast_ES", "ast"}, {"FR_fr", "fr"}, {"C", ""},
        {"POSIX", ""},         {"C.UTF-8", ""},   {"", ""},        {"x", ""},
        {"toolong_XX", ""},    {"e1_US", ""},     {"/etc/x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::LanguageCodeOfLocale(c.szLocale), c.szCode) << c.szLocale;
}
