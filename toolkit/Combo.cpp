/*
 * Implements a drop-down selector built on a container whose children are the items; the closed
 * box shows only the selected item's text. Three indices make up the shared state: m_iCurSel is
 * the selection (-1 for none), m_iHotItem is the highlighted row of the open list, and m_iTopItem
 * is the first visible row. AddAt, RemoveAt and RemoveAll keep these indices on the same items.
 * Opening registers the combo as the paint manager's drop-down. The open list is painted by
 * PaintDropList, and its mouse and key input arrives through DropListEvent and DropListKey rather
 * than through the children.
 */
#include "toolkit/Combo.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/Gdi.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextLayout.h"
#include "toolkit/Win32.h"

namespace DuiLib {

namespace {

// kAccent is the border colour while the box is open, focused or hovered; kBorder is the default
// border and the list's outline.
constexpr ARGBCOLOR kAccent = 0xFF3D7BFF;
constexpr ARGBCOLOR kBorder = 0xFFD0D5DD;

}  // namespace

CComboUI::CComboUI() = default;

CComboUI::~CComboUI() {
    // Clears the manager's drop-down only if it still points at this combo, so the manager is not
    // left holding a deleted control.
    if (m_pManager && m_pManager->GetDropDown() == this) m_pManager->SetDropDown(nullptr);
}

LPCTSTR CComboUI::GetClass() const { return L"ComboUI"; }

void* CComboUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Combo") == 0) return this;
    return CContainerUI::GetInterface(pstrName);
}

// Only an enabled combo is a tab stop.
UINT CComboUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_TABSTOP : 0; }

// Toggles the list. If the base class refuses activation, the list stays as it was.
bool CComboUI::Activate() {
    if (!CControlUI::Activate()) return false;
    if (m_bDropped)
        CloseDropList();
    else
        OpenDropList();
    return true;
}

CDuiString CComboUI::GetText() const {
    CControlUI* pItem = GetItemAt(m_iCurSel);
    // No selection, or an index with no item, gives empty text.
    return pItem ? pItem->GetText() : CDuiString();
}

void CComboUI::SetEnabled(bool bEnable) {
    CContainerUI::SetEnabled(bEnable);
    // Disabling closes an open list; OpenDropList also refuses while disabled.
    if (!bEnable) CloseDropList();
}

bool CComboUI::SelectItem(int iIndex, bool bTakeFocus) {
    // Indices at or past the count are rejected; anything below -1 means no selection. Focus is
    // taken even when the selection does not change.
    if (iIndex >= GetCount()) return false;
    if (iIndex < -1) iIndex = -1;
    if (bTakeFocus) SetFocus();
    // Selecting the current item again sends no notification.
    if (iIndex == m_iCurSel) return true;
    int iOld = m_iCurSel;
    // Selected state is shown only by items that expose ListLabelElement; other items change
    // nothing here.
    if (auto* pOld = static_cast<CListLabelElementUI*>(
            GetItemAt(iOld) ? GetItemAt(iOld)->GetInterface(L"ListLabelElement") : nullptr))
        pOld->SetSelectedState(false);
    m_iCurSel = iIndex;
    if (auto* pNew = static_cast<CListLabelElementUI*>(
            GetItemAt(iIndex) ? GetItemAt(iIndex)->GetInterface(L"ListLabelElement") : nullptr))
        pNew->SetSelectedState(true);
    EnsureVisible(iIndex);
    Invalidate();
    // wParam carries the new index and lParam the old one: moving from 2 to 3 sends (3, 2).
    if (m_pManager)
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel),
                               static_cast<LPARAM>(iOld));
    return true;
}

bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
    if (!CContainerUI::AddAt(pControl, iIndex)) return false;
    // The selection stays on the same item when one is inserted before it.
    if (m_iCurSel >= iIndex && m_iCurSel >= 0) ++m_iCurSel;
    // With no selection yet, an item that arrives already marked selected becomes the selection.
    if (m_iCurSel < 0) {
        auto* pItem =
            static_cast<CListLabelElementUI*>(pControl->GetInterface(L"ListLabelElement"));
        if (pItem && pItem->IsSelected()) m_iCurSel = GetItemIndex(pControl);
    }
    return true;
}

bool CComboUI::RemoveAt(int iIndex) {
    if (!CContainerUI::RemoveAt(iIndex)) return false;
    // Removing the selected item clears the selection, and removing an earlier one shifts it down.
    // The hot row is dropped because row numbers have changed.
    if (iIndex == m_iCurSel)
        m_iCurSel = -1;
    else if (iIndex < m_iCurSel)
        --m_iCurSel;
    m_iHotItem = -1;
    return true;
}

