// CProgressUI: a label with a bar that shows value between min and max (0 to 100 by
// default), filled from the left (or from the bottom when vertical), with a fore
// image or, without one, a rounded bar in forecolor over bkcolor. UI thread only.
#pragma once

#include "toolkit/Label.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
public:
    // Values from a layout file lie within -PROGRESS_LIMIT..PROGRESS_LIMIT,
    // so that the range never overflows.
    static constexpr int PROGRESS_LIMIT = 1000000000;

    CProgressUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;

    bool IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(bool bHorizontal = true);
    int GetMinValue() const { return m_nMin; }
    void SetMinValue(int nMin);
    int GetMaxValue() const { return m_nMax; }
    void SetMaxValue(int nMax);
    int GetValue() const { return m_nValue; }
    // Clamped to the range.
    void SetValue(int nValue);
    void SetForeImage(LPCTSTR pStrImage);
    void SetForeColor(ARGBCOLOR dwColor);

    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
    void PaintBkColor(HDC hDC) override;
    void PaintStatusImage(HDC hDC) override;

private:
    bool m_bHorizontal = true;
    int m_nMin = 0;
    int m_nMax = 100;
    int m_nValue = 0;
    CDuiString m_sForeImage;
    ARGBCOLOR m_dwForeColor = 0;
};

}  // namespace DuiLib
