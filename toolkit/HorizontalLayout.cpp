#include "toolkit/HorizontalLayout.h"

#include <algorithm>
#include <cwchar>

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"HorizontalLayout") == 0) return this;
    return CContainerUI::GetInterface(pstrName);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT rcInset = GetInsetRect();
    SIZE szAvail{rcInset.right - rcInset.left, rcInset.bottom - rcInset.top};
    int nFixed = 0;
    int nAdjustable = 0;
    int nVisible = 0;
    for (CControlUI* p : m_items) {
        if (!p->IsVisible() || p->IsFloat()) continue;
        ++nVisible;
        RECT pad = p->GetPadding();
        SIZE sz = p->EstimateSize(szAvail);
        if (sz.cx == 0)
            ++nAdjustable;
        else
            nFixed +=
                std::clamp(sz.cx, p->GetMinWidth(), std::max(p->GetMinWidth(), p->GetMaxWidth()));
        nFixed += pad.left + pad.right;
    }
    if (nVisible > 1) nFixed += (nVisible - 1) * m_iChildPadding;
    int nRemaining = std::max(0, szAvail.cx - nFixed);
    int x = rcInset.left;
    for (CControlUI* p : m_items) {
        if (!p->IsVisible()) continue;
        if (p->IsFloat()) {
            SetFloatPos(p);
            continue;
        }
        RECT pad = p->GetPadding();
        SIZE sz = p->EstimateSize(szAvail);
        int cx = sz.cx;
        if (cx == 0) {
            cx = nAdjustable > 0 ? nRemaining / nAdjustable : 0;
            cx = std::clamp(cx, p->GetMinWidth(), std::max(p->GetMinWidth(), p->GetMaxWidth()));
            nRemaining -= cx;
            --nAdjustable;
        } else {
            cx = std::clamp(cx, p->GetMinWidth(), std::max(p->GetMinWidth(), p->GetMaxWidth()));
        }
        int cyAvail = szAvail.cy - pad.top - pad.bottom;
        int cy = sz.cy == 0 ? cyAvail : std::min(sz.cy, std::max(0, cyAvail));
        cy = std::clamp(cy, p->GetMinHeight(), std::max(p->GetMinHeight(), p->GetMaxHeight()));
        RECT rcCtrl{x + pad.left, rcInset.top + pad.top, x + pad.left + cx,
                    rcInset.top + pad.top + cy};
        p->SetPos(rcCtrl, false);
        x += cx + pad.left + pad.right + m_iChildPadding;
    }
}

}  // namespace DuiLib
