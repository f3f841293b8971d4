/*
 * Holds the state every control shares: name, text, position, size limits, colours, border,
 * images, visibility, enablement and focus. It also holds the parsers that turn layout attribute
 * strings into colours, clamped integers, rectangles, sizes and booleans. SetAttribute maps
 * attribute names onto setters, and ApplyAttributeList splits a name="value" list into
 * SetAttribute calls. Setters that change looks call Invalidate to repaint this control's
 * rectangle through the manager. Setters that change size call NeedParentUpdate so the parent lays
 * out again. DoPaint runs the paint steps in a fixed order, clipping everything except the border
 * to the rounded outline.
 */
#include "toolkit/Control.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <numbers>

#include "toolkit/Gdi.h"
#include "toolkit/PaintManager.h"
#include "toolkit/RenderEngine.h"

namespace DuiLib {

// [parsing] -------------------------------------------------------------------

ARGBCOLOR ParseColor(LPCTSTR pstrValue) {
    // A null value gives 0, which PaintBkColor and PaintBorder treat as no colour.
    if (!pstrValue) return 0;
    while (*pstrValue == L' ') ++pstrValue;
    const wchar_t* p = pstrValue;
    if (*p == L'#')
        ++p;
    else if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X'))
        p += 2;
    wchar_t* pEnd = nullptr;
    // Digits are read as hex; reading stops at the first non-hex character.
    unsigned long v = std::wcstoul(p, &pEnd, 16);
    // A value with no hex digits at all gives 0.
    if (pEnd == p) return 0;
    size_t nDigits = static_cast<size_t>(pEnd - p);
    // Up to six digits get full alpha: "#FF0000" becomes 0xFFFF0000. Eight digits keep their own
    // alpha: "80FF0000" stays 0x80FF0000.
    if (nDigits <= 6) v |= 0xFF000000ul;
    return static_cast<ARGBCOLOR>(v);
}

int ParseLayoutInt(LPCTSTR pstrValue, int nMin, int nMax) {
    // There is no end check, so text that is not a number reads as 0 and is then clamped. For
    // example, "-5" with range 0 to the limit gives 0.
    const long nValue = std::wcstol(pstrValue ? pstrValue : L"", nullptr, 10);
    return static_cast<int>(std::clamp<long>(nValue, nMin, nMax));
}

RECT ParseRect(LPCTSTR pstrValue) {
    int v[4] = {0, 0, 0, 0};
    const wchar_t* p = pstrValue ? pstrValue : L"";
    // Reads up to four integers separated by commas or spaces; values not given stay 0. For
    // example, "1,2 , 3" gives {1,2,3,0}.
    for (int i = 0; i < 4 && *p; ++i) {
        wchar_t* pEnd = nullptr;
        v[i] = static_cast<int>(
            std::clamp<long>(std::wcstol(p, &pEnd, 10), -LAYOUT_NUMBER_LIMIT, LAYOUT_NUMBER_LIMIT));
        // Parsing stops at the first token that is not a number; that slot and any later slots
        // remain 0.
        if (pEnd == p) break;
        p = pEnd;
        while (*p == L',' || *p == L' ') ++p;
    }
    return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(LPCTSTR pstrValue) {
    RECT rc = ParseRect(pstrValue);
    // Only the first two numbers count: "4,6" gives cx 4 and cy 6.
    return SIZE{rc.left, rc.top};
}

bool ParseBool(LPCTSTR pstrValue) {
    // Only the exact strings "true" and "1" are true; "TRUE" and "yes" are false.
    return pstrValue && (std::wcscmp(pstrValue, L"true") == 0 || std::wcscmp(pstrValue, L"1") == 0);
}

// [life] ----------------------------------------------------------------------

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    if (m_pManager) m_pManager->ReapObjects(this);
}

CDuiString CControlUI::GetName() const { return m_sName; }
void CControlUI::SetName(LPCTSTR pstrName) { m_sName = pstrName; }
LPCTSTR CControlUI::GetClass() const { return L"ControlUI"; }

void* CControlUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Control") == 0) return this;
    return nullptr;
}

