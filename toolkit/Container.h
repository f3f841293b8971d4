// CContainerUI: a control that owns child controls (deleting them with itself), lays
// them over its inset rectangle (each child fills it unless it is floating), paints
// them clipped to itself and finds controls among them.
// The box layouts (BoxLayout.h: CVerticalLayoutUI, CHorizontalLayoutUI)
// stack the children instead. UI thread only.
#pragma once

#include <vector>

#include "toolkit/Control.h"

namespace DuiLib {

class CContainerUI : public CControlUI, public IContainerUI {
public:
    CContainerUI();
    ~CContainerUI() override;

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    CControlUI* GetItemAt(int iIndex) const override;
    int GetItemIndex(CControlUI* pControl) const override;
    bool SetItemIndex(CControlUI* pControl, int iIndex) override;
    int GetCount() const override;
    bool Add(CControlUI* pControl) override;
    bool AddAt(CControlUI* pControl, int iIndex) override;
    bool Remove(CControlUI* pControl) override;
    bool RemoveAt(int iIndex) override;
    void RemoveAll() override;

    RECT GetInset() const { return m_rcInset; }
    void SetInset(RECT rcInset);
    int GetChildPadding() const { return m_iChildPadding; }
    void SetChildPadding(int iPadding);
    bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
    void SetMouseChildEnabled(bool bEnable = true) { m_bMouseChildEnabled = bEnable; }

    void SetVisible(bool bVisible = true) override;
    void SetInternVisible(bool bVisible = true) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void PaintChildren(HDC hDC, const RECT& rcClip) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    CControlUI* FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) override;

protected:
    // The inset rectangle: the item rectangle less the inset.
    RECT GetInsetRect() const;
    // Places a floating child at its pos relative to this container.
    void SetFloatPos(CControlUI* pControl);
    // Calls fnPlace for every visible child that is not floating, in order; the
    // floating ones get their own position on the way.
    template <class F>
    void PlaceChildren(F fnPlace) {
        for (CControlUI* p : m_items) {
            if (!p->IsVisible()) continue;
            if (p->IsFloat())
                SetFloatPos(p);
            else
                fnPlace(p);
        }
    }

    std::vector<CControlUI*> m_items;
    RECT m_rcInset{};
    int m_iChildPadding = 0;
    bool m_bMouseChildEnabled = true;
};

}  // namespace DuiLib
