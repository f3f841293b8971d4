/*
 * A custom-drawn list over a CFolderModel that it points to but does not own. The selection lives
 * in the model; the control keeps only the first visible row (m_nTop) and the hot row under the
 * mouse. Rows are ROW_HEIGHT tall and start 4 pixels below the top edge. Clicks, keys and the
 * wheel change the selection through Select, which keeps the selected row in view. Opening a row
 * is left to the owner window through a posted WM_FOLDER_ACTIVATE. Painting draws the rounded
 * background, then each visible row with an icon and a name, or a centred "No folders" text when
 * there are no rows.
 */
#include "ui/FolderList.h"

#include <algorithm>

#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"

using namespace DuiLib;

namespace {

// The selected row: the accent with white text while the list has the focus, a
// lighter violet when it has not (both stand clearly apart from the list's white).
constexpr ARGBCOLOR kSelectedFocused = 0xFF5B3DF5;
constexpr ARGBCOLOR kSelectedUnfocused = 0xFFD9D1FC;

// Draws the icon as a path relative to its left edge x and its vertical centre cy: 17 pixels wide,
// from cy-6 to cy+7, with a tab at the top left and a lower band filled over the body.
void PaintFolderIcon(ICanvas& canvas, double x, double cy) {
    canvas.MoveTo(x, cy - 6);
    canvas.LineTo(x + 6, cy - 6);
    canvas.LineTo(x + 8, cy - 4);
    canvas.LineTo(x + 17, cy - 4);
    canvas.LineTo(x + 17, cy + 7);
    canvas.LineTo(x, cy + 7);
    canvas.ClosePath();
    canvas.FillPath(0xFFFAC245);
    canvas.FillRect(TRectF{x, cy - 2, x + 17, cy + 7}, 0xFFFFD766);
}

}  // namespace

// The scroll and hot row are reset because the rows may have changed; the selection stays in the
// model.
void CFolderListUI::SetModel(CFolderModel* pModel) {
    m_pModel = pModel;
    m_nTop = 0;
    m_nHot = -1;
    Invalidate();
}

int CFolderListUI::RowAt(POINT pt) const {
    if (!m_pModel || pt.y < m_rcItem.top || pt.y >= m_rcItem.bottom) return -1;
    // With m_nTop 5, a point at top+4+2*ROW_HEIGHT falls on row 7. Points past the last row give
    // -1.
    int i = m_nTop + (pt.y - m_rcItem.top - 4) / ROW_HEIGHT;
    return i >= 0 && i < static_cast<int>(m_pModel->GetRows().size()) ? i : -1;
}

// At least 1, so the scroll limits and the keep-in-view step always have a row to work with.
int CFolderListUI::VisibleRows() const { return std::max(1, (GetHeight() - 8) / ROW_HEIGHT); }

void CFolderListUI::Select(int i) {
    if (!m_pModel) return;
    int n = static_cast<int>(m_pModel->GetRows().size());
    if (n == 0) return;
    // The clamp lets callers pass any index: End sends 1<<30 and lands on the last row, and Up
    // from no selection (-1) asks for -2 and lands on row 0.
    i = std::clamp(i, 0, n - 1);
    m_pModel->SetSelected(i);
    // Keeps the selection in view. For example, with top 0 and 10 visible rows, selecting row 12
    // moves the top to 3.
    if (i < m_nTop) m_nTop = i;
    if (i >= m_nTop + VisibleRows()) m_nTop = i - VisibleRows() + 1;
    Invalidate();
}