void CComboUI::RemoveAll() {
    // The indices are reset before the items go.
    m_iCurSel = -1;
    m_iHotItem = -1;
    m_iTopItem = 0;
    CContainerUI::RemoveAll();
}

void CComboUI::OpenDropList() {
    // Opening needs a manager, at least one item and an enabled combo. The hot row starts on the
    // selection, which is scrolled into view.
    if (m_bDropped || !m_pManager || GetCount() == 0 || !IsEnabled()) return;
    m_bDropped = true;
    m_iHotItem = m_iCurSel;
    EnsureVisible(m_iCurSel);
    m_pManager->SetDropDown(this);
    m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
    Invalidate();
}

void CComboUI::CloseDropList() {
    if (!m_bDropped) return;
    m_bDropped = false;
    m_iHotItem = -1;
    // The manager's pointer is cleared only if it still names this combo.
    if (m_pManager && m_pManager->GetDropDown() == this) m_pManager->SetDropDown(nullptr);
    Invalidate();
}

void CComboUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

// Calls CControlUI rather than CContainerUI, so the children are not laid out inside the box;
// PaintDropList positions them row by row.
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
    // The items are laid out only in the open list.
    CControlUI::SetPos(rc, bNeedInvalidate);
}

void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    std::wstring n = pstrName;
    // "font" and "itemfont" set the same index, as do "textcolor" and "itemtextcolor". A
    // non-numeric font value reads as 0.
    if (n == L"dropboxsize")
        m_szDropBox = ParseSize(pstrValue);
    else if (n == L"itemfont")
        m_iItemFont = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
    else if (n == L"textpadding")
        m_rcTextPadding = ParseRect(pstrValue);
    else if (n == L"textcolor" || n == L"itemtextcolor")
        m_dwTextColor = ParseColor(pstrValue);
    else if (n == L"itemhotbkcolor")
        m_dwItemHotBkColor = ParseColor(pstrValue);
    else if (n == L"itemselectedbkcolor")
        m_dwItemSelectedBkColor = ParseColor(pstrValue);
    else if (n == L"normalimage")
        m_sNormalImage = pstrValue;
    else if (n == L"hotimage")
        m_sHotImage = pstrValue;
    else if (n == L"pushedimage")
        m_sPushedImage = pstrValue;
    else if (n == L"disabledimage")
        m_sDisabledImage = pstrValue;
    else if (n == L"font")
        m_iItemFont = static_cast<int>(std::wcstol(pstrValue, nullptr, 10));
    else
        CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CComboUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            // Losing focus closes an open list.
            if (event.Type == UIEVENT_KILLFOCUS) CloseDropList();
            CControlUI::DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            // Both button down and double click toggle the list and skip the container's own
            // handling.
            if (IsEnabled()) Activate();
            return;
        case UIEVENT_MOUSEENTER:
            // Bit 0x08 marks hover; DoPaint reads it for the hot image and the accent border.
            m_uButtonState |= 0x08;
            Invalidate();
            return;
        case UIEVENT_MOUSELEAVE:
            m_uButtonState &= ~0x08u;
            Invalidate();
            return;
        case UIEVENT_KEYDOWN:
            // Up and Down move the selection without opening the list, and do nothing at either
            // end.
            if (event.chKey == VK_UP) {
                if (m_iCurSel > 0) SelectItem(m_iCurSel - 1);
                return;
            }
            if (event.chKey == VK_DOWN) {
                // A negative GetKeyState means the key is held, so Alt+Down opens the list instead
                // of moving the selection.
                if (event.wKeyState == 0 && ::GetKeyState(static_cast<int>(VK_MENU)) < 0) {
                    OpenDropList();
                    return;
                }
                if (m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1);
                return;
            }
            if (event.chKey == VK_HOME) {
                // On an empty combo Home selects -1, and End's GetCount() - 1 is also -1.
                SelectItem(GetCount() > 0 ? 0 : -1);
                return;
            }
            if (event.chKey == VK_END) {
                SelectItem(GetCount() - 1);
                return;
            }
            // Space opens the list; Return is swallowed here.
            if (event.chKey == VK_SPACE || event.chKey == VK_RETURN) {
                if (event.chKey == VK_SPACE) OpenDropList();
                return;
            }
            break;
        // The wheel does nothing over the closed box and does not reach the container.
        case UIEVENT_SCROLLWHEEL:
            return;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

void CComboUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // Only the part of the paint rectangle inside the box is considered; if they do not overlap,
    // nothing is painted.
    RECT rcClip{std::max(rcPaint.left, m_rcItem.left), std::max(rcPaint.top, m_rcItem.top),
                std::min(rcPaint.right, m_rcItem.right), std::min(rcPaint.bottom, m_rcItem.bottom)};
    if (rcClip.right <= rcClip.left || rcClip.bottom <= rcClip.top) return;
    bool bHot = (m_uButtonState & 0x08) != 0;
    bool bImageDrawn = false;
    // Image priority is disabled, then pushed (open), then hot. A state with no image, or whose
    // image fails to draw, falls back to the normal image, and failing that to the drawn look
    // below.
    if (!IsEnabled() && !m_sDisabledImage.IsEmpty())
        bImageDrawn = DrawImage(hDC, m_sDisabledImage);
    else if (m_bDropped && !m_sPushedImage.IsEmpty())
        bImageDrawn = DrawImage(hDC, m_sPushedImage);
    else if (bHot && !m_sHotImage.IsEmpty())
        bImageDrawn = DrawImage(hDC, m_sHotImage);
    if (!bImageDrawn && !m_sNormalImage.IsEmpty()) bImageDrawn = DrawImage(hDC, m_sNormalImage);
    if (!bImageDrawn) {
        // A rounding of 0 (unset) becomes 8.
        int nRound = m_cxyBorderRound.cx > 0 ? m_cxyBorderRound.cx : 8;
        CRenderEngine::FillRoundRect(
            hDC, m_rcItem, nRound, nRound,
            m_dwBackColor != 0 ? m_dwBackColor : (IsEnabled() ? 0xFFFFFFFF : 0xFFF3F4F6));
        ARGBCOLOR dwBorder = m_dwBorderColor != 0 ? m_dwBorderColor : kBorder;
        if (IsEnabled() && (m_bDropped || m_bFocused || bHot)) dwBorder = kAccent;
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, 1, nRound, nRound, dwBorder);
        // The chevron.
        if (ICanvas* pCanvas = GetDCCanvas(hDC)) {
            // The chevron's centre sits 15.5 from the right edge. d flips its tips: closed, the
            // path runs from (cx-4, cy-2) down to (cx, cy+2) and back up to (cx+4, cy-2), a V
            // pointing down; open, it points up.
            double cx = m_rcItem.right - 15.5;
            double cy = (m_rcItem.top + m_rcItem.bottom) / 2.0;
            double d = m_bDropped ? -1 : 1;
            pCanvas->MoveTo(cx - 4, cy - 2 * d);
            pCanvas->LineTo(cx, cy + 2 * d);
            pCanvas->LineTo(cx + 4, cy - 2 * d);
            pCanvas->StrokePath(1.6, 0xFF6B7380, ELineStyle::Round);
        }
    } else {
        // When an image was drawn, only the border is added on top of it.
        PaintBorder(hDC);
    }
    CDuiString sText = GetText();
    if (!sText.IsEmpty()) {
        RECT rcText{m_rcItem.left + m_rcTextPadding.left, m_rcItem.top + m_rcTextPadding.top,
                    m_rcItem.right - m_rcTextPadding.right,
                    m_rcItem.bottom - m_rcTextPadding.bottom};
        // Disabled text uses the manager's disabled colour. Otherwise the combo's own colour is
        // used, or the manager's default when it is 0; without a manager, fixed greys are used.
        ARGBCOLOR dwColor =
            !IsEnabled() ? (m_pManager ? m_pManager->GetDefaultDisabledColor() : 0xFFA0A4AB)
                         : (m_dwTextColor != 0
                                ? m_dwTextColor
                                : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF1F2329));
        CRenderEngine::DrawText(hDC, m_pManager, rcText, sText, dwColor, m_iItemFont,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // The focus ring sits 1 pixel inside the box and is hidden while the list is open.
    if (m_bFocused && m_pManager && m_pManager->IsFocusVisible() && !m_bDropped) {
        RECT rc{m_rcItem.left + 1, m_rcItem.top + 1, m_rcItem.right - 1, m_rcItem.bottom - 1};
        CRenderEngine::DrawRoundRect(hDC, rc, 2, 8, 8, 0x993D7BFF);
    }
}

CControlUI* CComboUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    // The items are not on the window; only name searches reach them.
    if (uFlags & UIFIND_HITTEST) return CControlUI::FindControl(Proc, pData, uFlags);
    return CContainerUI::FindControl(Proc, pData, uFlags);
}

int CComboUI::ItemHeight() const {
    CControlUI* pFirst = GetItemAt(0);
    // The first item's fixed height sets every row's height. Otherwise the box height minus 4 is
    // used, at least 28; a 36-high box gives 32.
    if (pFirst && pFirst->GetFixedHeight() > 0) return pFirst->GetFixedHeight();
    return std::max(28, GetHeight() - 4);
}