UINT CControlUI::GetControlFlags() const { return 0; }

// Visible means both the own flag and the intern flag, so a control inside a hidden parent cannot
// be activated.
bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

CPaintManagerUI* CControlUI::GetManager() const { return m_pManager; }

void CControlUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
    m_pManager = pManager;
    m_pParent = pParent;
    // Init runs only when a parent is given, so a manager attached at the root level does not
    // initialise the root through this call.
    if (bInit && m_pParent) Init();
}

CControlUI* CControlUI::GetParent() const { return m_pParent; }

CDuiString CControlUI::GetText() const { return m_sText; }

void CControlUI::SetText(LPCTSTR pstrText) {
    CDuiString sText(pstrText);
    // Setting the same text again skips the repaint.
    if (m_sText == sText) return;
    m_sText = sText;
    Invalidate();
}

CDuiString CControlUI::GetToolTip() const { return m_sToolTip; }
void CControlUI::SetToolTip(LPCTSTR pstrText) { m_sToolTip = pstrText; }
const CDuiString& CControlUI::GetUserData() { return m_sUserData; }
void CControlUI::SetUserData(LPCTSTR pstrText) { m_sUserData = pstrText; }

// [looks] ---------------------------------------------------------------------

void CControlUI::SetBkColor(ARGBCOLOR dwColor) {
    m_dwBackColor = dwColor;
    Invalidate();
}

void CControlUI::SetBkColor2(ARGBCOLOR dwColor) {
    m_dwBackColor2 = dwColor;
    Invalidate();
}

void CControlUI::SetBorderColor(ARGBCOLOR dwColor) {
    m_dwBorderColor = dwColor;
    Invalidate();
}

void CControlUI::SetFocusBorderColor(ARGBCOLOR dwColor) {
    m_dwFocusBorderColor = dwColor;
    Invalidate();
}

void CControlUI::SetBorderSize(int nSize) {
    m_nBorderSize = std::max(0, nSize);
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE cxyRound) {
    m_cxyBorderRound = cxyRound;
    Invalidate();
}

void CControlUI::SetBkImage(LPCTSTR pstrImage) {
    CDuiString sImage(pstrImage);
    if (m_sBkImage == sImage) return;
    m_sBkImage = sImage;
    Invalidate();
}

bool CControlUI::DrawImage(HDC hDC, LPCTSTR pstrImage, LPCTSTR pstrModify) {
    return CRenderEngine::DrawImageString(hDC, m_pManager, m_rcItem, m_rcItem, pstrImage,
                                          pstrModify);
}

// [position] ------------------------------------------------------------------

const RECT& CControlUI::GetPos() const { return m_rcItem; }

// Inverted rectangles collapse to zero width or height instead of being kept.
void CControlUI::SetPos(RECT rc, bool bNeedInvalidate) {
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    // Invalidating before and after the move repaints both the area left behind and the new area.
    if (bNeedInvalidate) Invalidate();
    m_rcItem = rc;
    // Being placed counts as being laid out, so the pending-update flag is cleared.
    m_bUpdateNeeded = false;
    if (bNeedInvalidate) Invalidate();
}

int CControlUI::GetWidth() const { return m_rcItem.right - m_rcItem.left; }
int CControlUI::GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
int CControlUI::GetX() const { return m_rcItem.left; }
int CControlUI::GetY() const { return m_rcItem.top; }
RECT CControlUI::GetPadding() const { return m_rcPadding; }

void CControlUI::SetPadding(RECT rcPadding) {
    m_rcPadding = rcPadding;
    NeedParentUpdate();
}

SIZE CControlUI::GetFixedXY() const { return SIZE{m_rcFloat.left, m_rcFloat.top}; }

// Moves the float rectangle and keeps its width and height.
void CControlUI::SetFixedXY(SIZE szXY) {
    int w = m_rcFloat.right - m_rcFloat.left;
    int h = m_rcFloat.bottom - m_rcFloat.top;
    m_rcFloat = RECT{szXY.cx, szXY.cy, szXY.cx + w, szXY.cy + h};
    NeedParentUpdate();
}

