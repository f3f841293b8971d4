// CXmlDocument: the layout files' XML, read into a small tree of elements
// (names, attributes in document order, child elements; text, comments and
// processing instructions are dropped). One parser serves both targets, so a
// layout reads the same everywhere: UTF-8 with or without a byte-order mark,
// UTF-16 with one, the predefined entities and character references decoded
// (other entity names stay as written), and a damaged document keeps every
// element that precedes the damage, reporting where the damage is.
// Names and values are UTF-8. An object is used by one thread at a time;
// separate objects are independent. Nothing here throws.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DuiLib {

class CXmlElement {
public:
    CXmlElement() = default;
    // Frees its subtree without recursion (documents may nest deeply).
    ~CXmlElement();
    CXmlElement(CXmlElement&&) noexcept = default;
    CXmlElement& operator=(CXmlElement&& other) noexcept;
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;

    const std::string& GetName() const { return m_strName; }
    // Attributes in the order the document gives them.
    const std::vector<std::pair<std::string, std::string>>& GetAttributes() const {
        return m_vecAttributes;
    }
    const std::vector<CXmlElement>& GetChildren() const { return m_vecChildren; }

    // The value of the first attribute of that name, or null when there is none.
    const std::string* FindAttribute(std::string_view strName) const;
    // The value as a decimal (or 0x hexadecimal) integer with an optional sign
    // and leading blanks; values beyond int's range saturate. nDefault when the
    // attribute is missing; 0 when it holds no number.
    int GetInt(std::string_view strName, int nDefault = 0) const;
    // True when the value starts with 1, t, T, y or Y; false when it is missing.
    bool GetBool(std::string_view strName) const;

private:
    friend class CXmlDocument;
    static void FreeSubtree(std::vector<CXmlElement>&& vecChildren);

    std::string m_strName;
    std::vector<std::pair<std::string, std::string>> m_vecAttributes;
    std::vector<CXmlElement> m_vecChildren;
};

enum class E_XmlStatus {
    Ok,
    FileNotFound,  // no file at the path
    IoError,       // the file exists but could not be read
    Damaged,       // the text is not well-formed XML; what precedes the damage is kept
    Empty,         // no element at all
};

class CXmlDocument {
public:
    // Reads XML text in any encoding the parser recognises (see above).
    E_XmlStatus LoadText(std::string_view strText);
    // Reads the file at a host path given in UTF-8 (any characters, on either target).
    E_XmlStatus LoadFile(const std::string& strUtf8Path);

    // The first top-level element, or null when the document has none.
    const CXmlElement* GetRoot() const { return m_bHasRoot ? &m_root : nullptr; }
    E_XmlStatus GetStatus() const { return m_eStatus; }
    // What went wrong, in English (empty when the status is Ok).
    const std::string& GetError() const { return m_strError; }
    // The byte offset of the damage in the text (0 unless Damaged).
    std::size_t GetErrorOffset() const { return m_nErrorOffset; }

private:
    E_XmlStatus Fail(E_XmlStatus eStatus, std::string strError);

    CXmlElement m_root;
    bool m_bHasRoot = false;
    E_XmlStatus m_eStatus = E_XmlStatus::Empty;
    std::string m_strError = "no document loaded";
    std::size_t m_nErrorOffset = 0;
};

}  // namespace DuiLib
