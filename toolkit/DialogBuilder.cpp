#include "toolkit/DialogBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <pugixml.hpp>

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

namespace DuiLib {

namespace {

constexpr int kMaxDepth = 64;
constexpr int kMaxIncludeDepth = 8;
// Controls one layout may make, its includes counted: repeated includes of
// includes would otherwise multiply into more than memory holds.
constexpr int kMaxControls = 10000;
thread_local int t_nIncludeDepth = 0;  // layouts being built by Include, to stop cycles
thread_local int t_nControls = 0;      // controls made by the outermost Create so far

// Window sizes are never negative.
SIZE NonNegative(SIZE sz) { return SIZE{std::max(0, sz.cx), std::max(0, sz.cy)}; }

std::wstring W(const char* psz) { return Utf8ToWide(psz ? psz : ""); }

// A parent given to Create receives the built tree as its last child.
CControlUI* AddToParent(CControlUI* pControl, CControlUI* pParent) {
    if (!pControl || !pParent) return pControl;
    if (auto* pContainer = static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer")))
        pContainer->Add(pControl);
    return pControl;
}

}  // namespace

CDialogBuilder::CDialogBuilder() = default;
CDialogBuilder::~CDialogBuilder() = default;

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
    m_pCallback = pCallback;
    m_sLastError.Empty();
    if (t_nIncludeDepth == 0) t_nControls = 0;
    if (!xml.m_lpstr || !*xml.m_lpstr) {
        m_sLastError = L"no layout named";
        return nullptr;
    }
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    std::wstring strSource = xml.m_lpstr;
    if (strSource[0] == L'<') {
        std::string strText = WideToUtf8(strSource);
        result = doc.load_buffer(strText.data(), strText.size());
    } else {
        std::string strPath = CPaintManagerUI::ResolveResourcePath(xml.m_lpstr);
        if (strPath.empty()) {
            m_sLastError = L"layout path does not map";
            std::fprintf(stderr, "toolkit: layout %s: path does not map\n",
                         WideToUtf8(strSource).c_str());
            return nullptr;
        }
        result = doc.load_file(strPath.c_str());
    }
    if (!result) {
        // A damaged layout still gives what precedes the damage, as far as it parsed.
        m_sLastError = W(result.description());
        std::fprintf(stderr, "toolkit: layout %s: %s at offset %lld\n",
                     WideToUtf8(strSource).c_str(), result.description(),
                     static_cast<long long>(result.offset));
        if (result.status == pugi::status_file_not_found ||
            result.status == pugi::status_io_error || !doc.first_child())
            return nullptr;
    }
    pugi::xml_node root = doc.document_element();
    if (!root) return nullptr;
    if (std::string(root.name()) == "Window") {
        if (pManager) ApplyWindowElement(root, pManager);
        for (pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            std::string strName = child.name();
            if (strName == "Font" || strName == "Default" || strName == "Image") continue;
            CControlUI* pControl = Parse(child, pParent, pManager, 0);
            if (pControl) return AddToParent(pControl, pParent);
        }
        if (m_sLastError.IsEmpty()) m_sLastError = L"the layout has no control";
        return nullptr;
    }
    return AddToParent(Parse(root, pParent, pManager, 0), pParent);
}

void CDialogBuilder::ApplyWindowElement(const pugi::xml_node& node, CPaintManagerUI* pManager) {
    for (pugi::xml_attribute attr : node.attributes()) {
        std::string n = attr.name();
        std::wstring v = W(attr.value());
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
    for (pugi::xml_node child : node.children()) {
        std::string strName = child.name();
        if (strName == "Font") {
            int id = child.attribute("id").as_int(-1);
            std::wstring strFace = W(child.attribute("name").value());
            int nSize = std::clamp(child.attribute("size").as_int(12), 1, MAX_FONT_PX);
            bool bBold = child.attribute("bold").as_bool();
            bool bUnderline = child.attribute("underline").as_bool();
            bool bItalic = child.attribute("italic").as_bool();
            if (id >= 0) pManager->AddFont(id, strFace.c_str(), nSize, bBold, bUnderline, bItalic);
            if (child.attribute("default").as_bool())
                pManager->SetDefaultFont(strFace.c_str(), nSize, bBold, bUnderline, bItalic);
        } else if (strName == "Default") {
            std::wstring strControl = W(child.attribute("name").value());
            std::wstring strValue = W(child.attribute("value").value());
            if (!strControl.empty())
                pManager->AddDefaultAttributeList(strControl.c_str(), strValue.c_str());
        } else if (strName == "Image") {
            std::wstring strFile = W(child.attribute("name").value());
            CPaintManagerUI::GetImage(strFile.c_str());
        }
    }
}

CControlUI* CDialogBuilder::Parse(const pugi::xml_node& node, CControlUI* pParent,
                                  CPaintManagerUI* pManager, int nDepth) {
    if (node.type() != pugi::node_element) return nullptr;
    if (nDepth > kMaxDepth) {
        std::fprintf(stderr, "toolkit: layout nested deeper than %d levels; the rest is skipped\n",
                     kMaxDepth);
        return nullptr;
    }
    std::wstring strClass = W(node.name());
    if (strClass == L"Include") {
        std::wstring strSource = W(node.attribute("source").value());
        int nCount = std::clamp(node.attribute("count").as_int(1), 1, 100);
        CControlUI* pFirst = nullptr;
        auto* pContainer =
            pParent ? static_cast<IContainerUI*>(pParent->GetInterface(L"IContainer")) : nullptr;
        if (t_nIncludeDepth >= kMaxIncludeDepth) {
            std::fprintf(stderr,
                         "toolkit: layouts include each other too deeply; <Include> skipped\n");
            return nullptr;
        }
        for (int i = 0; i < nCount; ++i) {
            CDialogBuilder builder;
            ++t_nIncludeDepth;
            CControlUI* pControl =
                builder.Create(strSource.c_str(), nullptr, m_pCallback, pManager, nullptr);
            --t_nIncludeDepth;
            if (!pControl) break;
            if (pContainer) pContainer->Add(pControl);
            if (!pFirst) pFirst = pControl;
            if (!pContainer) break;
        }
        return pContainer ? nullptr : pFirst;
    }
    if (t_nControls >= kMaxControls) {
        if (t_nControls++ == kMaxControls)
            std::fprintf(stderr,
                         "toolkit: layout makes more than %d controls; the rest is skipped\n",
                         kMaxControls);
        return nullptr;
    }
    CControlUI* pControl = CreateBuiltinControl(strClass.c_str());
    if (!pControl && m_pCallback) pControl = m_pCallback->CreateControl(strClass.c_str());
    if (!pControl) {
        std::fprintf(stderr, "toolkit: unknown layout element <%s>; skipped with its children\n",
                     node.name());
        return nullptr;
    }
    ++t_nControls;
    // Defaults of the class first, then the element's own attributes.
    if (pManager) {
        pControl->SetManager(pManager, nullptr, false);
        if (LPCTSTR pDefault = pManager->GetDefaultAttributeList(strClass.c_str()))
            pControl->ApplyAttributeList(pDefault);
    }
    for (pugi::xml_attribute attr : node.attributes())
        pControl->SetAttribute(W(attr.name()).c_str(), W(attr.value()).c_str());
    auto* pContainer = static_cast<IContainerUI*>(pControl->GetInterface(L"IContainer"));
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element) continue;
        if (!pContainer) {
            std::fprintf(stderr, "toolkit: <%s> cannot hold <%s>; skipped\n", node.name(),
                         child.name());
            continue;
        }
        CControlUI* pChild = Parse(child, pControl, pManager, nDepth + 1);
        if (pChild) pContainer->Add(pChild);
    }
    return pControl;
}

}  // namespace DuiLib
