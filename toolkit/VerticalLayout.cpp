#include "toolkit/VerticalLayout.h"

#include <algorithm>
#include <cwchar>

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"VerticalLayout") == 0) return this;
    return CContainerUI::GetInterface(pstrName);
}

void CVerticalLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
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
        if (sz.cy == 0)
            ++nAdjustable;
        else
            nFixed += std::clamp(sz.cy, p->GetMinHeight(),
                                 std::max(p->GetMinHeight(), p->GetMaxHeight()));
        nFixed += pad.top + pad.bottom;
    }
    if (nVisible > 1) nFixed += (nVisible - 1) * m_iChildPadding;
    int nRemaining = std::max(0, szAvail.cy - nFixed);
    int y = rcInset.top;
    for (CControlUI* p : m_items) {
        if (!p->IsVisible()) continue;
        if (p->IsFloat()) {
            SetFloatPos(p);
            continue;
        }
        RECT pad = p->GetPadding();
        SIZE sz = p->EstimateSize(szAvail);
        int cy = sz.cy;
        if (cy == 0) {
            cy = nAdjustable > 0 ? nRemaining / nAdjustable : 0;
            cy = std::clamp(cy, p->GetMinHeight(), std::max(p->GetMinHeight(), p->GetMaxHeight()));
            nRemaining -= cy;
            --nAdjustable;
        } else {
            cy = std::clamp(cy, p->GetMinHeight(), std::max(p->GetMinHeight(), p->GetMaxHeight()));
        }
        int cxAvail = szAvail.cx - pad.left - pad.right;
        int cx = sz.cx == 0 ? cxAvail : std::min(sz.cx, std::max(0, cxAvail));
        cx = std::clamp(cx, p->GetMinWidth(), std::max(p->GetMinWidth(), p->GetMaxWidth()));
        RECT rcCtrl{rcInset.left + pad.left, y + pad.top, rcInset.left + pad.left + cx,
                    y + pad.top + cy};
        p->SetPos(rcCtrl, false);
        y += cy + pad.top + pad.bottom + m_iChildPadding;
    }
}

}  // namespace DuiLib
