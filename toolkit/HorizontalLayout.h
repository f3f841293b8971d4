// CHorizontalLayoutUI: the box layout (BoxLayout.h) that stacks its children left to
// right. UI thread only.
#pragma once

#include "toolkit/BoxLayout.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CBoxLayoutUI {
public:
    CHorizontalLayoutUI() : CBoxLayoutUI(AXIS_HORIZONTAL) {}

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
};

}  // namespace DuiLib
