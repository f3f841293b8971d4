// CWebPageOpener: opens a web page in the user's browser, as the shell's "open"
// verb does for an address.
//
// Only http and https addresses are opened; anything else (another scheme, a
// file path, an address with blanks or control characters) is refused, so an
// address taken from a setting can never start a program or open a file. The
// platform's shell service (platform/Shell.h) starts the browser, never
// through a command text the address could change: on Windows the shell's
// "open" verb, on Linux the first command of $BROWSER (colon-separated list)
// or, without it, the desktop's opener "xdg-open", with the address as its
// only argument. The browser is not waited for.
//
// Any thread. Open returns true when the browser process was started; the
// caller may ignore the result.
#pragma once

#include <string>

class CWebPageOpener {
public:
    static bool IsWebAddress(const std::wstring& strUrl);
    static bool Open(const std::wstring& strUrl);
};
