// Linux: the user's language comes from the locale variables, in order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/UserLanguage.h"

// Precedence is LANGUAGE, then LC_ALL, then LC_MESSAGES, then LANG, and empty variables are
// skipped. From LANGUAGE's colon list, only the first entry is used; ":it" has an empty first
// entry, so it falls through to LANG and gives "ja". LC_ALL=C wins and yields "" instead of
// falling through.
TEST(UserLanguage, EnvironmentOrder) {
    const struct {
        const char* szLanguage;
        const char* szLcAll;
        const char* szLcMessages;
        const char* szLang;
        const char* szCode;
    } cases[] = {
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", "ja"},
        {nullptr, nullptr, "de_DE", "ja_JP.UTF-8", "de"},
        {nullptr, "fr_FR", "de_DE", "ja_JP.UTF-8", "fr"},
        {"pt_BR:en", "fr_FR", "de_DE", "ja_JP", "pt"},
        {"", "", "", "es_ES", "es"},
        {nullptr, "C", nullptr, "ja_JP", ""},
        {nullptr, nullptr, nullptr, "POSIX", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {":it", nullptr, nullptr, "ja_JP", "ja"},
    };
    for (const auto& c : cases) {
        // Every variable is set or unset for each row, so values from an earlier row cannot leak
        // into the next; the process environment stays changed after the test.
        auto put = [](const char* szName, const char* szValue) {
            if (szValue) {
                setenv(szName, szValue, 1);
            } else {
                unsetenv(szName);
            }
        };
        put("LANGUAGE", c.szLanguage);
        put("LC_ALL", c.szLcAll);
        put("LC_MESSAGES", c.szLcMessages);
        put("LANG", c.szLang);
        EXPECT_EQ(platform::GetUserLanguageCode(), c.szCode) << (c.szLang ? c.szLang : "-");
    }
}