int CControlUI::GetFixedWidth() const { return m_cxyFixed.cx; }

void CControlUI::SetFixedWidth(int cx) {
    // Negative sizes are ignored and the old value stays, whereas the min and max setters clamp to
    // 0.
    if (cx < 0) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

int CControlUI::GetFixedHeight() const { return m_cxyFixed.cy; }

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

int CControlUI::GetMinWidth() const { return m_cxyMin.cx; }
void CControlUI::SetMinWidth(int cx) {
    m_cxyMin.cx = std::max(0, cx);
    NeedParentUpdate();
}
int CControlUI::GetMaxWidth() const { return m_cxyMax.cx; }
void CControlUI::SetMaxWidth(int cx) {
    m_cxyMax.cx = std::max(0, cx);
    NeedParentUpdate();
}
int CControlUI::GetMinHeight() const { return m_cxyMin.cy; }
void CControlUI::SetMinHeight(int cy) {
    m_cxyMin.cy = std::max(0, cy);
    NeedParentUpdate();
}
int CControlUI::GetMaxHeight() const { return m_cxyMax.cy; }
void CControlUI::SetMaxHeight(int cy) {
    m_cxyMax.cy = std::max(0, cy);
    NeedParentUpdate();
}

// A fixed size of 0 in either direction means no preference; CContainerUI::SetPos then fills the
// space in that direction.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

// [states] --------------------------------------------------------------------

bool CControlUI::IsVisible() const { return m_bVisible && m_bInternVisible; }

void CControlUI::SetVisible(bool bVisible) {
    if (m_bVisible == bVisible) return;
    // Relayout happens only when the combined visibility changes; toggling the own flag while the
    // parent hides this control changes nothing on screen.
    bool bWasVisible = IsVisible();
    m_bVisible = bVisible;
    // A focused control that becomes hidden gives up the manager's focus.
    if (m_bFocused && !bVisible && m_pManager) m_pManager->SetFocus(nullptr);
    if (IsVisible() != bWasVisible) NeedParentUpdate();
}

void CControlUI::SetInternVisible(bool bVisible) {
    // There is no equality check and no relayout here; the parent that calls this handles layout
    // itself.
    m_bInternVisible = bVisible;
    if (!bVisible && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
}

bool CControlUI::IsEnabled() const { return m_bEnabled; }

void CControlUI::SetEnabled(bool bEnable) {
    if (m_bEnabled == bEnable) return;
    m_bEnabled = bEnable;
    if (!bEnable && m_bFocused && m_pManager) m_pManager->SetFocus(nullptr);
    Invalidate();
}

bool CControlUI::IsMouseEnabled() const { return m_bMouseEnabled; }
void CControlUI::SetMouseEnabled(bool bEnable) { m_bMouseEnabled = bEnable; }
bool CControlUI::IsKeyboardEnabled() const { return m_bKeyboardEnabled; }
void CControlUI::SetKeyboardEnabled(bool bEnable) { m_bKeyboardEnabled = bEnable; }
bool CControlUI::IsFocused() const { return m_bFocused; }

void CControlUI::SetFocus() {
    if (m_pManager) m_pManager->SetFocus(this);
}

bool CControlUI::IsFloat() const { return m_bFloat; }

void CControlUI::SetFloat(bool bFloat) {
    if (m_bFloat == bFloat) return;
    m_bFloat = bFloat;
    NeedParentUpdate();
}

CControlUI* CControlUI::FindControl(FINDCONTROLPROC Proc, void* pData, UINT uFlags) {
    if ((uFlags & UIFIND_VISIBLE) && !IsVisible()) return nullptr;
    if ((uFlags & UIFIND_ENABLED) && !IsEnabled()) return nullptr;
    if ((uFlags & UIFIND_HITTEST)) {
        // A control that ignores the mouse is never a hit. The rectangle test is half-open, so a
        // point on the right or bottom edge misses.
        if (!m_bMouseEnabled) return nullptr;
        const POINT* pt = static_cast<const POINT*>(pData);
        if (pt->x < m_rcItem.left || pt->x >= m_rcItem.right || pt->y < m_rcItem.top ||
            pt->y >= m_rcItem.bottom)
            return nullptr;
    }
    return Proc(this, pData);
}

void CControlUI::Invalidate() {
    // Without a manager nothing is repainted.
    if (m_pManager) m_pManager->Invalidate(m_rcItem);
}

bool CControlUI::IsUpdateNeeded() const { return m_bUpdateNeeded; }

void CControlUI::NeedUpdate() {
    m_bUpdateNeeded = true;
    if (m_pManager) m_pManager->NeedUpdate();
    Invalidate();
}

void CControlUI::NeedParentUpdate() {
    // A size change can move the siblings, so the parent is laid out again; a control without a
    // parent updates itself.
    if (m_pParent) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
    if (m_pManager) m_pManager->NeedUpdate();
}

void CControlUI::Init() { DoInit(); }

void CControlUI::DoInit() {}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
    // Focus changes only set the flag and repaint, so the focus border appears or goes away.
    if (event.Type == UIEVENT_SETFOCUS) {
        m_bFocused = true;
        Invalidate();
        return;
    }
    if (event.Type == UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        Invalidate();
        return;
    }
    // Any other event is passed up to the parent's DoEvent, so events this control does not handle
    // climb the chain.
    if (m_pParent) m_pParent->DoEvent(event);
}

// [attributes] ----------------------------------------------------------------

void CControlUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Null names and values count as empty strings, and unknown names are ignored.
    std::wstring n = pstrName ? pstrName : L"";
    LPCTSTR v = pstrValue ? pstrValue : L"";
    if (n == L"pos") {
        RECT rc = ParseRect(v);
        m_rcFloat = rc;
        // "pos" sets both the float rectangle and the fixed size: "10,20,110,50" gives a float
        // origin of (10,20) and a fixed size of 100x30.
        m_cxyFixed = SIZE{rc.right - rc.left, rc.bottom - rc.top};
        NeedParentUpdate();
    } else if (n == L"padding")
        SetPadding(ParseRect(v));
    else if (n == L"bkcolor" || n == L"bkcolor1")
        SetBkColor(ParseColor(v));
    else if (n == L"bkcolor2")
        SetBkColor2(ParseColor(v));
    else if (n == L"bordercolor")
        SetBorderColor(ParseColor(v));
    else if (n == L"focusbordercolor")
        SetFocusBorderColor(ParseColor(v));
    else if (n == L"bordersize")
        SetBorderSize(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"borderround")
        SetBorderRound(ParseSize(v));
    else if (n == L"bkimage")
        SetBkImage(v);
    else if (n == L"width")
        SetFixedWidth(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"height")
        SetFixedHeight(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"minwidth")
        SetMinWidth(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"minheight")
        SetMinHeight(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"maxwidth")
        SetMaxWidth(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"maxheight")
        SetMaxHeight(ParseLayoutInt(v, 0, LAYOUT_NUMBER_LIMIT));
    else if (n == L"name")
        SetName(v);
    else if (n == L"text")
        SetText(v);
    else if (n == L"tooltip")
        SetToolTip(v);
    else if (n == L"userdata")
        SetUserData(v);
    else if (n == L"enabled")
        SetEnabled(ParseBool(v));
    else if (n == L"mouse")
        SetMouseEnabled(ParseBool(v));
    else if (n == L"keyboard")
        SetKeyboardEnabled(ParseBool(v));
    else if (n == L"visible")
        SetVisible(ParseBool(v));
    else if (n == L"float")
        SetFloat(ParseBool(v));
}

