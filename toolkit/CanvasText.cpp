// The Pango side of the cairo back end: fonts, the text language, text layouts,
// measuring, caret offsets and drawing text onto a cairo target.
#include <algorithm>
#include <cmath>

#include "platform/Utf8.h"
#include "toolkit/CanvasCairo.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/JapaneseText.h"

namespace DuiLib {

CPangoFont::~CPangoFont() {
    if (m_pDesc) pango_font_description_free(m_pDesc);
}

namespace {

// A glyph at the edge of a line may reach this far past it (a "V" at the start):
// the clip leaves it room.
constexpr int kSideBearing = 1;

std::string g_strTextLanguage;  // UI thread only

// Japanese words that must stay on one line: runs of katakana (with the long
// vowel mark) and runs of kanji. Pango's rules alone allow a break between any
// two of them. Byte ranges in the UTF-8 text.
void KeepJapaneseWordsWhole(const std::string& strUtf8, PangoAttrList* pAttrs) {
    const char* pBegin = strUtf8.c_str();
    const char* pEnd = pBegin + strUtf8.size();
    const char* pRun = nullptr;
    int nRunKind = 0;  // 1 katakana, 2 kanji
    auto closeRun = [&](const char* pAt) {
        if (pRun && g_utf8_pointer_to_offset(pRun, pAt) > 1) {
            PangoAttribute* pAttr = pango_attr_allow_breaks_new(FALSE);
            pAttr->start_index = static_cast<guint>(pRun - pBegin);
            pAttr->end_index = static_cast<guint>(pAt - pBegin);
            pango_attr_list_insert(pAttrs, pAttr);
        }
        pRun = nullptr;
        nRunKind = 0;
    };
    for (const char* p = pBegin; p < pEnd; p = g_utf8_next_char(p)) {
        const char32_t ch = g_utf8_get_char(p);
        const int nKind = IsKatakana(ch) ? 1 : (IsKanji(ch) ? 2 : 0);
        if (nKind != nRunKind) {
            closeRun(p);
            if (nKind != 0) {
                pRun = p;
                nRunKind = nKind;
            }
        }
    }
    closeRun(pEnd);
}

bool HasKana(const std::wstring& strText) {
    return std::any_of(strText.begin(), strText.end(), [](wchar_t ch) { return IsKana(ch); });
}

// One measuring surface for layouts made without a drawing target. It has the
// display scale of the windows' back buffers, so that text measures as wide as it
// then draws (glyph metrics are fitted to the screen's pixels).
cairo_t* MeasureCairo() {
    static cairo_t* s_pCairo = nullptr;
    static double s_dScale = 0;
    if (!s_pCairo || s_dScale != GetDisplayScale()) {
        if (s_pCairo) cairo_destroy(s_pCairo);
        s_dScale = GetDisplayScale();
        cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_surface_set_device_scale(pSurface, s_dScale, s_dScale);
        s_pCairo = cairo_create(pSurface);
        cairo_surface_destroy(pSurface);
    }
    return s_pCairo;
}

HFONT DefaultFont() {
    static HFONT s_hFont = CreateUIFont(L"", 12, false, false, false);
    return s_hFont;
}

}  // namespace

HFONT CreateUIFont(const std::wstring& strFamily, int nSizePx, bool bBold, bool bUnderline,
                   bool bItalic) {
    auto* hFont = new CPangoFont;
    hFont->m_nKind = GDI_FONT;
    hFont->m_pDesc = pango_font_description_new();
    std::string strFamilies = platform::ToUtf8(strFamily);
    // Fallbacks that exist on the reference system keep unknown skin fonts readable.
    strFamilies +=
        strFamilies.empty() ? "Noto Sans CJK SC,DejaVu Sans" : ",Noto Sans CJK SC,DejaVu Sans";
    pango_font_description_set_family(hFont->m_pDesc, strFamilies.c_str());
    // A size from a layout file may be anything: kept within what a screen
    // can show, it never overflows the scaled size either.
    pango_font_description_set_absolute_size(hFont->m_pDesc,
                                             std::clamp(nSizePx, 1, MAX_FONT_PX) * PANGO_SCALE);
    pango_font_description_set_weight(hFont->m_pDesc,
                                      bBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(hFont->m_pDesc,
                                     bItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    hFont->m_bUnderline = bUnderline;
    return hFont;
}

const PangoFontDescription* GetFontDescription(HFONT hFont) {
    return hFont ? static_cast<const CPangoFont*>(hFont)->m_pDesc : nullptr;
}

bool IsFontUnderline(HFONT hFont) {
    return hFont && static_cast<const CPangoFont*>(hFont)->m_bUnderline;
}

void SetTextLanguage(const std::string& strCode) { g_strTextLanguage = strCode; }

std::string GetTextLanguage() { return g_strTextLanguage; }

PangoLayout* CreateTextLayout(cairo_t* cr, const std::wstring& strText, HFONT hFont, int nWidth,
                              UINT nFlags) {
    PangoLayout* pLayout = pango_cairo_create_layout(cr ? cr : MeasureCairo());
    std::string strLang = HasKana(strText) ? std::string("ja") : g_strTextLanguage;
    if (!strLang.empty()) {
        std::replace(strLang.begin(), strLang.end(), '_', '-');
        pango_context_set_language(pango_layout_get_context(pLayout),
                                   pango_language_from_string(strLang.c_str()));
        pango_layout_context_changed(pLayout);
    }
    if (!hFont) hFont = DefaultFont();
    pango_layout_set_font_description(pLayout, GetFontDescription(hFont));
    std::string strUtf8 = platform::ToUtf8(strText);
    if (nFlags & DT_SINGLELINE) {
        std::replace(strUtf8.begin(), strUtf8.end(), '\n', ' ');
        std::replace(strUtf8.begin(), strUtf8.end(), '\r', ' ');
    }
    pango_layout_set_text(pLayout, strUtf8.c_str(), static_cast<int>(strUtf8.size()));
    PangoAttrList* pAttrs = pango_attr_list_new();
    if (IsFontUnderline(hFont))
        pango_attr_list_insert(pAttrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (strLang == "ja" && (nFlags & DT_WORDBREAK)) KeepJapaneseWordsWhole(strUtf8, pAttrs);
    pango_layout_set_attributes(pLayout, pAttrs);
    pango_attr_list_unref(pAttrs);
    if (nWidth >= 0) {
        pango_layout_set_width(pLayout, nWidth * PANGO_SCALE);
        if ((nFlags & DT_WORDBREAK) && !(nFlags & DT_SINGLELINE)) {
            pango_layout_set_wrap(pLayout, PANGO_WRAP_WORD_CHAR);
        } else if (nFlags & DT_END_ELLIPSIS) {
            pango_layout_set_ellipsize(pLayout, PANGO_ELLIPSIZE_END);
        } else {
            pango_layout_set_width(pLayout, -1);
        }
    }
    if (nFlags & DT_CENTER)
        pango_layout_set_alignment(pLayout, PANGO_ALIGN_CENTER);
    else if (nFlags & DT_RIGHT)
        pango_layout_set_alignment(pLayout, PANGO_ALIGN_RIGHT);
    return pLayout;
}

SIZE MeasureTextSingleLine(const std::wstring& strText, HFONT hFont) {
    return MeasureText(strText, hFont, -1, DT_SINGLELINE);
}

SIZE MeasureText(const std::wstring& strText, HFONT hFont, int nWidth, UINT nFlags) {
    if (strText.empty()) return SIZE{};
    PangoLayout* pLayout = CreateTextLayout(nullptr, strText, hFont, nWidth, nFlags);
    PangoRectangle ink;
    PangoRectangle logical;
    pango_layout_get_extents(pLayout, &ink, &logical);
    g_object_unref(pLayout);
    // Whole pixels that hold the text, its ink included: a glyph may reach past
    // its advance (a bold "t" at the end), and a box of the rounded logical width
    // would cut it.
    const int nLeft = std::min(logical.x, ink.width > 0 ? ink.x : logical.x);
    const int nRight = std::max(logical.x + logical.width, ink.width > 0 ? ink.x + ink.width : 0);
    const int w = nRight - nLeft;
    return SIZE{(w + PANGO_SCALE - 1) / PANGO_SCALE,
                (logical.height + PANGO_SCALE - 1) / PANGO_SCALE};
}

std::vector<double> MeasureCaretOffsets(const std::wstring& strText, HFONT hFont) {
    std::vector<double> vecOffsets(strText.size() + 1, 0.0);
    if (strText.empty()) return vecOffsets;
    PangoLayout* pLayout = CreateTextLayout(nullptr, strText, hFont, -1, DT_SINGLELINE);
    const char* pText = pango_layout_get_text(pLayout);
    const int nBytes = static_cast<int>(std::char_traits<char>::length(pText));
    // Each UTF-16 unit (or, where wchar_t holds whole code points, each character)
    // starts at the byte of its code point; the second unit of a surrogate pair
    // shares its pair's offset.
    int nByte = 0;
    for (size_t i = 0; i < strText.size(); ++i) {
        PangoRectangle pos;
        pango_layout_index_to_pos(pLayout, std::min(nByte, nBytes), &pos);
        vecOffsets[i] = PANGO_PIXELS(pos.x);
        const bool bHighSurrogate = sizeof(wchar_t) == 2 && strText[i] >= 0xD800 &&
                                    strText[i] <= 0xDBFF && i + 1 < strText.size();
        if (bHighSurrogate) {
            vecOffsets[i + 1] = vecOffsets[i];
            ++i;
        }
        if (nByte < nBytes) nByte = static_cast<int>(g_utf8_next_char(pText + nByte) - pText);
    }
    // The end position is the full width.
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(pLayout, &w, &h);
    vecOffsets.back() = w;
    g_object_unref(pLayout);
    return vecOffsets;
}

bool DrawTextOnCairo(cairo_t* cr, const TRectF& rcF, const std::wstring& strText, HFONT hFont,
                     ARGBCOLOR color, UINT nFlags, SIZE* pNeeded) {
    if (pNeeded) *pNeeded = SIZE{};
    const RECT rc{static_cast<int>(std::floor(rcF.left)), static_cast<int>(std::floor(rcF.top)),
                  static_cast<int>(std::floor(rcF.right)),
                  static_cast<int>(std::floor(rcF.bottom))};
    const int nWidth = rc.right - rc.left;
    const int nHeight = rc.bottom - rc.top;
    if (!cr || strText.empty() || nWidth <= 0 || nHeight <= 0) return true;
    PangoLayout* pLayout = CreateTextLayout(cr, strText, hFont, nWidth, nFlags);
    int w = 0;
    int h = 0;
    pango_layout_get_pixel_size(pLayout, &w, &h);
    double x = rc.left;
    // Without a width, Pango's alignment has nothing to align in: place the line.
    if (pango_layout_get_width(pLayout) < 0) {
        if (nFlags & DT_CENTER)
            x = rc.left + (nWidth - w) / 2.0;
        else if (nFlags & DT_RIGHT)
            x = rc.right - w;
    }
    double y = rc.top;
    if (nFlags & DT_VCENTER)
        y = rc.top + (nHeight - h) / 2.0;
    else if (nFlags & DT_BOTTOM)
        y = rc.bottom - h;
    // A text that does not fit is still drawn (cut): ellipsized, or ink outside the
    // rectangle (the line box of a tall font may overhang harmlessly).
    bool bFits = true;
    SIZE szNeeded{w, h};
    if (pango_layout_is_ellipsized(pLayout)) {
        bFits = false;
        szNeeded = MeasureText(strText, hFont, -1, nFlags);
    } else {
        PangoRectangle ink;
        pango_layout_get_pixel_extents(pLayout, &ink, nullptr);
        const double dLeft = std::floor(x) + ink.x;
        const double dTop = std::floor(y) + ink.y;
        if (ink.width > 0 &&
            (dLeft < rc.left - kSideBearing || dLeft + ink.width > rc.right + kSideBearing ||
             dTop < rc.top || dTop + ink.height > rc.bottom)) {
            bFits = false;
            szNeeded = SIZE{ink.width, ink.height};
        }
    }
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, rc.left - kSideBearing, rc.top, nWidth + 2 * kSideBearing, nHeight);
    cairo_clip(cr);
    cairo_set_source_rgba(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0,
                          (color & 0xFF) / 255.0, ((color >> 24) & 0xFF) / 255.0);
    cairo_move_to(cr, std::floor(x), std::floor(y));
    pango_cairo_show_layout(cr, pLayout);
    cairo_restore(cr);
    g_object_unref(pLayout);
    if (pNeeded) *pNeeded = szNeeded;
    return bFits;
}

}  // namespace DuiLib
