/*
 * Converts between wide strings and UTF-8 and checks UTF-8 for well-formedness. FromUtf8 and
 * IsValidUtf8 both loop over DecodeOne, which reads one sequence at a shared position and moves
 * that position past it. ToUtf8 encodes by hand, first joining UTF-16 surrogate pairs when wchar_t
 * has 16 bits. Each function stops at the first bad unit and returns an empty string or false,
 * never a partial result.
 */
#include "platform/Utf8.h"

#include <cstdint>
#include <optional>

namespace platform {
namespace {

// Surrogates U+D800..U+DFFF and anything above U+10FFFF are not code points of their own, so both
// directions reject them here.
bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Decodes one sequence starting at nPos; advances nPos. nullopt on a
// malformed, truncated or overlong sequence.
std::optional<char32_t> DecodeOne(std::string_view s, size_t& nPos) {
    const auto b0 = static_cast<unsigned char>(s[nPos]);
    if (b0 < 0x80) {
        ++nPos;
        return b0;
    }
    // The lead byte fixes the length, the payload bits it keeps and the smallest value that length
    // may encode; C0 80 decodes to 0, below 0x80, and is refused as overlong.
    size_t nLen = 0;
    char32_t c = 0;
    char32_t nMin = 0;
    if ((b0 & 0xE0) == 0xC0) {
        nLen = 2, c = b0 & 0x1F, nMin = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        nLen = 3, c = b0 & 0x0F, nMin = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        nLen = 4, c = b0 & 0x07, nMin = 0x10000;
    } else {
        return std::nullopt;
    }
    // Checked before any continuation byte is read; on every failure nPos is left where it was.
    if (nPos + nLen > s.size()) return std::nullopt;
    for (size_t i = 1; i < nLen; ++i) {
        const auto b = static_cast<unsigned char>(s[nPos + i]);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // ED A0 80 decodes to 0xD800, a surrogate, and is refused here.
    if (c < nMin || !IsScalar(c)) return std::nullopt;
    nPos += nLen;
    return c;
}

}  // namespace

std::string ToUtf8(std::wstring_view strWide) {
    std::string strOut;
    strOut.reserve(strWide.size());
    for (size_t i = 0; i < strWide.size(); ++i) {
        // Going through the unsigned wchar_t type first stops a signed 16-bit unit from
        // sign-extending into a huge value.
        auto c = static_cast<char32_t>(static_cast<std::make_unsigned_t<wchar_t>>(strWide[i]));
        // A 16-bit wchar_t holds UTF-16: a high surrogate must be followed by
        // a low one, and the pair is one code point.
        if constexpr (sizeof(wchar_t) == 2) {
            // A high surrogate at the end, or before a non-low unit, stays unjoined and fails
            // IsScalar below, as does a lone low surrogate.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < strWide.size()) {
                const auto lo = static_cast<char32_t>(
                    static_cast<std::make_unsigned_t<wchar_t>>(strWide[i + 1]));
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                    ++i;
                }
            }
        }
        if (!IsScalar(c)) return {};
        if (c < 0x80) {
            strOut += static_cast<char>(c);
        } else if (c < 0x800) {
            strOut += static_cast<char>(0xC0 | (c >> 6));
            strOut += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            strOut += static_cast<char>(0xE0 | (c >> 12));
            strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            strOut += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            strOut += static_cast<char>(0xF0 | (c >> 18));
            strOut += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            strOut += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            strOut += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return strOut;
}

std::wstring FromUtf8(std::string_view strUtf8) {
    std::wstring strOut;
    strOut.reserve(strUtf8.size());
    size_t nPos = 0;
    while (nPos < strUtf8.size()) {
        const auto c = DecodeOne(strUtf8, nPos);
        if (!c) return {};
        // 0x1F600 splits back: 0xF600 >> 10 = 0x3D gives D83D, 0xF600 & 0x3FF = 0x200 gives DE00.
        if (sizeof(wchar_t) == 2 && *c >= 0x10000) {
            strOut += static_cast<wchar_t>(0xD800 + ((*c - 0x10000) >> 10));
            strOut += static_cast<wchar_t>(0xDC00 + ((*c - 0x10000) & 0x3FF));
        } else {
            strOut += static_cast<wchar_t>(*c);
        }
    }
    return strOut;
}

bool IsValidUtf8(std::string_view strUtf8) {
    size_t nPos = 0;
    while (nPos < strUtf8.size()) {
        if (!DecodeOne(strUtf8, nPos)) return false;
    }
    return true;
}

}  // namespace platform
