/*
 * Implements option buttons and check boxes. Activate lets the button report the click, then
 * selects (in a group) or toggles the state. Selected stores the state, clears every other option
 * of the same group found from the manager's root, notifies and repaints. Painting prefers
 * selected images or a selected background, falls back to the button's own images, and otherwise
 * draws a vector mark through the canvas and moves the text to the right of it. CCheckBoxUI keeps
 * this logic and swaps the round mark for a square one with a tick.
 */
#include "toolkit/Option.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>
#include <vector>

#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

namespace {

constexpr ARGBCOLOR kAccent = 0xFF3D7BFF;
// The mark is a square of this many layout pixels at the left of the item.
constexpr int kMarkSize = 16;
// Space between the mark and the text: together with kMarkSize, the text starts at least 24 pixels
// in.
constexpr int kMarkGap = 8;

// FindControl callback: collects each control that answers "Option" into the vector passed as
// data, and returns null so that no control is picked as the result.
CControlUI* CollectOption(CControlUI* pControl, void* pData) {
    auto* pOption = static_cast<COptionUI*>(pControl->GetInterface(L"Option"));
    if (pOption) static_cast<std::vector<COptionUI*>*>(pData)->push_back(pOption);
    return nullptr;
}

}  // namespace

COptionUI::COptionUI() = default;

LPCTSTR COptionUI::GetClass() const { return L"OptionUI"; }

void* COptionUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Option") == 0) return this;
    return CButtonUI::GetInterface(pstrName);
}

void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    CButtonUI::SetManager(pManager, pParent, bInit);
}

bool COptionUI::Activate() {
    // The click is reported before the state changes.
    if (!CButtonUI::Activate()) return false;
    // In a group a click only selects, so clicking the selected option changes nothing (Selected
    // returns early). An option without a group toggles.
    if (!m_sGroupName.IsEmpty())
        Selected(true);
    else
        Selected(!m_bSelected);
    return true;
}

void COptionUI::SetGroup(LPCTSTR pStrGroupName) { m_sGroupName = pStrGroupName; }

void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
    // No change means no event and no repaint. This also ends the chain when other options of the
    // group are being cleared.
    if (m_bSelected == bSelected) return;
    m_bSelected = bSelected;
    // Only a selection in a named group clears others. The group is matched by name over the whole
    // tree of this manager, not only the siblings. Each other option is cleared with the same
    // event flag, so each one that was selected reports its own change before this one does.
    if (m_bSelected && !m_sGroupName.IsEmpty() && m_pManager && m_pManager->GetRoot()) {
        std::vector<COptionUI*> vecOptions;
        m_pManager->GetRoot()->FindControl(CollectOption, &vecOptions, UIFIND_ALL);
        for (COptionUI* pOther : vecOptions) {
            if (pOther != this && pOther->m_sGroupName == m_sGroupName)
                pOther->Selected(false, bTriggerEvent);
        }
    }
    // With bTriggerEvent false, as when markup is parsed, the state changes silently; it still
    // repaints.
    if (bTriggerEvent && m_pManager)
        m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED, m_bSelected ? 1 : 0);
    Invalidate();
}

void COptionUI::SetSelectedImage(LPCTSTR pStrImage) {
    m_sSelectedImage = pStrImage;
    Invalidate();
}

void COptionUI::SetSelectedBkColor(ARGBCOLOR dwColor) {
    m_dwSelectedBkColor = dwColor;
    Invalidate();
}

void COptionUI::SetSelectedTextColor(ARGBCOLOR dwColor) {
    m_dwSelectedTextColor = dwColor;
    Invalidate();
}

void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    if (n == L"group")
        SetGroup(pstrValue);
    else if (n == L"selected")
        Selected(ParseBool(pstrValue), false);
    else if (n == L"selectedimage")
        SetSelectedImage(pstrValue);
    else if (n == L"selectedhotimage")
        m_sSelectedHotImage = pstrValue;
    else if (n == L"foreimage")
        m_sForeImage = pstrValue;
    else if (n == L"selectedbkcolor")
        SetSelectedBkColor(ParseColor(pstrValue));
    else if (n == L"selectedtextcolor")
        SetSelectedTextColor(ParseColor(pstrValue));
    else
        CButtonUI::SetAttribute(pstrName, pstrValue);
}

