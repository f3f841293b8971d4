/*
 * Turns an XML layout into a tree of controls. Create loads the document from text or from a
 * resolved resource path. For a Window root it gives the root's attributes and its Font, Default
 * and Image children to the paint manager, then builds the first other child that yields a
 * control; any other root is built directly. Parse works depth-first: it makes each element from
 * the built-in table or the callback, applies class defaults before the element's own attributes,
 * and adds child controls through the new control's IContainer interface. Include elements run a
 * fresh builder for each copy, and two thread-local counters shared by those nested builders bound
 * how deeply includes nest and how many controls one outermost Create makes.
 */
#include "toolkit/DialogBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

#include "toolkit/Button.h"
#include "toolkit/Combo.h"
#include "toolkit/Container.h"
#include "toolkit/Edit.h"
#include "toolkit/Gdi.h"
#include "toolkit/HorizontalLayout.h"
#include "toolkit/Label.h"
#include "toolkit/ListLabelElement.h"
#include "toolkit/Option.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Progress.h"
#include "toolkit/Text.h"
#include "toolkit/TextLayout.h"
#include "toolkit/VerticalLayout.h"
#include "toolkit/xml/XmlDocument.h"

namespace DuiLib {

namespace {

// Parse starts the root at depth 0 and refuses any nDepth above this, so elements more than 64
// levels below the root are dropped along with their subtrees.
constexpr int kMaxDepth = 64;
// An Include met while eight nested Creates are already running is skipped, so a layout that
// includes itself stops after eight levels instead of recursing without end.
constexpr int kMaxIncludeDepth = 8;
// Controls one layout may make, its includes counted: repeated includes of
// includes would otherwise multiply into more than memory holds.
constexpr int kMaxControls = 10000;
thread_local int t_nIncludeDepth = 0;  // layouts being built by Include, to stop cycles
thread_local int t_nControls = 0;      // controls made by the outermost Create so far

// Window sizes are never negative.
SIZE NonNegative(SIZE sz) { return SIZE{std::max<LONG>(0, sz.cx), std::max<LONG>(0, sz.cy)}; }

std::wstring W(const std::string& str) { return Utf8ToWide(str.c_str()); }

// The value of an attribute, empty when it is missing.
const std::string& Value(const CXmlElement& node, std::string_view strName) {
    // Static, so the returned reference stays valid after return for every missing attribute.
    static const std::string s_strEmpty;
    const std::string* pValue = node.FindAttribute(strName);
    return pValue ? *pValue : s_strEmpty;
}

// A parent given to Create receives the built tree as its last child.
CControlUI* AddToParent(CControlUI* pControl, CControlUI* pParent) {
    // A null control or parent returns pControl unchanged, and a parent without the IContainer
    // interface gets nothing added.
    if (!pControl || !pParent) return pControl;
    if (auto* pContainer = static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer")))
        pContainer->Add(pControl);
    return pControl;
}

}  // namespace

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

// Names match whole and case-sensitively, and a null class counts as empty, which gives null.
CControlUI* CDialogBuilder::CreateBuiltinControl(LPCTSTR pstrClass) {
    std::wstring n = pstrClass ? pstrClass : L"";
    if (n == L"Control") return new CControlUI;
    if (n == L"Container") return new CContainerUI;
    if (n == L"VerticalLayout") return new CVerticalLayoutUI;
    if (n == L"HorizontalLayout") return new CHorizontalLayoutUI;
    if (n == L"Label") return new CLabelUI;
    if (n == L"Text") return new CTextUI;
    if (n == L"Button") return new CButtonUI;
    if (n == L"Option") return new COptionUI;
    if (n == L"CheckBox") return new CCheckBoxUI;
    if (n == L"Edit") return new CEditUI;
    if (n == L"Combo") return new CComboUI;
    if (n == L"ListLabelElement") return new CListLabelElementUI;
    if (n == L"Progress") return new CProgressUI;
    return nullptr;
}

CControlUI* CDialogBuilder::Create(STRINGorID xml, LPCTSTR, IDialogBuilderCallback* pCallback,
                                   CPaintManagerUI* pManager, CControlUI* pParent) {
    // Kept so that Parse, and the builders it makes for Include, can offer unknown elements to the
    // same callback.
    m_pCallback = pCallback;
    m_sLastError.Empty();
    // The count is reset only when no Include is active, so nested builders add to the outermost
    // Create's total instead of restarting it.
    if (t_nIncludeDepth == 0) t_nControls = 0;
    if (!xml.m_lpstr || !*xml.m_lpstr) {
        m_sLastError = L"no layout named";
        return nullptr;
    }
    CXmlDocument doc;
    E_XmlStatus eStatus;
    std::wstring strSource = xml.m_lpstr;
    // Text that starts with '<' is parsed as XML itself, and anything else is treated as a file
    // name.
    if (strSource[0] == L'<') {
        eStatus = doc.LoadText(WideToUtf8(strSource));
    } else {
        std::string strPath = CPaintManagerUI::ResolveResourcePath(xml.m_lpstr);
        if (strPath.empty()) {
            m_sLastError = L"layout path does not map";
            std::fprintf(stderr, "toolkit: layout %s: path does not map\n",
                         WideToUtf8(strSource).c_str());
            return nullptr;
        }
        eStatus = doc.LoadFile(strPath);
    }
    if (eStatus != E_XmlStatus::Ok) {
        // A damaged layout still gives what precedes the damage, as far as it parsed.
        m_sLastError = W(doc.GetError());
        std::fprintf(stderr, "toolkit: layout %s: %s at offset %zu\n",
                     WideToUtf8(strSource).c_str(), doc.GetError().c_str(), doc.GetErrorOffset());
    }
    // A load that produced no root returns null, and the parser's error stays in m_sLastError.
    const CXmlElement* pRoot = doc.GetRoot();
    if (!pRoot) return nullptr;
    const CXmlElement& root = *pRoot;
    // Font, Default and Image children were already handled by ApplyWindowElement. The first other
    // child that Parse turns into a control becomes the root, and later siblings are never parsed.
    // Unknown or over-limit children return null, so the search moves on to the next one.
    if (root.GetName() == "Window") {
        if (pManager) ApplyWindowElement(root, pManager);
        for (const CXmlElement& child : root.GetChildren()) {
            const std::string& strName = child.GetName();
            if (strName == "Font" || strName == "Default" || strName == "Image") continue;
            CControlUI* pControl = Parse(child, pParent, pManager, 0);
            if (pControl) return AddToParent(pControl, pParent);
        }
        // Keeps a parser error already recorded rather than replacing it with this more general
        // reason.
        if (m_sLastError.IsEmpty()) m_sLastError = L"the layout has no control";
        return nullptr;
    }
    // If the root is an Include and pParent is a container, Parse adds the copies itself and
    // returns null, so nothing is added twice here.
    return AddToParent(Parse(root, pParent, pManager, 0), pParent);
}

void CDialogBuilder::ApplyWindowElement(const CXmlElement& node, CPaintManagerUI* pManager) {
    // Attributes apply in document order, and unknown names are ignored. Negative sizes become 0;
    // for example, size "-5,300" sets an initial size of 0 by 300.
    for (const auto& [n, strValue] : node.GetAttributes()) {
        std::wstring v = W(strValue);
        if (n == "size") {
            SIZE sz = NonNegative(ParseSize(v.c_str()));
            pManager->SetInitSize(sz.cx, sz.cy);
        } else if (n == "caption")
            pManager->SetCaptionRect(ParseRect(v.c_str()));
        else if (n == "roundcorner") {
            SIZE sz = NonNegative(ParseSize(v.c_str()));
            pManager->SetRoundCorner(sz.cx, sz.cy);
        } else if (n == "mininfo") {
            SIZE sz = NonNegative(ParseSize(v.c_str()));
            pManager->SetMinInfo(sz.cx, sz.cy);
        } else if (n == "maxinfo") {
            SIZE sz = NonNegative(ParseSize(v.c_str()));
            pManager->SetMaxInfo(sz.cx, sz.cy);
        } else if (n == "sizebox")
            pManager->SetSizeBox(ParseRect(v.c_str()));
        else if (n == "defaultfontcolor")
            pManager->SetDefaultFontColor(ParseColor(v.c_str()));
        else if (n == "disabledfontcolor")
            pManager->SetDefaultDisabledColor(ParseColor(v.c_str()));
    }
    for (const CXmlElement& child : node.GetChildren()) {
        const std::string& strName = child.GetName();
        if (strName == "Font") {
            // A font without a non-negative id is not registered, but it can still become the
            // default. The size defaults to 12 and is clamped to 1..MAX_FONT_PX.
            int id = child.GetInt("id", -1);
            std::wstring strFace = W(Value(child, "name"));
            int nSize = std::clamp(child.GetInt("size", 12), 1, MAX_FONT_PX);
            bool bBold = child.GetBool("bold");
            bool bUnderline = child.GetBool("underline");
            bool bItalic = child.GetBool("italic");
            if (id >= 0) pManager->AddFont(id, strFace.c_str(), nSize, bBold, bUnderline, bItalic);
            if (child.GetBool("default"))
                pManager->SetDefaultFont(strFace.c_str(), nSize, bBold, bUnderline, bItalic);
        } else if (strName == "Default") {
            std::wstring strControl = W(Value(child, "name"));
            std::wstring strValue = W(Value(child, "value"));
            // A Default with an empty name is ignored, while an empty value is still passed on.
            if (!strControl.empty())
                pManager->AddDefaultAttributeList(strControl.c_str(), strValue.c_str());
        } else if (strName == "Image") {
            std::wstring strFile = W(Value(child, "name"));
            // The returned image is discarded, and only the side effect of the call is used.
            CPaintManagerUI::GetImage(strFile.c_str());
        }
    }
}

CControlUI* CDialogBuilder::Parse(const CXmlElement& node, CControlUI* pParent,
                                  CPaintManagerUI* pManager, int nDepth) {
    if (nDepth > kMaxDepth) {
        std::fprintf(stderr, "toolkit: layout nested deeper than %d levels; the rest is skipped\n",
                     kMaxDepth);
        return nullptr;
    }
    std::wstring strClass = W(node.GetName());
    if (strClass == L"Include") {
        std::wstring strSource = W(Value(node, "source"));
        // The count is clamped to 1..100, so count="500" builds at most 100 copies and count="0"
        // builds one.
        int nCount = std::clamp(node.GetInt("count", 1), 1, 100);
        CControlUI* pFirst = nullptr;
        auto* pContainer =
            pParent ? static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer")) : nullptr;
        // Checked once before the loop, because the nested Creates restore the depth after each
        // copy.
        if (t_nIncludeDepth >= kMaxIncludeDepth) {
            std::fprintf(stderr,
                         "toolkit: layouts include each other too deeply; <Include> skipped\n");
            return nullptr;
        }
        for (int i = 0; i < nCount; ++i) {
            // A fresh builder for each copy leaves this builder's m_sLastError untouched. The copy
            // is built without a parent and is attached here instead.
            CDialogBuilder builder;
            // The depth brackets the nested Create, so its own Includes see the deeper level, and
            // its Create does not reset t_nControls.
            ++t_nIncludeDepth;
            CControlUI* pControl =
                builder.Create(strSource.c_str(), nullptr, m_pCallback, pManager, nullptr);
            --t_nIncludeDepth;
            // The first copy that fails to build ends the loop, and later copies are not tried.
            if (!pControl) break;
            if (pContainer) pContainer->Add(pControl);
            if (!pFirst) pFirst = pControl;
            // With no container to hold them, only one copy is built, and it is returned for the
            // caller to attach.
            if (!pContainer) break;
        }
        // With a container, every copy is already added, so null is returned to keep Parse's
        // caller from adding the first copy twice.
        return pContainer ? nullptr : pFirst;
    }
    // Each refusal still increments the count, and the post-increment equals the limit only on the
    // first refusal. The message therefore prints once per outermost Create.
    if (t_nControls >= kMaxControls) {
        if (t_nControls++ == kMaxControls)
            std::fprintf(stderr,
                         "toolkit: layout makes more than %d controls; the rest is skipped\n",
                         kMaxControls);
        return nullptr;
    }
    // Built-in names are tried first, so the callback is never asked for a name the toolkit
    // already makes.
    CControlUI* pControl = CreateBuiltinControl(strClass.c_str());
    if (!pControl && m_pCallback) pControl = m_pCallback->CreateControl(strClass.c_str());
    if (!pControl) {
        std::fprintf(stderr, "toolkit: unknown layout element <%s>; skipped with its children\n",
                     node.GetName().c_str());
        return nullptr;
    }
    // Only controls that were actually made are counted. Include elements count through the
    // controls of their nested builders.
    ++t_nControls;
    // Defaults of the class first, then the element's own attributes.
    if (pManager) {
        // Attached without a parent and without initialising, so the defaults lookup and attribute
        // handling can reach the manager before the control joins the tree.
        pControl->SetManager(pManager, nullptr, false);
        if (LPCTSTR pDefault = pManager->GetDefaultAttributeList(strClass.c_str()))
            pControl->ApplyAttributeList(pDefault);
    }
    // Applied after the class defaults, so for the same attribute name the element's value is the
    // one set last.
    for (const auto& [strName, strValue] : node.GetAttributes())
        pControl->SetAttribute(W(strName).c_str(), W(strValue).c_str());
    auto* pContainer = static_cast<IContainerUI*>(pControl->GetInterface(L"IContainer"));
    for (const CXmlElement& child : node.GetChildren()) {
        // A control without the IContainer interface keeps none of its children, and each skipped
        // child prints its own line.
        if (!pContainer) {
            std::fprintf(stderr, "toolkit: <%s> cannot hold <%s>; skipped\n",
                         node.GetName().c_str(), child.GetName().c_str());
            continue;
        }
        // pChild is null for skipped elements and for an Include that already added its copies to
        // pControl.
        CControlUI* pChild = Parse(child, pControl, pManager, nDepth + 1);
        if (pChild) pContainer->Add(pChild);
    }
    return pControl;
}

}  // namespace DuiLib
