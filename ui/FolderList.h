// CFolderListUI: the scrolling list of the folder picker. It shows the rows of a
// CFolderModel (not owned; it must outlive the list's use of it) with a folder icon
// each: a click selects, a double click or Enter asks the window to open the
// selected row (WM_FOLDER_ACTIVATE posted to it), the wheel and the arrow keys move
// through the rows. UI thread only.
#pragma once

#include "toolkit/UIlib.h"
#include "ui/FolderModel.h"

class CFolderListUI : public DuiLib::CControlUI {
public:
    // Posted to the list's window to open the selected row.
    static constexpr UINT WM_FOLDER_ACTIVATE = WM_USER + 300;
    static constexpr int ROW_HEIGHT = 30;

    LPCTSTR GetClass() const override { return L"FolderListUI"; }
    UINT GetControlFlags() const override { return DuiLib::UIFLAG_TABSTOP; }

    // Shows the model's rows from the top (null: none).
    void SetModel(CFolderModel* pModel);
    // The row at a client point, or -1.
    int RowAt(POINT pt) const;
    int VisibleRows() const;
    // Selects row i, kept within the rows, and scrolls it into view.
    void Select(int i);

    void DoEvent(DuiLib::TEventUI& event) override;
    void PaintBkColor(HDC hDC) override;
    void PaintText(HDC hDC) override;

private:
    CFolderModel* m_pModel = nullptr;
    int m_nTop = 0;
    int m_nHot = -1;
};
