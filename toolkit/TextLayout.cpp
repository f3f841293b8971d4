/*
 * Draws text through the canvas and keeps a process-wide record, in g_vecCutTexts, of each text
 * that did not fit. Tests read the record with GetCutTexts and empty it with ClearCutTexts. The
 * UTF-8 conversions only pass through to the platform helpers.
 */
#include "toolkit/TextLayout.h"

#include "platform/Utf8.h"

namespace DuiLib {

namespace {

std::vector<TCutText> g_vecCutTexts;  // UI thread only

// Skips a text already recorded with the same rectangle, so a window repainted many times lists
// each cut once. The scan is linear in the length of the list.
void RecordCutText(const std::wstring& strText, const RECT& rc, SIZE szText, bool bEllipsized) {
    for (const TCutText& cut : g_vecCutTexts) {
        if (cut.strText == strText && cut.rc.left == rc.left && cut.rc.top == rc.top &&
            cut.rc.right == rc.right && cut.rc.bottom == rc.bottom)
            return;
    }
    g_vecCutTexts.push_back(TCutText{strText, rc, szText, bEllipsized});
}

}  // namespace

std::string WideToUtf8(const std::wstring& strText) { return platform::ToUtf8(strText); }

std::wstring Utf8ToWide(const std::string& strText) { return platform::FromUtf8(strText); }

void DrawTextInRect(ICanvas* pCanvas, const RECT& rc, const std::wstring& strText,
                    ARGBCOLOR dwColor, HFONT hFont, UINT nFlags) {
    if (!pCanvas) return;
    SIZE szNeeded{};
    // A true result means the text fit, and then nothing is recorded.
    if (pCanvas->DrawText(ToRectF(rc), strText, hFont, dwColor, nFlags, &szNeeded)) return;
    // An ellipsized line needed more width than it had; any other cut text ran past
    // the rectangle with its ink.
    const bool bEllipsized = (nFlags & DT_END_ELLIPSIS) &&
                             !((nFlags & DT_WORDBREAK) && !(nFlags & DT_SINGLELINE)) &&
                             szNeeded.cx > rc.right - rc.left;
    // A wrapping multi-line text never counts as ellipsized, even with DT_END_ELLIPSIS set. For
    // example, a single-line ellipsized text that needs 180 in a 120-wide rectangle is recorded
    // with bEllipsized true.
    RecordCutText(strText, rc, szNeeded, bEllipsized);
}

// Returns a copy, so later draws or a clear do not change what the caller holds.
std::vector<TCutText> GetCutTexts() { return g_vecCutTexts; }

void ClearCutTexts() { g_vecCutTexts.clear(); }

}  // namespace DuiLib