int CComboUI::VisibleItemCount() const {
    int nMaxHeight = m_szDropBox.cy > 0 ? m_szDropBox.cy : 150;
    // The 8 is the list's 4-pixel margin at top and bottom. With the default 150 and rows of 28,
    // (150-8)/28 = 5 rows fit, capped by the item count; at least 1 row always fits.
    int nFit = std::max(1, (nMaxHeight - 8) / ItemHeight());
    return std::min(GetCount(), nFit);
}

RECT CComboUI::GetDropListRect() const {
    int nHeight = VisibleItemCount() * ItemHeight() + 8;
    // The list is at least as wide as the box.
    int nWidth = std::max<int>(GetWidth(), m_szDropBox.cx);
    RECT rc{m_rcItem.left, m_rcItem.bottom + 4, m_rcItem.left + nWidth,
            m_rcItem.bottom + 4 + nHeight};
    if (m_pManager) {
        SIZE szClient = m_pManager->GetClientSize();
        // The list opens 4 pixels below the box. It flips above the box only when it overflows the
        // client area below and fits above.
        if (rc.bottom > szClient.cy && m_rcItem.top - 4 - nHeight >= 0) {
            rc.top = m_rcItem.top - 4 - nHeight;
            rc.bottom = m_rcItem.top - 4;
        }
        // The list is shifted left by its overflow, but never past x = 0. With client width 400,
        // left 300 and right 450, the shift is min(50, 300) = 50.
        if (rc.right > szClient.cx && szClient.cx > 0) {
            int nShift = std::min(rc.right - szClient.cx, rc.left);
            rc.left -= nShift;
            rc.right -= nShift;
        }
    }
    return rc;
}

bool CComboUI::IsDropListPoint(POINT pt) const {
    if (!m_bDropped) return false;
    RECT rc = GetDropListRect();
    return pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom;
}

int CComboUI::ItemAtPoint(POINT pt) const {
    RECT rc = GetDropListRect();
    // The 4-pixel margins hit no row. With rc.top 100 and rows of 28, y 150 gives (150-104)/28 =
    // 1, which is the row after m_iTopItem.
    if (pt.x < rc.left || pt.x >= rc.right || pt.y < rc.top + 4 || pt.y >= rc.bottom - 4) return -1;
    int i = m_iTopItem + (pt.y - rc.top - 4) / ItemHeight();
    return i < GetCount() ? i : -1;
}

void CComboUI::EnsureVisible(int iIndex) {
    // A negative index, meaning no selection, does not scroll.
    if (iIndex < 0) return;
    int nVisible = VisibleItemCount();
    // Scrolls the least needed. The clamp then keeps the last page full: with 12 items and 5
    // visible, index 9 from top 0 gives top 5, and the top never passes 7.
    if (iIndex < m_iTopItem)
        m_iTopItem = iIndex;
    else if (iIndex >= m_iTopItem + nVisible)
        m_iTopItem = iIndex - nVisible + 1;
    m_iTopItem = std::clamp(m_iTopItem, 0, std::max(0, GetCount() - nVisible));
}

void CComboUI::DropListEvent(int nType, POINT pt, int nDelta) {
    switch (nType) {
        case UIEVENT_MOUSEMOVE: {
            int i = ItemAtPoint(pt);
            if (i != m_iHotItem) {
                m_iHotItem = i;
                Invalidate();
            }
            return;
        }
        case UIEVENT_MOUSELEAVE:
            m_iHotItem = -1;
            Invalidate();
            return;
        case UIEVENT_BUTTONDOWN:
            // Selection happens on button up, so a press alone changes nothing.
            return;
        case UIEVENT_BUTTONUP: {
            int i = ItemAtPoint(pt);
            if (i < 0) return;
            CControlUI* pItem = GetItemAt(i);
            // Disabled rows cannot be picked. The list is closed before SelectItem sends its
            // notification.
            if (!pItem || !pItem->IsEnabled()) return;
            CloseDropList();
            SelectItem(i);
            return;
        }
        case UIEVENT_SCROLLWHEEL: {
            int nVisible = VisibleItemCount();
            // Each wheel event scrolls one row, whatever the size of nDelta; a positive delta
            // scrolls up. The hot row is recomputed because different rows now lie under the
            // pointer.
            m_iTopItem = std::clamp(m_iTopItem + (nDelta > 0 ? -1 : 1), 0,
                                    std::max(0, GetCount() - nVisible));
            m_iHotItem = ItemAtPoint(pt);
            Invalidate();
            return;
        }
        default:
            return;
    }
}

