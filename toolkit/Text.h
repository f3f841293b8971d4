// CTextUI: a label whose text wraps onto several lines and which reports "click"
// when clicked (a link or a clickable caption). UI thread only.
#pragma once

#include "toolkit/Label.h"

namespace DuiLib {

class CTextUI : public CLabelUI {
public:
    CTextUI();

    LPCTSTR GetClass() const override;
    void* GetInterface(LPCTSTR pstrName) override;
    void DoEvent(TEventUI& event) override;

private:
    bool m_bPressed = false;
};

}  // namespace DuiLib
