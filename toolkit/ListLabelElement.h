// CListLabelElementUI: one text item of a combo box's list (text, user data, its
// own font and colours inherited from the combo unless set). UI thread only.
#pragma once

#include "toolkit/Label.h"

namespace DuiLib {

class CListLabelElementUI : public CLabelUI {
public:
    CListLabelElementUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    bool IsSelected() const { return m_bSelected; }
    void SetSelectedState(bool bSelected) { m_bSelected = bSelected; }
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

private:
    bool m_bSelected = false;
};

}  // namespace DuiLib
