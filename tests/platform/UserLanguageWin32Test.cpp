// Windows: the user's language is the user's default locale, which Wine
// takes from LC_ALL when the process starts. CTest runs this case once for
// each locale of a table (tests/platform/CMakeLists.txt), naming the code it
// expects in RW_TEST_LANGUAGE.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/UserLanguage.h"

TEST(UserLanguage, FollowsTheUserLocale) {
    const char* szExpected = std::getenv("RW_TEST_LANGUAGE");
    if (!szExpected) GTEST_SKIP() << "run with LC_ALL and RW_TEST_LANGUAGE set";
    EXPECT_EQ(platform::GetUserLanguageCode(), szExpected);
}