ARGBCOLOR COptionUI::CurrentTextColor() const {
    // The selected text colour applies only to an enabled option that has one; a disabled option
    // falls through to the button's colours.
    if (m_bSelected && IsEnabled() && m_dwSelectedTextColor != 0) return m_dwSelectedTextColor;
    return CButtonUI::CurrentTextColor();
}

bool COptionUI::HasImages() const {
    return !m_sNormalImage.IsEmpty() || !m_sSelectedImage.IsEmpty();
}

RECT COptionUI::MarkRect() const {
    // Centres the mark vertically, 1 pixel in from the left. Example: an item from top 10 to
    // bottom 40 gives y = 10 + (30 - 16) / 2 = 17, so the mark spans 17 to 33.
    int y = m_rcItem.top + (m_rcItem.bottom - m_rcItem.top - kMarkSize) / 2;
    return RECT{m_rcItem.left + 1, y, m_rcItem.left + 1 + kMarkSize, y + kMarkSize};
}

void COptionUI::PaintBkColor(HDC hDC) {
    if (m_bSelected && m_dwSelectedBkColor != 0) {
        CRenderEngine::DrawColor(hDC, m_rcItem, m_dwSelectedBkColor);
        return;
    }
    CButtonUI::PaintBkColor(hDC);
}

void COptionUI::PaintStatusImage(HDC hDC) {
    if (m_bSelected) {
        // The hot selected image is tried first, then the selected image. A DrawImage that returns
        // false falls through to the unselected painting below.
        if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.IsEmpty() &&
            DrawImage(hDC, m_sSelectedHotImage))
            return;
        if (!m_sSelectedImage.IsEmpty() && DrawImage(hDC, m_sSelectedImage)) return;
    }
    // With any image the button paints its states. Without images and without a selected
    // background the mark is drawn. With only a selected background, nothing is drawn here and
    // that colour alone shows the state.
    if (HasImages()) {
        CButtonUI::PaintStatusImage(hDC);
    } else if (m_dwSelectedBkColor == 0) {
        PaintMark(hDC);
    }
    // The fore image goes on top of whatever was drawn above, but not after a selected image,
    // which returns earlier.
    if (!m_sForeImage.IsEmpty()) DrawImage(hDC, m_sForeImage);
}

void COptionUI::PaintText(HDC hDC) {
    if (HasImages() || m_dwSelectedBkColor != 0) {
        CButtonUI::PaintText(hDC);
        return;
    }
    // Beside a drawn mark the text starts after it, left-aligned.
    RECT rcSaved = m_rcTextPadding;
    UINT uSaved = m_uTextStyle;
    // Padding and style are changed only for this call and then restored, since they are the
    // stored attributes. Example: a left padding of 0 becomes max(0, 16 + 8) = 24, and centred or
    // right text becomes left-aligned.
    m_rcTextPadding.left = std::max<int>(m_rcTextPadding.left, kMarkSize + kMarkGap);
    m_uTextStyle = (m_uTextStyle & ~(DT_CENTER | DT_RIGHT)) | DT_LEFT;
    CButtonUI::PaintText(hDC);
    m_rcTextPadding = rcSaved;
    m_uTextStyle = uSaved;
}

