// CVerticalLayoutUI: the box layout (BoxLayout.h) that stacks its children top to
// bottom. UI thread only.
#pragma once

#include "toolkit/BoxLayout.h"

namespace DuiLib {

class CVerticalLayoutUI : public CBoxLayoutUI {
public:
    CVerticalLayoutUI() : CBoxLayoutUI(AXIS_VERTICAL) {}

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
};

}  // namespace DuiLib
