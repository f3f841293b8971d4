/*
 * Implements the label's behaviour. Setters store a text property and then either repaint
 * (Invalidate) or ask the parent to lay out again (NeedParentUpdate) when the label's size may
 * change. EstimateSize measures the text only when the width follows it. SetAttribute maps markup
 * names onto the text style bits and onto those setters. PaintText hands the padded rectangle, the
 * colour for the current state and the style to the render engine.
 */
#include "toolkit/Label.h"

#include <cwchar>

#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextLayout.h"

namespace DuiLib {

CLabelUI::CLabelUI() = default;

LPCTSTR CLabelUI::GetClass() const { return L"LabelUI"; }

void* CLabelUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Label") == 0) return this;
    return CControlUI::GetInterface(pstrName);
}

void CLabelUI::SetTextStyle(UINT uStyle) {
    m_uTextStyle = uStyle;
    Invalidate();
}

void CLabelUI::SetTextColor(ARGBCOLOR dwTextColor) {
    m_dwTextColor = dwTextColor;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(ARGBCOLOR dwTextColor) {
    m_dwDisabledTextColor = dwTextColor;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    m_iFont = index;
    // The font changes the measured width only when the width follows the text, so only then does
    // the parent need a new layout; a repaint is needed either way.
    if (m_bAutoCalcWidth) NeedParentUpdate();
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    // Padding enters the estimated width under auto width and moves the text in every case, so the
    // parent is asked to lay out again rather than just repaint.
    NeedParentUpdate();
}

void CLabelUI::SetAutoCalcWidth(bool bAutoCalcWidth) {
    m_bAutoCalcWidth = bAutoCalcWidth;
    // Switching auto width on or off changes what EstimateSize returns, so the parent's layout is
    // redone.
    NeedParentUpdate();
}

void CLabelUI::SetText(LPCTSTR pstrText) {
    CControlUI::SetText(pstrText);
    // A new text changes the size only under auto width; the base class's SetText is left to
    // repaint.
    if (m_bAutoCalcWidth) NeedParentUpdate();
}

SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
    // Starts from the fixed size: without auto width both sides come back as set, and the height
    // is always the fixed one. With no manager, hFont is null and the text is measured with that.
    SIZE sz = m_cxyFixed;
    HFONT hFont = m_pManager ? m_pManager->GetFont(m_iFont) : nullptr;
    if (m_bAutoCalcWidth) {
        // Example: a text 40 pixels wide with padding 4 on the left and 6 on the right gives 40 +
        // 1 + 4 + 6 = 51.
        SIZE szText = MeasureTextSingleLine(m_sText.Str(), hFont);
        // One pixel of slack: a line exactly as wide as its box may still be ellipsized.
        sz.cx = szText.cx + 1 + m_rcTextPadding.left + m_rcTextPadding.right;
    }
    (void)szAvailable;
    return sz;
}

void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    if (n == L"align") {
        // All three horizontal bits are cleared first, so a new value replaces the old one. A
        // value naming neither "center" nor "right" leaves none of them set.
        m_uTextStyle &= ~(DT_LEFT | DT_CENTER | DT_RIGHT);
        // wcsstr matches substrings, so a value such as "centerright" counts as "center", which is
        // tested first.
        if (std::wcsstr(pstrValue, L"center"))
            m_uTextStyle |= DT_CENTER;
        else if (std::wcsstr(pstrValue, L"right"))
            m_uTextStyle |= DT_RIGHT;
        Invalidate();
    } else if (n == L"valign") {
        // Same pattern as align: the vertical bits are cleared, then at most one is set; any other
        // value leaves none set.
        m_uTextStyle &= ~(DT_TOP | DT_VCENTER | DT_BOTTOM);
        if (std::wcsstr(pstrValue, L"center"))
            m_uTextStyle |= DT_VCENTER;
        else if (std::wcsstr(pstrValue, L"bottom"))
            m_uTextStyle |= DT_BOTTOM;
        Invalidate();
    } else if (n == L"endellipsis") {
        // The flag is set or cleared without touching the other style bits.
        m_uTextStyle = ParseBool(pstrValue) ? (m_uTextStyle | DT_END_ELLIPSIS)
                                            : (m_uTextStyle & ~DT_END_ELLIPSIS);
    } else if (n == L"wordbreak" || n == L"multiline") {
        if (ParseBool(pstrValue)) {
            // Word break and single line are kept exclusive: turning one on turns the other off,
            // in both branches.
            m_uTextStyle &= ~DT_SINGLELINE;
            m_uTextStyle |= DT_WORDBREAK;
        } else {
            m_uTextStyle &= ~DT_WORDBREAK;
            m_uTextStyle |= DT_SINGLELINE;
        }
    } else if (n == L"font")
        SetFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
    else if (n == L"textcolor")
        SetTextColor(ParseColor(pstrValue));
    else if (n == L"disabledtextcolor")
        SetDisabledTextColor(ParseColor(pstrValue));
    else if (n == L"textpadding")
        SetTextPadding(ParseRect(pstrValue));
    else if (n == L"showhtml")
        SetShowHtml(ParseBool(pstrValue));
    else if (n == L"autocalcwidth")
        SetAutoCalcWidth(ParseBool(pstrValue));
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

ARGBCOLOR CLabelUI::CurrentTextColor() const {
    if (!IsEnabled()) {
        // A colour of 0 means unset. The label's own colour for the state wins, then the manager's
        // default, then a built-in one when there is no manager, so fully transparent black can't
        // be chosen as an explicit colour.
        if (m_dwDisabledTextColor != 0) return m_dwDisabledTextColor;
        return m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA0A4AB;
    }
    if (m_dwTextColor != 0) return m_dwTextColor;
    return m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF1F2329;
}

RECT CLabelUI::TextRect() const {
    // The item rectangle shrunk by the padding on each side, in the same coordinates as m_rcItem.
    return RECT{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                m_rcItem.right - m_rcTextPadding.right, m_rcItem.bottom - m_rcTextPadding.bottom};
}

void CLabelUI::PaintText(HDC hDC) {
    // An empty text draws nothing, and the render engine is not called.
    if (m_sText.IsEmpty()) return;
    CRenderEngine::DrawText(hDC, m_pManager, TextRect(), m_sText, CurrentTextColor(), m_iFont,
                            m_uTextStyle);
}

}  // namespace DuiLib