CControlUI* CControlUI::ApplyAttributeList(LPCTSTR pstrList) {
    // name="value" pairs, values quoted with " (or ' inside a layout's attribute).
    std::wstring s = pstrList ? pstrList : L"";
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::iswspace(static_cast<wint_t>(s[i]))) ++i;
        size_t nEq = s.find(L'=', i);
        if (nEq == std::wstring::npos) break;
        std::wstring strName = s.substr(i, nEq - i);
        while (!strName.empty() && std::iswspace(static_cast<wint_t>(strName.back())))
            strName.pop_back();
        i = nEq + 1;
        // A pair with an unquoted value stops parsing, but the pairs before it stay applied.
        if (i >= s.size() || (s[i] != L'"' && s[i] != L'\'')) break;
        wchar_t q = s[i++];
        size_t nEnd = s.find(q, i);
        if (nEnd == std::wstring::npos) break;
        SetAttribute(strName.c_str(), s.substr(i, nEnd - i).c_str());
        i = nEnd + 1;
    }
    // Returns this so the call can be chained.
    return this;
}

// [painting] ------------------------------------------------------------------

void CControlUI::DoPaint(HDC hDC, const RECT& rcPaint) {
    // The paint area is the overlap of rcPaint and this control; when they do not overlap, nothing
    // is painted.
    RECT rc{std::max(rcPaint.left, m_rcItem.left), std::max(rcPaint.top, m_rcItem.top),
            std::min(rcPaint.right, m_rcItem.right), std::min(rcPaint.bottom, m_rcItem.bottom)};
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    // Without a canvas there is no rounded clip and no Save or Restore, so painting goes straight
    // to the DC.
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (pCanvas) {
        pCanvas->Save();
        ClipToBorderRound(hDC);
    }
    PaintBkColor(hDC);
    PaintBkImage(hDC);
    PaintStatusImage(hDC);
    PaintText(hDC);
    // Children are painted inside the saved state, so they are clipped to the rounded outline too.
    PaintChildren(hDC, rc);
    if (pCanvas) pCanvas->Restore();
    // The border is drawn after Restore so the rounded clip does not cut it.
    PaintBorder(hDC);
}

