/*
 * Places a box container's children along one axis. CAxis reads sizes, rectangles and limits as
 * main (along the axis) or cross (across it), so SetPos runs the same code for both forms. SetPos
 * works in two passes: the first adds up what visible, non-floating children need along the axis
 * and counts those with no size of their own; the second, through PlaceChildren, gives each of
 * those an equal share of the rest and sets every child's rectangle.
 */
#include "toolkit/BoxLayout.h"

#include <algorithm>
#include <string>

namespace DuiLib {

namespace {

// One axis of a box: reads sizes, rectangles and limits as "main" (along the axis)
// and "cross" (across it), and builds a rectangle back from the two.
struct CAxis {
    // True reads the main axis as x (left/right, width); false reads it as y.
    bool bHorizontal;

    int Main(SIZE sz) const { return bHorizontal ? sz.cx : sz.cy; }
    int Cross(SIZE sz) const { return bHorizontal ? sz.cy : sz.cx; }
    int MainLead(const RECT& rc) const { return bHorizontal ? rc.left : rc.top; }
    int MainTrail(const RECT& rc) const { return bHorizontal ? rc.right : rc.bottom; }
    int CrossLead(const RECT& rc) const { return bHorizontal ? rc.top : rc.left; }
    int CrossTrail(const RECT& rc) const { return bHorizontal ? rc.bottom : rc.right; }
    int MainMin(const CControlUI* p) const {
        return bHorizontal ? p->GetMinWidth() : p->GetMinHeight();
    }
    int MainMax(const CControlUI* p) const {
        return bHorizontal ? p->GetMaxWidth() : p->GetMaxHeight();
    }
    int CrossMin(const CControlUI* p) const {
        return bHorizontal ? p->GetMinHeight() : p->GetMinWidth();
    }
    int CrossMax(const CControlUI* p) const {
        return bHorizontal ? p->GetMaxHeight() : p->GetMaxWidth();
    }
    // Puts the main pair back on x for a horizontal box and on y for a vertical one.
    RECT Rect(int nMainLead, int nCrossLead, int nMainTrail, int nCrossTrail) const {
        return bHorizontal ? RECT{nMainLead, nCrossLead, nMainTrail, nCrossTrail}
                           : RECT{nCrossLead, nMainLead, nCrossTrail, nMainTrail};
    }
};

// A limit pair where a maximum below the minimum counts as the minimum.
int ClampToLimits(int n, int nMin, int nMax) { return std::clamp(n, nMin, std::max(nMin, nMax)); }

}  // namespace

void CBoxLayoutUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    const CAxis ax{m_eAxis == AXIS_HORIZONTAL};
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
        // A main size of 0 marks a child that takes a share of the room left over; its padding
        // still counts as fixed.
        if (ax.Main(sz) == 0)
            ++nAdjustable;
        else
            nFixed += ClampToLimits(ax.Main(sz), ax.MainMin(p), ax.MainMax(p));
        nFixed += ax.MainLead(pad) + ax.MainTrail(pad);
    }
    // Example: inset 300 wide, one child of 100, two of 0, gap 10: nFixed is 100 + 2 * 10 = 120,
    // so 180 is left.
    if (nVisible > 1) nFixed += (nVisible - 1) * m_iChildPadding;
    // When fixed sizes and gaps exceed the inset, nothing is left to share and adjustable children
    // get 0 before their minimum is applied.
    int nRemaining = std::max(0, ax.Main(szAvail) - nFixed);
    int nPos = ax.MainLead(rcInset);
    // Children that all have their own size leave room, which the alignment places.
    if (nAdjustable == 0 && m_eChildAlign != ALIGN_LEAD)
        nPos += m_eChildAlign == ALIGN_CENTER ? nRemaining / 2 : nRemaining;
    PlaceChildren([&](CControlUI* p) {
        RECT pad = p->GetPadding();
        SIZE sz = p->EstimateSize(szAvail);
        int nMain = ax.Main(sz);
        if (nMain == 0) {
            // Divides by the number of shares still to hand out, so rounding leftovers go to later
            // children: 101 over two gives 50, then 51.
            nMain = nAdjustable > 0 ? nRemaining / nAdjustable : 0;
            nMain = ClampToLimits(nMain, ax.MainMin(p), ax.MainMax(p));
            // A minimum that raises a share takes it from the children after it.
            nRemaining -= nMain;
            --nAdjustable;
        } else {
            nMain = ClampToLimits(nMain, ax.MainMin(p), ax.MainMax(p));
        }
        int nCrossAvail = ax.Cross(szAvail) - ax.CrossLead(pad) - ax.CrossTrail(pad);
        // A cross size of 0 fills the inset less padding; any other is capped at it, never below
        // 0.
        int nCross =
            ax.Cross(sz) == 0 ? nCrossAvail : std::min(ax.Cross(sz), std::max(0, nCrossAvail));
        nCross = ClampToLimits(nCross, ax.CrossMin(p), ax.CrossMax(p));
        int nMainLead = nPos + ax.MainLead(pad);
        int nCrossLead = ax.CrossLead(rcInset) + ax.CrossLead(pad);
        p->SetPos(ax.Rect(nMainLead, nCrossLead, nMainLead + nMain, nCrossLead + nCross), false);
        // Moves past this child, its padding and one gap.
        nPos += nMain + ax.MainLead(pad) + ax.MainTrail(pad) + m_iChildPadding;
    });
}

void CBoxLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // A null name or value is read as empty.
    const std::wstring strName = pstrName ? pstrName : L"";
    // Both names set the same alignment; any value other than center, right or bottom sets the
    // lead edge.
    if (strName == L"childalign" || strName == L"childvalign") {
        const std::wstring strValue = pstrValue ? pstrValue : L"";
        if (strValue == L"center")
            m_eChildAlign = ALIGN_CENTER;
        else if (strValue == L"right" || strValue == L"bottom")
            m_eChildAlign = ALIGN_TRAIL;
        else
            m_eChildAlign = ALIGN_LEAD;
        NeedUpdate();
        return;
    }
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
