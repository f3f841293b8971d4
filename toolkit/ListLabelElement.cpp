/*
 * A label used as a list item: it ellipsizes long text on one line by default, answers both
 * "ListLabelElement" and "ListItem", and keeps its own selected flag set from markup or
 * SetSelectedState.
 */
#include "toolkit/ListLabelElement.h"

#include <cwchar>

namespace DuiLib {

CListLabelElementUI::CListLabelElementUI() {
    // Replaces the label's default style, adding an end ellipsis so a long item is cut on its
    // single line.
    m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
}

LPCTSTR CListLabelElementUI::GetClass() const { return L"ListLabelElementUI"; }

void* CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && (std::wcscmp(pstrName, L"ListLabelElement") == 0 ||
                     std::wcscmp(pstrName, L"ListItem") == 0))
        return this;
    return CLabelUI::GetInterface(pstrName);
}

void CListLabelElementUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
    // Only the exact name "selected" is taken here; everything else goes to the label.
    if (std::wcscmp(pstrName, L"selected") == 0)
        m_bSelected = ParseBool(pstrValue);
    else
        CLabelUI::SetAttribute(pstrName, pstrValue);
}

}  // namespace DuiLib
