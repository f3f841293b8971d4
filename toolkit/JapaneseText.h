// The character classes behind the Japanese line-break rule that both drawing back
// ends keep: a line never breaks inside a run of katakana (with the long vowel
// mark) or of kanji, and a text with kana is Japanese whatever the UI language.
// Pure functions, any thread.
#pragma once

namespace DuiLib {

constexpr bool IsKatakana(char32_t ch) {
    return (ch >= 0x30A0 && ch <= 0x30FF && ch != 0x30FB) || (ch >= 0x31F0 && ch <= 0x31FF) ||
           (ch >= 0xFF66 && ch <= 0xFF9F);
}

constexpr bool IsKanji(char32_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FFF) || (ch >= 0x3400 && ch <= 0x4DBF) || ch == 0x3005;
}

// Hiragana and katakana, full and half width.
constexpr bool IsKana(char32_t ch) {
    return (ch >= 0x3040 && ch <= 0x30FF) || (ch >= 0x31F0 && ch <= 0x31FF) ||
           (ch >= 0xFF66 && ch <= 0xFF9F);
}

}  // namespace DuiLib
