#include "toolkit/xml/XmlDocument.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <pugixml.hpp>
#include <system_error>

namespace DuiLib {

// Takes a subtree apart level by level, so that no destructor below it has
// children left to free and none recurses deeper than one level.
void CXmlElement::FreeSubtree(std::vector<CXmlElement>&& vecChildren) {
    std::vector<CXmlElement> pending = std::move(vecChildren);
    while (!pending.empty()) {
        CXmlElement element = std::move(pending.back());
        pending.pop_back();
        for (CXmlElement& child : element.m_vecChildren) pending.push_back(std::move(child));
        element.m_vecChildren.clear();
    }
}

CXmlElement::~CXmlElement() { FreeSubtree(std::move(m_vecChildren)); }

CXmlElement& CXmlElement::operator=(CXmlElement&& other) noexcept {
    if (this == &other) return *this;
    FreeSubtree(std::move(m_vecChildren));
    m_strName = std::move(other.m_strName);
    m_vecAttributes = std::move(other.m_vecAttributes);
    m_vecChildren = std::move(other.m_vecChildren);
    return *this;
}

const std::string* CXmlElement::FindAttribute(std::string_view strName) const {
    for (const auto& attr : m_vecAttributes)
        if (attr.first == strName) return &attr.second;
    return nullptr;
}

int CXmlElement::GetInt(std::string_view strName, int nDefault) const {
    const std::string* pValue = FindAttribute(strName);
    if (!pValue) return nDefault;
    const std::string& s = *pValue;
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    bool bNegative = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) bNegative = s[i++] == '-';
    int nBase = 10;
    if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        nBase = 16;
        i += 2;
    }
    // Accumulated as a magnitude that stops growing past int's range.
    const long long nLimit = bNegative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long nValue = 0;
    for (; i < s.size(); ++i) {
        int nDigit;
        char c = s[i];
        if (c >= '0' && c <= '9')
            nDigit = c - '0';
        else if (nBase == 16 && c >= 'a' && c <= 'f')
            nDigit = c - 'a' + 10;
        else if (nBase == 16 && c >= 'A' && c <= 'F')
            nDigit = c - 'A' + 10;
        else
            break;
        nValue = nValue * nBase + nDigit;
        if (nValue > nLimit) nValue = nLimit;
    }
    return static_cast<int>(bNegative ? -nValue : nValue);
}

bool CXmlElement::GetBool(std::string_view strName) const {
    const std::string* pValue = FindAttribute(strName);
    if (!pValue || pValue->empty()) return false;
    char c = (*pValue)[0];
    return c == '1' || c == 't' || c == 'T' || c == 'y' || c == 'Y';
}

E_XmlStatus CXmlDocument::Fail(E_XmlStatus eStatus, std::string strError) {
    m_eStatus = eStatus;
    m_strError = std::move(strError);
    return eStatus;
}

E_XmlStatus CXmlDocument::LoadText(std::string_view strText) {
    m_root = CXmlElement();
    m_bHasRoot = false;
    m_nErrorOffset = 0;
    m_strError.clear();
    m_eStatus = E_XmlStatus::Ok;

    pugi::xml_document doc;
    pugi::xml_parse_result result =
        doc.load_buffer(strText.data(), strText.size(), pugi::parse_default, pugi::encoding_auto);
    pugi::xml_node source = doc.document_element();
    if (source) {
        m_bHasRoot = true;
        // Depth-first copy without recursion, so that a document nested a
        // million levels deep costs memory, not the stack: an explicit stack
        // of (source, target) pairs.
        // A parent's vector of children is filled completely before any child
        // is descended into, so the targets' addresses stay valid.
        std::vector<std::pair<pugi::xml_node, CXmlElement*>> stack{{source, &m_root}};
        while (!stack.empty()) {
            auto [node, pTarget] = stack.back();
            stack.pop_back();
            pTarget->m_strName = node.name();
            for (pugi::xml_attribute attr : node.attributes())
                pTarget->m_vecAttributes.emplace_back(attr.name(), attr.value());
            size_t nChildren = 0;
            for (pugi::xml_node child : node.children())
                if (child.type() == pugi::node_element) ++nChildren;
            pTarget->m_vecChildren.resize(nChildren);
            size_t n = 0;
            for (pugi::xml_node child : node.children())
                if (child.type() == pugi::node_element)
                    stack.emplace_back(child, &pTarget->m_vecChildren[n++]);
        }
    }
    if (result.status == pugi::status_no_document_element)
        return Fail(E_XmlStatus::Empty, "the document has no element");
    if (!result) {
        m_nErrorOffset = static_cast<size_t>(result.offset);
        return Fail(E_XmlStatus::Damaged, result.description());
    }
    if (!m_bHasRoot) return Fail(E_XmlStatus::Empty, "the document has no element");
    return m_eStatus;
}

E_XmlStatus CXmlDocument::LoadFile(const std::string& strUtf8Path) {
    m_root = CXmlElement();
    m_bHasRoot = false;
    m_nErrorOffset = 0;
    // The path goes through char8_t so that it is read as UTF-8 on Windows
    // too, where a plain char path would be taken in the ANSI code page.
    std::filesystem::path path(std::u8string(strUtf8Path.begin(), strUtf8Path.end()));
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return Fail(E_XmlStatus::FileNotFound, "file not found");
    if (std::filesystem::is_directory(path, ec))
        return Fail(E_XmlStatus::IoError, "the path is a folder");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(E_XmlStatus::IoError, "the file could not be opened");
    std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Fail(E_XmlStatus::IoError, "the file could not be read");
    return LoadText(strText);
}

}  // namespace DuiLib
