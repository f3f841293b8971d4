// The rule of UserLanguage.h that both targets share.
#include "platform/UserLanguage.h"

namespace platform {

std::string LanguageCodeOfLocale(const std::string& strLocale) {
    if (strLocale == "C" || strLocale == "POSIX" || strLocale.starts_with("C.")) return {};
    std::string strCode;
    for (char c : strLocale) {
        // The code ends at the first separator: "en_US.UTF-8" stops at '_' with "en".
        if (c == '_' || c == '.' || c == '@' || c == '-') break;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return {};
        // Only ASCII letters reach here, so OR-ing 0x20 lowercases them: "JA" gives "ja".
        strCode += static_cast<char>(c | 0x20);
    }
    if (strCode.size() < 2 || strCode.size() > 3) return {};
    return strCode;
}

}  // namespace platform
