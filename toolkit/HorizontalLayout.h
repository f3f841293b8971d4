// CHorizontalLayoutUI: a container that stacks its children left to right.
// Children with a fixed width get it; the others share what is left
// equally, within their minimum and maximum. childpadding separates them; floating
// children keep their own position. UI thread only.
#pragma once

#include "toolkit/Container.h"

namespace DuiLib {

class CHorizontalLayoutUI : public CContainerUI {
public:
    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

}  // namespace DuiLib