void CControlUI::PaintChildren(HDC, const RECT&) {}

void CControlUI::ClipToBorderRound(HDC hDC) const {
    ICanvas* pCanvas = GetDCCanvas(hDC);
    if (!pCanvas) return;
    // The border round is halved when clipping: a round of 8,8 becomes radii of 4 and 4.
    pCanvas->ClipRoundRect(ToRectF(m_rcItem), m_cxyBorderRound.cx / 2.0, m_cxyBorderRound.cy / 2.0);
}

void CControlUI::PaintBkColor(HDC hDC) {
    if (m_dwBackColor == 0) return;
    // When a second colour is set, a gradient from the first colour to the second replaces the
    // flat fill.
    if (m_dwBackColor2 != 0)
        CRenderEngine::DrawGradient(hDC, m_rcItem, m_dwBackColor, m_dwBackColor2, true);
    else
        CRenderEngine::DrawColor(hDC, m_rcItem, m_dwBackColor);
}

void CControlUI::PaintBkImage(HDC hDC) {
    if (m_sBkImage.IsEmpty()) return;
    DrawImage(hDC, m_sBkImage);
}

void CControlUI::PaintStatusImage(HDC) {}
void CControlUI::PaintText(HDC) {}

void CControlUI::PaintBorder(HDC hDC) {
    // The focus colour is used only while focused and only when one is set; otherwise the normal
    // border colour is used.
    ARGBCOLOR dwColor =
        (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
    // Nothing is drawn when the border size is 0 or the chosen colour is 0.
    if (m_nBorderSize <= 0 || dwColor == 0) return;
    if (m_cxyBorderRound.cx > 0 || m_cxyBorderRound.cy > 0)
        CRenderEngine::DrawRoundRect(hDC, m_rcItem, m_nBorderSize, m_cxyBorderRound.cx,
                                     m_cxyBorderRound.cy, dwColor);
    else
        CRenderEngine::DrawRect(hDC, m_rcItem, m_nBorderSize, dwColor);
}

}  // namespace DuiLib
