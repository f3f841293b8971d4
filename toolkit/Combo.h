// CComboUI: a drop-down list box. Its children are the items (CListLabelElementUI);
// the closed combo shows the selected item's text and an arrow. A click or Alt+Down
// opens the list below it (above it when the window has no room below); Up and Down
// move the selection, open or closed; Enter and Escape close the list; a click
// outside closes it. Every change of the selection reports "itemselect" at once
// (wParam: new index, lParam: old index). UI thread only.
#pragma once

#include "toolkit/Container.h"

namespace DuiLib {

class CComboUI : public CContainerUI {
public:
    CComboUI();
    ~CComboUI() override;

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    CDuiString GetText() const override;
    void SetEnabled(bool bEnable = true) override;

    int GetCurSel() const { return m_iCurSel; }
    // Selects an item (-1: none); true when the selection is now iIndex.
    bool SelectItem(int iIndex, bool bTakeFocus = false);
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool RemoveAt(int iIndex) override;
    void RemoveAll() override;
    bool IsDropped() const { return m_bDropped; }
    void OpenDropList();
    void CloseDropList();

    SIZE GetDropBoxSize() const { return m_szDropBox; }
    void SetDropBoxSize(SIZE szDropBox) { m_szDropBox = szDropBox; }
    void SetItemFont(int iFont) { m_iItemFont = iFont; }
    void SetTextPadding(RECT rc);

    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void DoEvent(TEventUI& event) override;
    void DoPaint(HDC hDC, const RECT& rcPaint) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;

    // The open list, driven by the paint manager.
    RECT GetDropListRect() const;
    bool IsDropListPoint(POINT pt) const;
    void DropListEvent(int nType, POINT pt, int nDelta = 0);
    // Keys while the list is open; true when taken.
    bool DropListKey(WPARAM vk);
    void PaintDropList(HDC hDC);

private:
    int ItemHeight() const;
    int VisibleItemCount() const;
    int ItemAtPoint(POINT pt) const;
    void EnsureVisible(int iIndex);

    int m_iCurSel = -1;
    int m_iHotItem = -1;
    int m_iTopItem = 0;
    bool m_bDropped = false;
    UINT m_uButtonState = 0;
    SIZE m_szDropBox{0, 150};
    int m_iItemFont = -1;
    RECT m_rcTextPadding{10, 0, 28, 0};
    ARGBCOLOR m_dwTextColor = 0;
    ARGBCOLOR m_dwItemHotBkColor = 0xFFEEF3FF;
    ARGBCOLOR m_dwItemSelectedBkColor = 0xFFDDE7FF;
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sPushedImage;
    CDuiString m_sDisabledImage;
};

}  // namespace DuiLib
