/*
 * Turns a label into a pressable control. DoEvent keeps m_uButtonState (hot, pushed, captured)
 * from mouse events and calls Activate on a release inside the button or on Space or Return, and
 * Activate sends the click notification. The paint methods read the same state bits to pick the
 * background, text and border colour and the image, each falling back to the label's normal look
 * when its colour is 0 or its image is empty.
 */
#include "toolkit/Button.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

LPCTSTR CButtonUI::GetClass() const { return L"ButtonUI"; }

void* CButtonUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Button") == 0) return this;
    return CLabelUI::GetInterface(pstrName);
}

UINT CButtonUI::GetControlFlags() const {
    // Takes part in Tab order only while both keyboard use and the control are enabled.
    return IsKeyboardEnabled() && IsEnabled() ? UIFLAG_TABSTOP : 0;
}

bool CButtonUI::Activate() {
    // The click is sent only when the base activation succeeds; without a manager nothing is sent
    // but true is still returned.
    if (!CControlUI::Activate()) return false;
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}

void CButtonUI::SetEnabled(bool bEnable) {
    CControlUI::SetEnabled(bEnable);
    // Clears hot, pushed and captured so a re-enabled button does not come back in a stale state.
    if (!IsEnabled()) m_uButtonState = 0;
}

// Right and bottom edges are outside: a 100-wide button at left 0 takes x from 0 to 99.
bool CButtonUI::IsInside(POINT pt) const {
    return pt.x >= m_rcItem.left && pt.x < m_rcItem.right && pt.y >= m_rcItem.top &&
           pt.y < m_rcItem.bottom;
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        // Focus changes go to the base control directly, not through the label.
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CControlUI::DoEvent(event);
            return;
        case UIEVENT_KEYDOWN:
            if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) {
                Activate();
                return;
            }
            break;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            // A double click is handled as a press; capture lets later moves and the release count
            // even outside the button.
            if (IsInside(event.ptMouse) && IsEnabled()) {
                m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSEMOVE:
            // While captured, pushed follows whether the pointer is inside; repaints only when
            // that changes.
            if (m_uButtonState & UISTATE_CAPTURED) {
                UINT uOld = m_uButtonState;
                if (IsInside(event.ptMouse))
                    m_uButtonState |= UISTATE_PUSHED;
                else
                    m_uButtonState &= ~UISTATE_PUSHED;
                if (uOld != m_uButtonState) Invalidate();
            }
            return;
        case UIEVENT_BUTTONUP:
            if (m_uButtonState & UISTATE_CAPTURED) {
                // The state is cleared and repainted before Activate, so a release outside leaves
                // no click and no pushed look.
                bool bClick = IsInside(event.ptMouse);
                m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
                Invalidate();
                if (bClick) Activate();
            }
            return;
        case UIEVENT_MOUSEENTER:
            if (IsEnabled()) {
                m_uButtonState |= UISTATE_HOT;
                Invalidate();
            }
            return;
        case UIEVENT_MOUSELEAVE:
            // Leaving always clears hot, even while disabled.
            m_uButtonState &= ~UISTATE_HOT;
            Invalidate();
            return;
        default:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::SetNormalImage(LPCTSTR pStrImage) {
    m_sNormalImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetHotImage(LPCTSTR pStrImage) {
    m_sHotImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetPushedImage(LPCTSTR pStrImage) {
    m_sPushedImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetFocusedImage(LPCTSTR pStrImage) {
    m_sFocusedImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetDisabledImage(LPCTSTR pStrImage) {
    m_sDisabledImage = pStrImage;
    Invalidate();
}
void CButtonUI::SetHotBkColor(ARGBCOLOR dwColor) { m_dwHotBkColor = dwColor; }
void CButtonUI::SetPushedBkColor(ARGBCOLOR dwColor) { m_dwPushedBkColor = dwColor; }
void CButtonUI::SetHotTextColor(ARGBCOLOR dwColor) { m_dwHotTextColor = dwColor; }
void CButtonUI::SetPushedTextColor(ARGBCOLOR dwColor) { m_dwPushedTextColor = dwColor; }
void CButtonUI::SetFocusedTextColor(ARGBCOLOR dwColor) { m_dwFocusedTextColor = dwColor; }

// Names not handled here go to the label; default is on only for the exact value "true".
void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    if (n == L"normalimage")
        SetNormalImage(pstrValue);
    else if (n == L"hotimage")
        SetHotImage(pstrValue);
    else if (n == L"pushedimage")
        SetPushedImage(pstrValue);
    else if (n == L"focusedimage")
        SetFocusedImage(pstrValue);
    else if (n == L"disabledimage")
        SetDisabledImage(pstrValue);
    else if (n == L"hotbkcolor")
        SetHotBkColor(ParseColor(pstrValue));
    else if (n == L"pushedbkcolor")
        SetPushedBkColor(ParseColor(pstrValue));
    else if (n == L"disabledbkcolor")
        m_dwDisabledBkColor = ParseColor(pstrValue);
    else if (n == L"hotbordercolor")
        m_dwHotBorderColor = ParseColor(pstrValue);
    else if (n == L"hottextcolor")
        SetHotTextColor(ParseColor(pstrValue));
    else if (n == L"pushedtextcolor")
        SetPushedTextColor(ParseColor(pstrValue));
    else if (n == L"focusedtextcolor")
        SetFocusedTextColor(ParseColor(pstrValue));
    else if (n == L"default")
        SetDefault(std::wcscmp(pstrValue, L"true") == 0);
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

ARGBCOLOR CButtonUI::CurrentTextColor() const {
    if (IsEnabled()) {
        // Order is pushed, then hot, then focused; a colour of 0 means none is set and the next
        // one is tried.
        if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor != 0)
            return m_dwPushedTextColor;
        if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor != 0) return m_dwHotTextColor;
        if (m_bFocused && m_dwFocusedTextColor != 0) return m_dwFocusedTextColor;
    }
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::PaintBkColor(HDC hDC) {
    ARGBCOLOR dwColor = m_dwBackColor;
    if (!IsEnabled()) {
        if (m_dwDisabledBkColor != 0) dwColor = m_dwDisabledBkColor;
    } else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor != 0) {
        dwColor = m_dwPushedBkColor;
    } else if ((m_uButtonState & (UISTATE_HOT | UISTATE_PUSHED)) && m_dwHotBkColor != 0) {
        dwColor = m_dwHotBkColor;
    }
    if (dwColor == 0) return;
    // The gradient is drawn only when the normal back colour is chosen and a second colour is set;
    // state colours are flat.
    if (m_dwBackColor2 != 0 && dwColor == m_dwBackColor)
        CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
    else
        CRenderEngine::DrawColor(hDC, m_rcItem, dwColor);
}

void CButtonUI::PaintStatusImage(HDC hDC) {
    // A state image that is empty or fails to draw falls through to the normal image, which is
    // also drawn when no state applies.
    if (!IsEnabled()) {
        if (!m_sDisabledImage.IsEmpty() && DrawImage(hDC, m_sDisabledImage)) return;
    } else if (m_uButtonState & UISTATE_PUSHED) {
        if (!m_sPushedImage.IsEmpty() && DrawImage(hDC, m_sPushedImage)) return;
    } else if (m_uButtonState & UISTATE_HOT) {
        if (!m_sHotImage.IsEmpty() && DrawImage(hDC, m_sHotImage)) return;
    } else if (m_bFocused) {
        if (!m_sFocusedImage.IsEmpty() && DrawImage(hDC, m_sFocusedImage)) return;
    }
    if (!m_sNormalImage.IsEmpty()) DrawImage(hDC, m_sNormalImage);
}

void CButtonUI::PaintFocusRing(HDC hDC) {
    // Drawn only while focused and while the manager reports the focus as visible.
    if (!m_bFocused || !m_pManager || !m_pManager->IsFocusVisible()) return;
    // Three pixels in from the edge, clear of the face's own border and corners.
    constexpr int kOffset = 3;
    RECT rcRing{m_rcItem.left + kOffset, m_rcItem.top + kOffset, m_rcItem.right - kOffset,
                m_rcItem.bottom - kOffset};
    // A button whose ring would be under 8 pixels either way, such as one 12 wide (6 after the
    // inset), gets the ring on its full rectangle.
    if (rcRing.right - rcRing.left < 8 || rcRing.bottom - rcRing.top < 8) rcRing = m_rcItem;
    // Example: corner round 12 gives a radius of 9; round 0 or 4 gives 8 - 3 = 5; the result never
    // goes below 4.
    int nRound = std::max(std::max<int>(m_cxyBorderRound.cx, 8) - kOffset, 4);
    if (m_sText.IsEmpty()) {
        // A picture button says nothing of its background: white edged with dark
        // shows on a light face and on a dark one.
        RECT rcEdge{rcRing.left - 1, rcRing.top - 1, rcRing.right + 1, rcRing.bottom + 1};
        // The dark line, 4 wide, sits one pixel outside the white one, 2 wide, so one of the two
        // shows on any face.
        CRenderEngine::DrawRoundRect(hDC, rcEdge, 4, nRound + 2, nRound + 2, 0xFF1F2329);
        CRenderEngine::DrawRoundRect(hDC, rcRing, 2, nRound, nRound, 0xFFFFFFFF);
        return;
    }
    ARGBCOLOR dwColor = CurrentTextColor();
    // A text colour with zero alpha falls back to dark, and the ring is always drawn opaque.
    if ((dwColor & 0xFF000000u) == 0) dwColor = 0xFF1F2329;
    CRenderEngine::DrawRoundRect(hDC, rcRing, 2, nRound, nRound, dwColor | 0xFF000000u);
}

void CButtonUI::PaintBorder(HDC hDC) {
    // The border colour is swapped only for the label's border paint and put back after it; the
    // ring is drawn last so it lies over the border.
    ARGBCOLOR dwSaved = m_dwBorderColor;
    if ((m_uButtonState & UISTATE_HOT) && m_dwHotBorderColor != 0 && IsEnabled())
        m_dwBorderColor = m_dwHotBorderColor;
    CLabelUI::PaintBorder(hDC);
    m_dwBorderColor = dwSaved;
    PaintFocusRing(hDC);
}

}  // namespace DuiLib
