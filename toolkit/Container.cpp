/*
 * Keeps the container's children as owned pointers in m_items, in insertion order, and drives
 * layout, painting and lookup over them in that order. AddAt hands a new child to the paint
 * manager through InitControls when one is attached; otherwise it only records this container as
 * the child's parent. SetManager and visibility changes are pushed down to every child. SetPos
 * places visible children over the inset rectangle. Every change to the list calls NeedUpdate so
 * the manager lays out again.
 */
#include "toolkit/Container.h"

#include <algorithm>
#include <cwchar>

#include "toolkit/PaintManager.h"

namespace DuiLib {

CContainerUI::CContainerUI() = default;

// The derived destructor body runs before ~CControlUI, so all children are deleted before this
// control is reaped from its manager.
CContainerUI::~CContainerUI() { RemoveAll(); }

LPCTSTR CContainerUI::GetClass() const { return L"ContainerUI"; }

void* CContainerUI::GetInterface(LPCTSTR pstrName) {
    // The static_cast matters with two bases: callers asking for "IContainer" get the pointer
    // adjusted to the IContainerUI subobject, not this.
    if (pstrName && std::wcscmp(pstrName, L"IContainer") == 0)
        return static_cast<IContainerUI*>(this);
    if (pstrName && std::wcscmp(pstrName, L"Container") == 0)
        return static_cast<CContainerUI*>(this);
    return CControlUI::GetInterface(pstrName);
}

CControlUI* CContainerUI::GetItemAt(int iIndex) const {
    // Out-of-range indices give nullptr rather than throwing; RemoveAt relies on this to reject a
    // bad index.
    if (iIndex < 0 || iIndex >= static_cast<int>(m_items.size())) return nullptr;
    return m_items[static_cast<size_t>(iIndex)];
}

int CContainerUI::GetItemIndex(CControlUI* pControl) const {
    auto it = std::find(m_items.begin(), m_items.end(), pControl);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* pControl, int iIndex) {
    int iOld = GetItemIndex(pControl);
    // iIndex must name an existing slot. For example, moving A to 2 in [A,B,C] erases A to give
    // [B,C], then inserts at 2 to give [B,C,A].
    if (iOld < 0 || iIndex < 0 || iIndex >= GetCount()) return false;
    m_items.erase(m_items.begin() + iOld);
    m_items.insert(m_items.begin() + iIndex, pControl);
    NeedUpdate();
    return true;
}

int CContainerUI::GetCount() const { return static_cast<int>(m_items.size()); }

bool CContainerUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }

bool CContainerUI::AddAt(CControlUI* pControl, int iIndex) {
    // A duplicate is refused because the container deletes each child once; listing it twice would
    // delete it twice. iIndex may equal the count, which appends.
    if (!pControl || iIndex < 0 || iIndex > GetCount() || GetItemIndex(pControl) >= 0) return false;
    m_items.insert(m_items.begin() + iIndex, pControl);
    if (m_pManager)
        m_pManager->InitControls(pControl, this);
    else
        pControl->SetManager(nullptr, this, false);
    // A child added to a hidden container starts hidden through its intern flag, so it does not
    // show before its parent.
    if (!IsVisible()) pControl->SetInternVisible(false);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* pControl) {
    int i = GetItemIndex(pControl);
    return i >= 0 && RemoveAt(i);
}

bool CContainerUI::RemoveAt(int iIndex) {
    CControlUI* pControl = GetItemAt(iIndex);
    if (!pControl) return false;
    // The child is erased from the list before it is deleted, so the vector never holds a freed
    // pointer.
    m_items.erase(m_items.begin() + iIndex);
    delete pControl;
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // After the swap m_items is already empty while the children are being deleted.
    items.swap(m_items);
    for (CControlUI* p : items) delete p;
    if (m_pManager) NeedUpdate();
}

void CContainerUI::SetInset(RECT rcInset) {
    m_rcInset = rcInset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int iPadding) {
    m_iChildPadding = iPadding;
    NeedUpdate();
}

void CContainerUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    CControlUI::SetVisible(bVisible);
    // Children get the combined state, own flag and intern flag, so a container hidden by its own
    // parent still hides its children.
    for (CControlUI* p : m_items) p->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool bVisible) {
    CControlUI::SetInternVisible(bVisible);
    for (CControlUI* p : m_items) p->SetInternVisible(IsVisible());
}

void CContainerUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    // Children get the manager before this container, so with bInit they are initialised before
    // their parent.
    for (CControlUI* p : m_items) p->SetManager(pManager, this, bInit);
    CControlUI::SetManager(pManager, pParent, bInit);
}

RECT CContainerUI::GetInsetRect() const {
    RECT rc = m_rcItem;
    rc.left += m_rcInset.left;
    rc.top += m_rcInset.top;
    rc.right -= m_rcInset.right;
    rc.bottom -= m_rcInset.bottom;
    return rc;
}