void COptionUI::PaintMark(HDC hDC) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    RECT rc = MarkRect();
    double cx = (rc.left + rc.right) / 2.0;
    double cy = (rc.top + rc.bottom) / 2.0;
    bool bHot = (m_uButtonState & UISTATE_HOT) != 0;
    // Disabled wins over every other state; otherwise selected or hot gives the accent ring.
    ARGBCOLOR dwRing = !IsEnabled() ? 0xFFC9CDD4 : (m_bSelected || bHot ? kAccent : 0xFF9AA1AC);
    // The ring is forced opaque whatever alpha the chosen colour carries.
    const ARGBCOLOR dwRingOpaque = dwRing | 0xFF000000;
    // The radius is kept under half the box so the 1.5-wide stroke stays inside it: 8 - 0.75 =
    // 7.25, and the outer edge of the stroke lies at 7.25 + 0.75 = 8.
    const double dRadius = kMarkSize / 2.0 - 0.75;
    // The circle is filled white first and then built again for the ring stroke.
    pCanvas->Arc(cx, cy, dRadius, 0, 2 * std::numbers::pi);
    pCanvas->FillPath(0xFFFFFFFF);
    pCanvas->Arc(cx, cy, dRadius, 0, 2 * std::numbers::pi);
    pCanvas->StrokePath(1.5, dwRingOpaque, ELineStyle::Butt);
    if (m_bSelected) {
        // The selected dot has a radius of a quarter of the mark, 4 pixels.
        pCanvas->Arc(cx, cy, kMarkSize / 4.0, 0, 2 * std::numbers::pi);
        pCanvas->FillPath(dwRingOpaque);
    }
    // The focus ring is drawn 3 pixels outside the mark, and only while the manager shows focus
    // (after keyboard navigation).
    if (m_bFocused && m_pManager && m_pManager->IsFocusVisible())
        CRenderEngine::DrawRoundRect(hDC,
                                     RECT{rc.left - 3, rc.top - 3, rc.right + 3, rc.bottom + 3}, 2,
                                     kMarkSize + 6, kMarkSize + 6, 0x993D7BFF);
}

LPCTSTR CCheckBoxUI::GetClass() const { return L"CheckBoxUI"; }

void* CCheckBoxUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"CheckBox") == 0) return this;
    return COptionUI::GetInterface(pstrName);
}

void CCheckBoxUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Both "check" and "checked" set the state without an event; other names go to the option.
    if (std::wcscmp(pstrName, L"check") == 0 || std::wcscmp(pstrName, L"checked") == 0)
        Selected(ParseBool(pstrValue), false);
    else
        COptionUI::SetAttribute(pstrName, pstrValue);
}

void CCheckBoxUI::PaintMark(HDC hDC) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    RECT rc = MarkRect();
    bool bHot = (m_uButtonState & UISTATE_HOT) != 0;
    if (m_bSelected) {
        // A selected box is filled: the darker fill when hot, grey when disabled.
        CRenderEngine::FillRoundRect(hDC, rc, 6, 6,
                                     IsEnabled() ? (bHot ? 0xFF2F6AF0 : kAccent) : 0xFFC9CDD4);
        // The tick's points are offsets from the mark's top-left corner within its 16-pixel
        // square, stroked white with round ends.
        pCanvas->MoveTo(rc.left + 3.8, rc.top + 8.2);
        pCanvas->LineTo(rc.left + 6.8, rc.top + 11.2);
        pCanvas->LineTo(rc.left + 12.4, rc.top + 5.0);
        pCanvas->StrokePath(2.0, 0xFFFFFFFF, ELineStyle::Round);
    } else {
        // An unselected box is a white square with a 1-pixel border, which takes the accent colour
        // when hot.
        CRenderEngine::FillRoundRect(hDC, rc, 6, 6, 0xFFFFFFFF);
        CRenderEngine::DrawRoundRect(hDC, rc, 1, 6, 6,
                                     !IsEnabled() ? 0xFFC9CDD4 : (bHot ? kAccent : 0xFF9AA1AC));
    }
    // Same focus ring as the radio mark, but with rounded corners instead of a circle.
    if (m_bFocused && m_pManager && m_pManager->IsFocusVisible())
        CRenderEngine::DrawRoundRect(
            hDC, RECT{rc.left - 3, rc.top - 3, rc.right + 3, rc.bottom + 3}, 2, 10, 10, 0x993D7BFF);
}

}  // namespace DuiLib
