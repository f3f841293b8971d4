// COptionUI: a button with a selected state; options of one group are exclusive.
// A click reports "click" first and then changes the state ("selectchanged"), so a
// click handler reads the state from before the click. Without images an option
// draws a round radio mark. UI thread only.
#pragma once

#include "toolkit/Button.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
public:
    COptionUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
    bool Activate() override;

    LPCTSTR GetGroup() const { return m_sGroupName; }
    void SetGroup(LPCTSTR pStrGroupName);
    bool IsSelected() const { return m_bSelected; }
    // Changes the state; with bTriggerEvent the change is reported as "selectchanged".
    virtual void Selected(bool bSelected, bool bTriggerEvent = true);

    void SetSelectedImage(LPCTSTR pStrImage);
    void SetSelectedBkColor(ARGBCOLOR dwColor);
    void SetSelectedTextColor(ARGBCOLOR dwColor);
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintText(HDC hDC) override;

protected:
    ARGBCOLOR CurrentTextColor() const override;
    // The mark drawn when the option has no images: radio (round) or check box (square).
    virtual void PaintMark(HDC hDC);
    bool HasImages() const;
    RECT MarkRect() const;

    bool m_bSelected = false;
    CDuiString m_sGroupName;
    CDuiString m_sSelectedImage;
    CDuiString m_sSelectedHotImage;
    CDuiString m_sForeImage;
    ARGBCOLOR m_dwSelectedBkColor = 0;
    ARGBCOLOR m_dwSelectedTextColor = 0;
};

// CCheckBoxUI: an option on its own (no group) with check-box words and a square mark.
class CCheckBoxUI : public COptionUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool bCheck, bool bTriggerEvent = true) { Selected(bCheck, bTriggerEvent); }
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

protected:
    void PaintMark(HDC hDC) override;
};

}  // namespace DuiLib
