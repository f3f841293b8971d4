// CButtonUI: a label that can be pressed with the mouse, or with Enter or Space
// while it has the focus, and then reports "click". Its look follows its state
// (normal, hot, pushed, focused, disabled) through images or colours. A default
// button (attribute default="true") is the one its window focuses when nothing
// else has the focus, so Enter presses it. UI thread only.
#pragma once

#include "toolkit/Label.h"

namespace DuiLib {

class CButtonUI : public CLabelUI {
public:
    CButtonUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    UINT GetControlFlags() const override;
    bool Activate() override;
    void SetEnabled(bool bEnable = true) override;
    void DoEvent(TEventUI& event) override;

    LPCTSTR GetNormalImage() const { return m_sNormalImage; }
    void SetNormalImage(LPCTSTR pStrImage);
    void SetHotImage(LPCTSTR pStrImage);
    void SetPushedImage(LPCTSTR pStrImage);
    void SetFocusedImage(LPCTSTR pStrImage);
    void SetDisabledImage(LPCTSTR pStrImage);
    void SetHotBkColor(ARGBCOLOR dwColor);
    void SetPushedBkColor(ARGBCOLOR dwColor);
    void SetHotTextColor(ARGBCOLOR dwColor);
    void SetPushedTextColor(ARGBCOLOR dwColor);
    void SetFocusedTextColor(ARGBCOLOR dwColor);
    UINT GetButtonState() const { return m_uButtonState; }
    bool IsDefault() const { return m_bDefault; }
    void SetDefault(bool bDefault) { m_bDefault = bDefault; }

    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;
    void PaintBorder(HDC hDC) override;

protected:
    ARGBCOLOR CurrentTextColor() const override;
    // Draws the keyboard-focus ring when the focus came by keyboard: inside the
    // button's edge, in the colour of its text, which its face sets off (white on
    // the filled buttons, dark on the light ones); white edged with dark on a
    // button without text.
    void PaintFocusRing(HDC hDC);
    bool IsInside(POINT pt) const;

    UINT m_uButtonState = 0;
    bool m_bDefault = false;
    CDuiString m_sNormalImage;
    CDuiString m_sHotImage;
    CDuiString m_sPushedImage;
    CDuiString m_sFocusedImage;
    CDuiString m_sDisabledImage;
    ARGBCOLOR m_dwHotBkColor = 0;
    ARGBCOLOR m_dwPushedBkColor = 0;
    ARGBCOLOR m_dwDisabledBkColor = 0;
    ARGBCOLOR m_dwHotBorderColor = 0;
    ARGBCOLOR m_dwHotTextColor = 0;
    ARGBCOLOR m_dwPushedTextColor = 0;
    ARGBCOLOR m_dwFocusedTextColor = 0;
};

}  // namespace DuiLib
