// The layout reader: damaged documents keep what precedes the damage,
// entities and encodings read alike on both targets, numbers in attributes
// saturate, files are found by UTF-8 paths of any characters, and documents
// nested very deeply neither overflow the stack when read nor when freed.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/xml/XmlDocument.h"

using namespace DuiLib;

namespace {

// The element names from the root down through each first child ("a/b/c").
std::string FirstPath(const CXmlElement* pElement) {
    std::string strPath;
    while (pElement) {
        if (!strPath.empty()) strPath += '/';
        strPath += pElement->GetName();
        pElement = pElement->GetChildren().empty() ? nullptr : &pElement->GetChildren()[0];
    }
    return strPath;
}

std::string Utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

TEST(XmlDocumentTest, DamagedOrEmptyTextKeepsWhatPrecedesTheDamage) {
    struct TCase {
        const char* pText;
        E_XmlStatus eStatus;
        const char* pPath;  // first-child path of what was kept, "" for no root
    };
    // The element in which the damage lies is kept too, without its children.
    const TCase cases[] = {
        {"<Window><VerticalLayout><Button name=\"a\"", E_XmlStatus::Damaged,
         "Window/VerticalLayout/Button"},
        {"<Window><VerticalLayout><Button name=\"a\"/></VerticalLayout>", E_XmlStatus::Damaged,
         "Window/VerticalLayout/Button"},
        {"<Window><Label/></Wobble>", E_XmlStatus::Damaged, "Window/Label"},
        {"<Window><Label text=\"unterminated/></Window>", E_XmlStatus::Damaged, "Window/Label"},
        {"<<<>>>", E_XmlStatus::Damaged, ""},
        {"", E_XmlStatus::Empty, ""},
        {"   \n", E_XmlStatus::Empty, ""},
        {"<!-- only a comment -->", E_XmlStatus::Empty, ""},
        {"<Window></Window>", E_XmlStatus::Ok, "Window"},
        {"<Button name=\"lone\"/>", E_XmlStatus::Ok, "Button"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pText);
        CXmlDocument doc;
        EXPECT_EQ(doc.LoadText(c.pText), c.eStatus);
        EXPECT_EQ(doc.GetStatus(), c.eStatus);
        EXPECT_EQ(FirstPath(doc.GetRoot()), c.pPath);
        EXPECT_EQ(doc.GetError().empty(), c.eStatus == E_XmlStatus::Ok);
    }
    // The offset names where the damage is.
    CXmlDocument doc;
    doc.LoadText("<a><b/></c>");
    EXPECT_EQ(doc.GetErrorOffset(), 9u);
    // A document read after a damaged one starts afresh.
    EXPECT_EQ(doc.LoadText("<ok/>"), E_XmlStatus::Ok);
    EXPECT_EQ(doc.GetErrorOffset(), 0u);
    EXPECT_EQ(FirstPath(doc.GetRoot()), "ok");
}

TEST(XmlDocumentTest, EntitiesAndEncodingsReadAlike) {
    const std::string strJapanese = Utf8(u8"\u3042\u3042");  // two hiragana a
    struct TCase {
        std::string strText;
        std::string strValue;  // of attribute v of the root
    };
    std::string strUtf16 = "\xFF\xFE";  // UTF-16LE with its byte-order mark
    for (char c : std::string("<a v=\"")) strUtf16 += std::string{c, '\0'};
    strUtf16 += std::string("\x42\x30\x42\x30", 4);  // the same two hiragana
    for (char c : std::string("\"/>")) strUtf16 += std::string{c, '\0'};
    const TCase cases[] = {
        {"<a v=\"&lt;&amp;&gt;&quot;&apos;\"/>", "<&>\"'"},
        {"<a v=\"&#x3042;&#12354;\"/>", strJapanese},
        // Names the document does not define stay as written.
        {"<a v=\"x&nbsp;y\"/>", "x&nbsp;y"},
        // A document type's own entities are never expanded (no entity bombs).
        {"<!DOCTYPE a [<!ENTITY e \"boom\">]><a v=\"&e;&e;\"/>", "&e;&e;"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a v=\"" + strJapanese + "\"/>", strJapanese},
        {"\xEF\xBB\xBF<a v=\"" + strJapanese + "\"/>", strJapanese},
        {strUtf16, strJapanese},
        // Line ends inside values are normalised, tabs and newlines become spaces.
        {"<a v=\"1\r\n2\t3\"/>", "1 2 3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.strText);
        CXmlDocument doc;
        ASSERT_EQ(doc.LoadText(c.strText), E_XmlStatus::Ok) << doc.GetError();
        ASSERT_NE(doc.GetRoot(), nullptr);
        EXPECT_EQ(doc.GetRoot()->GetName(), "a");
        const std::string* pValue = doc.GetRoot()->FindAttribute("v");
        ASSERT_NE(pValue, nullptr);
        EXPECT_EQ(*pValue, c.strValue);
    }
}

TEST(XmlDocumentTest, OnlyElementsAndAttributesInDocumentOrderAreKept) {
    CXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<?xml version=\"1.0\"?><!-- c --><Window z=\"1\" a=\"2\" m=\"3\">text"
                           "<b/><!-- x --><?pi?><![CDATA[<c/>]]><c k=\"v\"/></Window>"),
              E_XmlStatus::Ok);
    const CXmlElement* pRoot = doc.GetRoot();
    ASSERT_NE(pRoot, nullptr);
    ASSERT_EQ(pRoot->GetAttributes().size(), 3u);
    EXPECT_EQ(pRoot->GetAttributes()[0].first, "z");
    EXPECT_EQ(pRoot->GetAttributes()[2].first, "m");
    ASSERT_EQ(pRoot->GetChildren().size(), 2u);
    EXPECT_EQ(pRoot->GetChildren()[0].GetName(), "b");
    EXPECT_EQ(pRoot->GetChildren()[1].GetName(), "c");
    EXPECT_EQ(*pRoot->GetChildren()[1].FindAttribute("k"), "v");
    EXPECT_EQ(pRoot->FindAttribute("missing"), nullptr);
}