bool CComboUI::DropListKey(WPARAM vk) {
    // The return value says whether the key was used up. With the list closed it never is; while
    // open, every key but Tab is.
    if (!m_bDropped) return false;
    int nCount = GetCount();
    // Keys act on the hot row, or on the selection when nothing is hot.
    int iHot = m_iHotItem >= 0 ? m_iHotItem : m_iCurSel;
    switch (vk) {
        case VK_ESCAPE:
            CloseDropList();
            return true;
        case VK_RETURN:
        case VK_SPACE:
            CloseDropList();
            // Return and Space close the list and commit the hot row if it differs from the
            // selection.
            if (iHot >= 0 && iHot != m_iCurSel) SelectItem(iHot);
            return true;
        case VK_UP:
            // Up and Down select immediately, so ITEMSELECT fires while the list stays open, and
            // the highlight follows the selection.
            if (iHot > 0) SelectItem(iHot - 1);
            m_iHotItem = m_iCurSel;
            return true;
        case VK_DOWN:
            if (iHot + 1 < nCount) SelectItem(iHot + 1);
            m_iHotItem = m_iCurSel;
            return true;
        case VK_TAB:
            // Tab closes the list and returns false, leaving the key unconsumed.
            CloseDropList();
            return false;
        default:
            return true;
    }
}

void CComboUI::PaintDropList(HDC hDC) {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas || !m_bDropped) return;
    RECT rc = GetDropListRect();
    // A soft shadow under the list, then the list itself.
    for (int i = 3; i >= 1; --i) {
        // Three overlapping rectangles in black at alpha 0x0C, each larger than the last and
        // offset downward, stack up to three layers near the list's edge and thin out away from
        // it.
        RECT rcShadow{rc.left - i + 1, rc.top - i + 3, rc.right + i - 1, rc.bottom + i + 1};
        CRenderEngine::FillRoundRect(hDC, rcShadow, 12 + 2 * i, 12 + 2 * i,
                                     static_cast<ARGBCOLOR>(0x0C) << 24);
    }
    CRenderEngine::FillRoundRect(hDC, rc, 10, 10, 0xFFFFFFFF);
    CRenderEngine::DrawRoundRect(hDC, rc, 1, 10, 10, kBorder);
    int nItemHeight = ItemHeight();
    int nVisible = VisibleItemCount();
    // The clip keeps rows out of the 4-pixel margins; the Restore at the end pairs with this Save.
    pCanvas->Save();
    pCanvas->ClipRect(TRectF{static_cast<double>(rc.left), rc.top + 4.0,
                             static_cast<double>(rc.right), rc.bottom - 4.0});
    for (int k = 0; k < nVisible; ++k) {
        int i = m_iTopItem + k;
        CControlUI* pItem = GetItemAt(i);
        // Stops early when fewer items remain than rows.
        if (!pItem) break;
        RECT rcRow{rc.left + 4, rc.top + 4 + k * nItemHeight, rc.right - 4,
                   rc.top + 4 + (k + 1) * nItemHeight};
        // The hot highlight wins over the selected one on the same row.
        if (i == m_iHotItem)
            CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, m_dwItemHotBkColor);
        else if (i == m_iCurSel)
            CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, m_dwItemSelectedBkColor);
        // Draw the item through its own paint code, placed in its row.
        pItem->SetPos(rcRow, false);
        // Labels are drawn with the combo's padding, fallback colour and font rather than through
        // their own paint code; other items paint themselves in the row.
        auto* pLabel = static_cast<CLabelUI*>(pItem->GetInterface(L"Label"));
        if (pLabel) {
            // The padding is reduced by 4 because the row is already inset 4 from the list's edge.
            RECT rcText{rcRow.left + m_rcTextPadding.left - 4, rcRow.top, rcRow.right - 8,
                        rcRow.bottom};
            ARGBCOLOR dwColor = !pItem->IsEnabled()
                                    ? 0xFFA0A4AB
                                    : (pLabel->GetTextColor() != 0
                                           ? pLabel->GetTextColor()
                                           : (m_dwTextColor != 0 ? m_dwTextColor : 0xFF1F2329));
            // A label font below 0 falls back to the combo's item font.
            int iFont = pLabel->GetFont() >= 0 ? pLabel->GetFont() : m_iItemFont;
            CRenderEngine::DrawText(hDC, m_pManager, rcText, pItem->GetText(), dwColor, iFont,
                                    DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        } else {
            pItem->DoPaint(hDC, rcRow);
        }
    }
    pCanvas->Restore();
}

}  // namespace DuiLib