void CContainerUI::SetFloatPos(CControlUI* pControl) {
    RECT rcFloat = pControl->GetFloatPos();
    SIZE sz = pControl->EstimateSize(SIZE{GetWidth(), GetHeight()});
    // A positive estimate wins; otherwise the size comes from the float rectangle.
    int w = sz.cx > 0 ? sz.cx : rcFloat.right - rcFloat.left;
    int h = sz.cy > 0 ? sz.cy : rcFloat.bottom - rcFloat.top;
    // The upper bound is raised to at least the minimum, because std::clamp requires lo <= hi. For
    // example, min 20 and max 10 give clamp(w, 20, 20), which is 20.
    w = std::clamp(w, pControl->GetMinWidth(),
                   std::max(pControl->GetMinWidth(), pControl->GetMaxWidth()));
    h = std::clamp(h, pControl->GetMinHeight(),
                   std::max(pControl->GetMinHeight(), pControl->GetMaxHeight()));
    int x = m_rcItem.left + rcFloat.left;
    int y = m_rcItem.top + rcFloat.top;
    pControl->SetPos(RECT{x, y, x + w, y + h}, false);
}

void CContainerUI::SetPos(RECT rc, bool bNeedInvalidate) {
    CControlUI::SetPos(rc, bNeedInvalidate);
    RECT rcInset = GetInsetRect();
    PlaceChildren([&](CControlUI* p) {
        RECT pad = p->GetPadding();
        // For example, with an inset area 200 wide, left padding 5 and an estimated width of 80,
        // the child spans left+5 to left+85; an estimate of 0 lets it fill to right minus its
        // padding.
        SIZE sz = p->EstimateSize(SIZE{rcInset.right - rcInset.left, rcInset.bottom - rcInset.top});
        RECT rcCtrl{rcInset.left + pad.left, rcInset.top + pad.top, rcInset.right - pad.right,
                    rcInset.bottom - pad.bottom};
        if (sz.cx > 0) rcCtrl.right = std::min(rcCtrl.right, rcCtrl.left + sz.cx);
        if (sz.cy > 0) rcCtrl.bottom = std::min(rcCtrl.bottom, rcCtrl.top + sz.cy);
        p->SetPos(rcCtrl, false);
    });
}

void CContainerUI::PaintChildren(HDC hDC, const RECT& rcClip) {
    for (CControlUI* p : m_items) {
        if (!p->IsVisible()) continue;
        const RECT& rc = p->GetPos();
        // Children that only touch the clip edge count as outside and are not painted.
        if (rc.right <= rcClip.left || rc.left >= rcClip.right || rc.bottom <= rcClip.top ||
            rc.top >= rcClip.bottom)
            continue;
        p->DoPaint(hDC, rcClip);
    }
}

void CContainerUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    if (std::wcscmp(pstrName, L"inset") == 0)
        SetInset(ParseRect(pstrValue));
    else if (std::wcscmp(pstrName, L"childpadding") == 0)
        SetChildPadding(ParseLayoutInt(pstrValue));
    else if (std::wcscmp(pstrName, L"mousechild") == 0)
        SetMouseChildEnabled(ParseBool(pstrValue));
    else
        CControlUI::SetAttribute(pstrName, pstrValue);
}

CControlUI* CContainerUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if (uFlags & UIFIND_HITTEST) {
        const POINT* pt = static_cast<const POINT*>(pData);
        // A hit test fails at once when the point lies outside this container, so children are
        // never searched there.
        if (pt->x < m_rcItem.left || pt->x >= m_rcItem.right || pt->y < m_rcItem.top ||
            pt->y >= m_rcItem.bottom)
            return nullptr;
        // When mouse children are disabled, the container itself is the hit (if it takes the
        // mouse) and its children are never searched.
        if (!m_bMouseChildEnabled) return m_bMouseEnabled ? Proc(this, pData) : nullptr;
    }
    if (uFlags & UIFIND_ME_FIRST) {
        if (CControlUI* pResult = Proc(this, pData)) return pResult;
    }
    // Top-first search runs from the last child, which PaintChildren draws last and so sits on
    // top.
    if (uFlags & UIFIND_TOP_FIRST) {
        for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
            if (CControlUI* pResult = (*it)->FindControl(Proc, pData, uFlags)) return pResult;
        }
    } else {
        for (CControlUI* p : m_items) {
            if (CControlUI* pResult = p->FindControl(Proc, pData, uFlags)) return pResult;
        }
    }
    // A container that does not take the mouse is never itself the result of a hit test; only its
    // children can be.
    if ((uFlags & UIFIND_HITTEST) && !m_bMouseEnabled) return nullptr;
    // The container itself is tried last unless UIFIND_ME_FIRST already tried it first.
    if (!(uFlags & UIFIND_ME_FIRST)) return Proc(this, pData);
    return nullptr;
}

}  // namespace DuiLib
