// CLabelUI: a control that shows one text in a font of its paint manager, aligned in
// its rectangle less the text padding; with autocalcwidth it is as wide as its text.
// UI thread only.
#pragma once

#include "toolkit/Control.h"

namespace DuiLib {

// Control states (bits).
constexpr UINT UISTATE_FOCUSED = 0x01;
constexpr UINT UISTATE_SELECTED = 0x02;
constexpr UINT UISTATE_DISABLED = 0x04;
constexpr UINT UISTATE_HOT = 0x08;
constexpr UINT UISTATE_PUSHED = 0x10;
constexpr UINT UISTATE_CAPTURED = 0x40;

class CLabelUI : public CControlUI {
public:
    CLabelUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    void SetTextStyle(UINT uStyle);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextColor(ARGBCOLOR dwTextColor);
    ARGBCOLOR GetTextColor() const { return m_dwTextColor; }
    void SetDisabledTextColor(ARGBCOLOR dwTextColor);
    ARGBCOLOR GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetFont(int index);
    int GetFont() const { return m_iFont; }
    RECT GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool bShowHtml = true) { m_bShowHtml = bShowHtml; }
    bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
    void SetAutoCalcWidth(bool bAutoCalcWidth);
    void SetText(LPCTSTR pstrText) override;

    SIZE EstimateSize(SIZE szAvailable) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintText(HDC hDC) override;

protected:
    // The colour for the text in the current state.
    virtual ARGBCOLOR CurrentTextColor() const;
    RECT TextRect() const;

    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    ARGBCOLOR m_dwTextColor = 0;
    ARGBCOLOR m_dwDisabledTextColor = 0;
    int m_iFont = -1;
    RECT m_rcTextPadding{};
    bool m_bShowHtml = false;
    bool m_bAutoCalcWidth = false;
};

}  // namespace DuiLib
