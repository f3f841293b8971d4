// Text measuring and drawing with Pango, and the text language that picks glyph
// forms (Japanese and Chinese share code points but not shapes).
//
// The language is process-wide: SetTextLanguage("ja") makes Han characters draw
// with Japanese forms; text with kana always counts as Japanese. UI thread only.
#pragma once

#include <string>

#include "toolkit/WinDef.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace DuiLib {

std::string WideToUtf8(const std::wstring& strText);
std::wstring Utf8ToWide(const std::string& strText);

// Language code of the UI text ("ja", "zh_CN", "en"); empty gives Pango's default.
void SetTextLanguage(const std::string& strCode);
std::string GetTextLanguage();

// A Pango layout of the text in the font, laid out for a box nWidth wide (-1: no
// width) with the DT_ flags (single line, word break, end ellipsis, alignment).
// The caller frees it with g_object_unref. cr may be null (measuring only).
PangoLayout* CreateTextLayout(cairo_t* cr, const std::wstring& strText, HFONT hFont, int nWidth,
                              UINT nFlags);

// The extent of the text on one line, in pixels (0 x 0 for an empty text).
SIZE MeasureTextSingleLine(const std::wstring& strText, HFONT hFont);
// The extent of the text laid out with the DT_ flags in a box nWidth wide.
SIZE MeasureText(const std::wstring& strText, HFONT hFont, int nWidth, UINT nFlags);

// Draws the text into the rectangle (clipped to it) with a colour 0xAARRGGBB.
void DrawTextInRect(cairo_t* cr, const RECT& rc, const std::wstring& strText, ARGBCOLOR dwColor,
                    HFONT hFont, UINT nFlags);

}  // namespace DuiLib
