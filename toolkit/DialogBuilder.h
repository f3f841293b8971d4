// CDialogBuilder: builds a control tree from a layout (an XML file relative to the
// resource path, or XML text starting with '<'). The Window element's attributes
// (size, caption, roundcorner, mininfo, maxinfo, sizebox) and the Font and Default
// elements go to the paint manager when one is given. Elements the toolkit does not
// know are offered to the callback; what neither knows is skipped with its children
// and a diagnostic line. A malformed layout builds nothing (null) or what precedes
// the damage, never crashes. The caller owns the returned root. UI thread only.
#pragma once

#include <memory>

#include "toolkit/Control.h"

namespace DuiLib {

class CPaintManagerUI;
class CXmlElement;

class IDialogBuilderCallback {
public:
    // A new control for an element name the toolkit does not know, or null.
    virtual CControlUI* CreateControl(LPCTSTR pstrClass) = 0;

protected:
    ~IDialogBuilderCallback() = default;
};

// A layout named by file name or given as XML text.
struct STRINGorID {
    STRINGorID(LPCTSTR pstr) : m_lpstr(pstr) {}
    STRINGorID(UINT nID) : m_nID(nID) {}
    LPCTSTR m_lpstr = nullptr;
    UINT m_nID = 0;
};

class CDialogBuilder {
public:
    CDialogBuilder();
    ~CDialogBuilder();

    CControlUI* Create(STRINGorID xml, LPCTSTR type = nullptr,
                       IDialogBuilderCallback* pCallback = nullptr,
                       CPaintManagerUI* pManager = nullptr, CControlUI* pParent = nullptr);
    // The reason the last Create built nothing (empty when it built something).
    const CDuiString& GetLastError() const { return m_sLastError; }

    // A new toolkit control for an element name ("Button", "VerticalLayout", ...), or null.
    static CControlUI* CreateBuiltinControl(LPCTSTR pstrClass);

private:
    CControlUI* Parse(const CXmlElement& node, CControlUI* pParent, CPaintManagerUI* pManager,
                      int nDepth);
    void ApplyWindowElement(const CXmlElement& node, CPaintManagerUI* pManager);

    IDialogBuilderCallback* m_pCallback = nullptr;
    CDuiString m_sLastError;
};

}  // namespace DuiLib
