/*
 * Makes a wrapping label report clicks: a button press arms the control, and the release sends a
 * click notice only if it lands inside m_rcItem. Every other event is handled as a label's.
 */
#include "toolkit/Text.h"

#include <cwchar>

#include "toolkit/PaintManager.h"

namespace DuiLib {

CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

LPCTSTR CTextUI::GetClass() const { return L"TextUI"; }

void* CTextUI::GetInterface(LPCTSTR pstrName) {
    if (pstrName && std::wcscmp(pstrName, L"Text") == 0) return this;
    return CLabelUI::GetInterface(pstrName);
}

void CTextUI::DoEvent(TEventUI& event) {
    const RECT& rc = m_rcItem;
    bool bInside = event.ptMouse.x >= rc.left && event.ptMouse.x < rc.right &&
                   event.ptMouse.y >= rc.top && event.ptMouse.y < rc.bottom;
    if (event.Type == UIEVENT_BUTTONDOWN) {
        m_bPressed = IsEnabled();
        return;
    }
    if (event.Type == UIEVENT_BUTTONUP) {
        // A press outside the control, or a release after the pointer has left it, gives no click.
        // The release always disarms the control.
        bool bClick = m_bPressed && bInside && IsEnabled();
        m_bPressed = false;
        if (bClick && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
        return;
    }
    CLabelUI::DoEvent(event);
}

}  // namespace DuiLib
