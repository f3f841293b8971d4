#include "ui/WebPageOpener.h"

#include <cwctype>

#include "platform/Shell.h"

bool CWebPageOpener::IsWebAddress(const std::wstring& strUrl) {
    std::wstring strLower;
    for (wchar_t c : strUrl.substr(0, 8)) strLower += static_cast<wchar_t>(std::towlower(c));
    size_t nScheme = 0;
    if (strLower.rfind(L"https://", 0) == 0)
        nScheme = 8;
    else if (strLower.rfind(L"http://", 0) == 0)
        nScheme = 7;
    if (nScheme == 0 || strUrl.size() <= nScheme) return false;
    for (wchar_t c : strUrl)
        if (c <= L' ' || c == 0x7F) return false;
    return true;
}

bool CWebPageOpener::Open(const std::wstring& strUrl) {
    return IsWebAddress(strUrl) && platform::OpenWebAddress(strUrl);
}