TEST(XmlDocumentTest, NumbersAndFlagsInAttributes) {
    CXmlDocument doc;
    ASSERT_EQ(doc.LoadText("<a dec=\"12\" neg=\" -7\" plus=\"+5\" hex=\"0x1F\" frac=\"3.9\" "
                           "huge=\"99999999999999999999\" tiny=\"-99999999999999999999\" "
                           "min=\"-2147483648\" word=\"abc\" empty=\"\" t=\"true\" T=\"True\" "
                           "y=\"yes\" one=\"1\" f=\"false\" zero=\"0\"/>"),
              E_XmlStatus::Ok);
    const CXmlElement& a = *doc.GetRoot();
    struct TInt {
        const char* pName;
        int nExpected;
    };
    const TInt ints[] = {{"dec", 12}, {"neg", -7},       {"plus", 5},       {"hex", 31},
                         {"frac", 3}, {"huge", INT_MAX}, {"tiny", INT_MIN}, {"min", INT_MIN},
                         {"word", 0}, {"empty", 0},      {"missing", -1}};
    for (const TInt& c : ints) EXPECT_EQ(a.GetInt(c.pName, -1), c.nExpected) << c.pName;
    for (const char* pName : {"t", "T", "y", "one"}) EXPECT_TRUE(a.GetBool(pName)) << pName;
    for (const char* pName : {"f", "zero", "empty", "word", "missing"})
        EXPECT_FALSE(a.GetBool(pName)) << pName;
}

TEST(XmlDocumentTest, FilesAreFoundByUtf8PathsOfAnyCharacters) {
    // A folder and a file named in Japanese: a path taken in an 8-bit code
    // page would not reach them on Windows.
    auto dir = std::filesystem::temp_directory_path() /
               std::filesystem::path(u8"rw_xml_\u30ec\u30a4\u30a2\u30a6\u30c8_");
    dir += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    const auto file = dir / std::filesystem::path(u8"\u753b\u9762.xml");
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF<Window><Button name=\"ok\"/></Window>";
    std::ofstream(dir / "empty.xml", std::ios::binary).flush();
    auto utf8 = [](const std::filesystem::path& p) {
        std::u8string s = p.u8string();
        return std::string(s.begin(), s.end());
    };
    struct TCase {
        std::filesystem::path path;
        E_XmlStatus eStatus;
        const char* pPath;
    };
    const TCase cases[] = {
        {file, E_XmlStatus::Ok, "Window/Button"},
        {dir / "no_such.xml", E_XmlStatus::FileNotFound, ""},
        {dir / "empty.xml", E_XmlStatus::Empty, ""},
        {dir, E_XmlStatus::IoError, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        CXmlDocument doc;
        EXPECT_EQ(doc.LoadFile(utf8(c.path)), c.eStatus) << doc.GetError();
        EXPECT_EQ(FirstPath(doc.GetRoot()), c.pPath);
    }
    std::filesystem::remove_all(dir);
}

TEST(XmlDocumentTest, DeeplyNestedDocumentsAreReadAndFreedWithoutRecursion) {
    // Far deeper than any stack holds frames for (one frame per level would
    // overflow Windows' 1 MiB main-thread stack long before).
    constexpr int kDepth = 200000;
    std::string strText;
    for (int i = 0; i < kDepth; ++i) strText += "<a>";
    for (int i = 0; i < kDepth; ++i) strText += "</a>";
    {
        CXmlDocument doc;
        ASSERT_EQ(doc.LoadText(strText), E_XmlStatus::Ok);
        int nDepth = 0;
        for (const CXmlElement* p = doc.GetRoot(); p;
             p = p->GetChildren().empty() ? nullptr : &p->GetChildren()[0])
            ++nDepth;
        EXPECT_EQ(nDepth, kDepth);
        // Reading another document over it frees the deep one too.
        EXPECT_EQ(doc.LoadText(strText.substr(0, strText.size() / 2)), E_XmlStatus::Damaged);
        EXPECT_EQ(doc.LoadText("<b/>"), E_XmlStatus::Ok);
    }
}

}  // namespace
