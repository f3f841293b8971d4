// Text drawing for the controls, over the canvas' text (Canvas.h), and the
// conversions between the toolkit's wide strings and UTF-8.
//
// The language is process-wide (SetTextLanguage, Canvas.h): "ja" makes Han
// characters draw with Japanese forms; text with kana always counts as Japanese.
// Japanese text that wraps breaks between words only: never inside a run of
// katakana (a word such as エフェクト) or of kanji. UI thread only.
//
// Every text drawn that did not fit its rectangle (ellipsized, or running past
// its edges and clipped) is recorded, so a test can lay out every window in
// every language and see whether the toolkit had to cut a text.
#pragma once

#include <string>
#include <vector>

#include "toolkit/Canvas.h"
#include "toolkit/WinDef.h"

namespace DuiLib {

std::string WideToUtf8(const std::wstring& strText);
std::wstring Utf8ToWide(const std::string& strText);

// Draws the text into the rectangle (clipped to it) with a colour 0xAARRGGBB.
void DrawTextInRect(ICanvas* pCanvas, const RECT& rc, const std::wstring& strText,
                    ARGBCOLOR dwColor, HFONT hFont, UINT nFlags);

// A text that DrawTextInRect could not show whole.
struct TCutText {
    std::wstring strText;
    RECT rc{};      // the rectangle it was given
    SIZE szText{};  // the extent it needed (for an ellipsized line: unlimited width)
    bool bEllipsized = false;
};
// The texts cut since the last ClearCutTexts, in drawing order (each text and
// rectangle once).
std::vector<TCutText> GetCutTexts();
void ClearCutTexts();

}  // namespace DuiLib
