#pragma once
// The language of the user's account as a bare ISO 639 code ("ja" for
// ja_JP.UTF-8, "en" for en_US), in the way the Windows locale call gives it.
// Windows (UserLanguageWin32.cpp): the user's default locale name ("ja-JP";
// under Wine it follows LC_ALL).
// Linux (UserLanguagePosix.cpp), sources in order: LANGUAGE (its first
// entry), LC_ALL, LC_MESSAGES, LANG; the first one that is set and not empty
// decides.
// "C", "POSIX" and anything that does not start with a two- or three-letter
// code give an empty string (no language known). Any thread.

#include <string>

namespace platform {

std::string GetUserLanguageCode();

// The same rule applied to one locale text; exposed for tests.
std::string LanguageCodeOfLocale(const std::string& strLocale);

}  // namespace platform
