#include "platform/UserLanguage.h"

#include <cstdlib>

namespace platform {

std::string GetUserLanguageCode() {
    for (const char* szName : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* szValue = std::getenv(szName);
        if (!szValue || !*szValue) continue;
        std::string strValue(szValue);
        // LANGUAGE is a colon-separated list of preferences; the first counts.
        if (const size_t nColon = strValue.find(':'); nColon != std::string::npos) {
            strValue.resize(nColon);
            if (strValue.empty()) continue;
        }
        return LanguageCodeOfLocale(strValue);
    }
    return {};
}

}  // namespace platform
