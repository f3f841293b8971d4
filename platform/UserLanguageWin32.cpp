// The user's language from the user's default locale ("ja-JP" gives "ja").
#include "platform/UserLanguage.h"

#include <windows.h>

#include "platform/Utf8.h"

namespace platform {

std::string GetUserLanguageCode() {
    wchar_t szName[LOCALE_NAME_MAX_LENGTH] = {};
    if (GetUserDefaultLocaleName(szName, LOCALE_NAME_MAX_LENGTH) <= 0) return {};
    return LanguageCodeOfLocale(ToUtf8(szName));
}

}  // namespace platform
