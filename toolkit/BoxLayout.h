// CBoxLayoutUI: a container that stacks its children along one axis, left to right
// or top to bottom. Along the axis, children with a fixed size get it and the others
// share what is left equally, within their minimum and maximum; across it, each child
// fills the inset rectangle unless it has a size of its own. childpadding separates
// the children; floating children keep their own position. When every child has a
// size of its own, childalign ("center", "right"; "bottom" for the vertical form)
// places the group along the axis. CHorizontalLayoutUI and
// CVerticalLayoutUI (HorizontalLayout.h, VerticalLayout.h) are its two named forms.
// UI thread only.
#pragma once

#include "toolkit/Container.h"

namespace DuiLib {

class CBoxLayoutUI : public CContainerUI {
public:
    enum E_AXIS { AXIS_HORIZONTAL, AXIS_VERTICAL };

    explicit CBoxLayoutUI(E_AXIS eAxis) : m_eAxis(eAxis) {}

    E_AXIS GetAxis() const { return m_eAxis; }
    void SetPos(RECT rc, bool bNeedInvalidate = true) override;
    void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

private:
    enum E_ALIGN { ALIGN_LEAD, ALIGN_CENTER, ALIGN_TRAIL };
    E_AXIS m_eAxis;
    E_ALIGN m_eChildAlign = ALIGN_LEAD;
};

}  // namespace DuiLib
