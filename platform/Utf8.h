#pragma once
// Conversion between wide strings (UTF-32 where wchar_t has 32 bits, as on
// Linux; UTF-16 where it has 16, as on Windows) and UTF-8 byte strings.
// Pure functions, safe from any thread.
// Failure: invalid input (a malformed or overlong UTF-8 sequence, an encoded
// surrogate, a code point above U+10FFFF, a wide surrogate that is not one
// half of a UTF-16 pair) gives an empty string, never a partly converted one.

#include <string>
#include <string_view>

namespace platform {

std::string ToUtf8(std::wstring_view strWide);
std::wstring FromUtf8(std::string_view strUtf8);

// True when the bytes are well-formed UTF-8 (an empty text is well-formed).
bool IsValidUtf8(std::string_view strUtf8);

}  // namespace platform
