/*
 * Names the vertical box layout: its class string, and an interface lookup that answers
 * "VerticalLayout" before asking the container.
 */
#include "toolkit/VerticalLayout.h"

#include <cwchar>

namespace DuiLib {

LPCTSTR CVerticalLayoutUI::GetClass() const { return L"VerticalLayoutUI"; }

void* CVerticalLayoutUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"VerticalLayout") == 0) return this;
    return CContainerUI::GetInterface(pstrName);
}

}  // namespace DuiLib
