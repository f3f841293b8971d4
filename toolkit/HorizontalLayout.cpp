/*
 * Names the horizontal box layout for lookups: it answers "HorizontalLayout" and passes any other
 * name to the container.
 */
#include "toolkit/HorizontalLayout.h"

#include <cwchar>

namespace DuiLib {

LPCTSTR CHorizontalLayoutUI::GetClass() const { return L"HorizontalLayoutUI"; }

void* CHorizontalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"HorizontalLayout") == 0) return this;
    return CContainerUI::GetInterface(pstrName);
}

}  // namespace DuiLib
