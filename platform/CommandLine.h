// Windows command lines: splitting one into its arguments and quoting
// arguments so that a split gives them back unchanged.
//
// The rules are those of the Windows C runtime (the ones installers are
// built against): the program name ends at the first blank or, when it
// starts with a double quote, at the next double quote, and takes no
// backslash escapes; in the arguments that follow, 2n backslashes before a
// double quote give n backslashes and the quote opens or closes a quoted
// part, 2n+1 backslashes before a quote give n backslashes and a literal
// quote, backslashes elsewhere stand for themselves, and two double quotes
// inside a quoted part give one literal quote. Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Splits a whole command line, program name first. An empty or blank line
// gives an empty vector.
std::vector<std::wstring> SplitCommandLine(const std::wstring& strLine);

// Splits only the parameters part (what follows the program name), with
// the argument rules above for every item.
std::vector<std::wstring> SplitParameters(const std::wstring& strParams);

// Quotes one argument when it needs it (empty, blanks or quotes inside),
// so that SplitParameters of the result gives the argument back.
std::wstring QuoteArgument(const std::wstring& strArg);

// One argument made of a switch and a value, written the way installers
// document it: the switch, then the value in double quotes
// (/DIR="C:\Program Files\App"). Backslashes before a quote and at the end
// are doubled and quotes inside are escaped, so that SplitParameters gives
// back strSwitch + strValue as one argument, whatever the value holds.
std::wstring QuoteSwitchValue(const std::wstring& strSwitch, const std::wstring& strValue);

}  // namespace platform