void CFolderListUI::DoEvent(TEventUI& event) {
    switch (event.Type) {
        // Focus changes go to the base handling; painting reads m_bFocused to choose the colour of
        // the selected row.
        case UIEVENT_SETFOCUS:
        case UIEVENT_KILLFOCUS:
            CControlUI::DoEvent(event);
            return;
        case UIEVENT_BUTTONDOWN: {
            int i = RowAt(event.ptMouse);
            if (i >= 0) Select(i);
            return;
        }
        case UIEVENT_DBLCLICK: {
            int i = RowAt(event.ptMouse);
            if (i >= 0) {
                Select(i);
                ::PostMessageW(m_pManager->GetPaintWindow(), WM_FOLDER_ACTIVATE, 0, 0);
            }
            return;
        }
        case UIEVENT_MOUSEMOVE: {
            int i = RowAt(event.ptMouse);
            if (i != m_nHot) {
                m_nHot = i;
                Invalidate();
            }
            return;
        }
        case UIEVENT_MOUSELEAVE:
            m_nHot = -1;
            Invalidate();
            return;
        case UIEVENT_SCROLLWHEEL: {
            int n = m_pModel ? static_cast<int>(m_pModel->GetRows().size()) : 0;
            // The low word of wParam is read as a signed value. A positive value moves the top
            // three rows back, and anything else moves it three rows forward. The clamp keeps the
            // top between 0 and n minus the visible rows; with 20 rows and 8 visible, the top is
            // at most 12.
            int nDelta = static_cast<int16_t>(static_cast<uint16_t>(event.wParam));
            m_nTop = std::clamp(m_nTop + (nDelta > 0 ? -3 : 3), 0, std::max(0, n - VisibleRows()));
            Invalidate();
            return;
        }
        case UIEVENT_KEYDOWN: {
            if (!m_pModel) return;
            int nSelected = m_pModel->GetSelected();
            // With no selection (-1), Down selects row 0.
            if (event.chKey == VK_DOWN)
                Select(nSelected + 1);
            else if (event.chKey == VK_UP)
                Select(nSelected - 1);
            else if (event.chKey == VK_HOME)
                Select(0);
            else if (event.chKey == VK_END)
                Select(1 << 30);
            else if (event.chKey == VK_RETURN && nSelected >= 0)
                ::PostMessageW(m_pManager->GetPaintWindow(), WM_FOLDER_ACTIVATE, 0, 0);
            return;
        }
        default:
            CControlUI::DoEvent(event);
    }
}

void CFolderListUI::PaintBkColor(HDC hDC) {
    CRenderEngine::FillRoundRect(hDC, m_rcItem, 10, 10, 0xFFF8F9FB);
    // The border is thicker and in a separate colour only while the list has the focus and the
    // manager reports focus as visible.
    CRenderEngine::DrawRoundRect(
        hDC, m_rcItem, m_bFocused && m_pManager->IsFocusVisible() ? 2 : 1, 10, 10,
        m_bFocused && m_pManager->IsFocusVisible() ? 0xFF3D7BFF : 0xFFE3E6EB);
}

void CFolderListUI::PaintText(HDC hDC) {
    if (!m_pModel) return;
    const std::vector<std::wstring>& vecNames = m_pModel->GetRows();
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    pCanvas->Save();
    // The clip keeps row drawing inside the 4-pixel margin, so the partly shown last row does not
    // draw over the border.
    pCanvas->ClipRect(TRectF{static_cast<double>(m_rcItem.left), m_rcItem.top + 4.0,
                             static_cast<double>(m_rcItem.right), m_rcItem.bottom - 4.0});
    // One more row than fits is drawn, so a partly visible last row still appears; the clip cuts
    // it off.
    int nRows = VisibleRows() + 1;
    for (int k = 0; k < nRows; ++k) {
        int i = m_nTop + k;
        if (i >= static_cast<int>(vecNames.size())) break;
        RECT rcRow{m_rcItem.left + 4, m_rcItem.top + 4 + k * ROW_HEIGHT, m_rcItem.right - 4,
                   m_rcItem.top + 4 + (k + 1) * ROW_HEIGHT};
        // The selected row stands out in the accent colour while the list has the
        // focus (the arrow keys move it), and stays marked, lighter, when it has not.
        bool bSelected = m_pModel->GetSelected() == i;
        bool bActive = bSelected && m_bFocused;
        // Selection takes precedence over hover; a hot row is filled only when it is not selected.
        if (bActive)
            CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, kSelectedFocused);
        else if (bSelected)
            CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, kSelectedUnfocused);
        else if (i == m_nHot)
            CRenderEngine::FillRoundRect(hDC, rcRow, 8, 8, 0xFFEEF1F5);
        PaintFolderIcon(*pCanvas, rcRow.left + 10, (rcRow.top + rcRow.bottom) / 2.0);
        RECT rcText{rcRow.left + 36, rcRow.top, rcRow.right - 8, rcRow.bottom};
        CRenderEngine::DrawText(hDC, m_pManager, rcText, vecNames[static_cast<size_t>(i)].c_str(),
                                bActive ? 0xFFFFFFFF : 0xFF1F2329, -1,
                                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    }
    // The empty text is centred over the whole control, not over a row.
    if (vecNames.empty())
        CRenderEngine::DrawText(
            hDC, m_pManager, m_rcItem,
            CSingleton<CLanguageManager>::GetInstance()->Translate(L"No folders").c_str(),
            0xFF9AA1AC, -1, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    // Pairs with the Save above; the early returns all come before Save, so no state is left
    // unbalanced.
    pCanvas->Restore();
}
