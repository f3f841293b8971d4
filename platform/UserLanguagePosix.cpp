#include "platform/UserLanguage.h"

#include <cstdlib>

namespace platform {

std::string LanguageCodeOfLocale(const std::string& strLocale) {
    if (strLocale == "C" || strLocale == "POSIX" || strLocale.starts_with("C.")) return {};
    std::string strCode;
    for (char c : strLocale) {
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
        strCode += static_cast<char>(c | 0x20);
    }
    if (strCode.size() < 2 || strCode.size() > 3) return {};
    return strCode;
}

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
