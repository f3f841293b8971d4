// The layout builder: the Window element, fonts, defaults, the callback, and bad
// layouts that build what can be built and never crash or hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TestWindow.h"
#include "toolkit/Button.h"
#ifndef _WIN32
#include "toolkit/CanvasCairo.h"
#endif
#include "toolkit/Container.h"
#include "toolkit/Gdi.h"
#include "toolkit/Label.h"
#include "toolkit/Progress.h"

using namespace DuiLib;

namespace {

// The size in pixels a font was made with, as its back end keeps it (Pango's
// description on Linux, the font's own record on Windows); 0 when it cannot be read.
double FontPixelSize(HFONT hFont) {
#ifdef _WIN32
    // Reads the font's LOGFONTW record; GetObjectW returns the number of bytes it wrote, so a
    // short answer means the handle is not a font and the result is 0. lfHeight is negative for a
    // character height and positive for a cell height, so its absolute value gives the pixels
    // either way.
    LOGFONTW lf = {};
    if (::GetObjectW(hFont, sizeof(lf), &lf) != sizeof(lf)) return 0;
    return std::abs(lf.lfHeight);
#else
    // Pango keeps the size in Pango units, PANGO_SCALE of them to one unit of size, so dividing
    // returns the size the font was made with as a double.
    return pango_font_description_get_size(GetFontDescription(hFont)) /
           static_cast<double>(PANGO_SCALE);
#endif
}

class BuilderTest : public ::testing::Test {
protected:
    // Runs once before any test of the suite, so every test builds and paints on the same display
    // setup.
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
};

class CCustomControl : public CControlUI {
public:
    // A class name no built-in control reports, so the test can tell that the control was made by
    // the callback and not by the builder.
    LPCTSTR GetClass() const override { return L"CustomUI"; }
};

class CCallback : public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCTSTR pstrClass) override {
        // Keeps every class name the builder asks about, in order; a test compares this list to
        // see which elements the builder could not make itself.
        m_vecAsked.push_back(pstrClass);
        // Only "Custom" gets a control; any other name gets null, so the builder skips that
        // element.
        return std::wstring(pstrClass) == L"Custom" ? new CCustomControl : nullptr;
    }
    std::vector<std::wstring> m_vecAsked;
};

// The Window attributes should reach the manager: width 650, caption bottom 40 and corner 8. Font
// 7 should be underlined. The Button default should give text colour #FF112233 and height 30 to
// any button without its own values.
TEST_F(BuilderTest, WindowElementFontsAndDefaultsReachThePaintManager) {
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(
        L"<Window size=\"650,520\" caption=\"0,0,0,40\" roundcorner=\"8,8\">"
        L"<Font id=\"6\" name=\"DejaVu Sans\" size=\"12\"/><Font id=\"7\" name=\"DejaVu Sans\" "
        L"size=\"12\" "
        L"underline=\"true\" bold=\"true\"/>"
        L"<Default name=\"Button\" value=\"textcolor=&quot;#FF112233&quot; "
        L"height=&quot;30&quot;\"/>"
        L"<VerticalLayout><Button name=\"b\" text=\"x\"/><Button name=\"c\" "
        L"height=\"44\"/></VerticalLayout>"
        L"</Window>",
        nullptr, nullptr, &pm);
    ASSERT_NE(pRoot, nullptr);
    pm.AttachDialog(pRoot);
    EXPECT_EQ(pm.GetInitSize().cx, 650);
    EXPECT_EQ(pm.GetCaptionRect().bottom, 40);
    EXPECT_EQ(pm.GetRoundCorner().cx, 8);
    ASSERT_NE(pm.GetFontInfo(7), nullptr);
    EXPECT_TRUE(pm.GetFontInfo(7)->bUnderline);
    // A missing font id gives the default font, never null.
    EXPECT_NE(pm.GetFont(99), nullptr);
    EXPECT_EQ(pm.GetFont(99), pm.GetDefaultFontInfo()->hFont);
    auto* pB = static_cast<CButtonUI*>(pm.FindControl(L"b"));
    ASSERT_NE(pB, nullptr);
    EXPECT_EQ(pB->GetTextColor(), 0xFF112233u);
    EXPECT_EQ(pB->GetFixedHeight(), 30);
    // An attribute on the control itself overrides the default: button c keeps 44, not the
    // default's 30.
    EXPECT_EQ(pm.FindControl(L"c")->GetFixedHeight(), 44);
    // Measuring with a selected font, as window code does.
    HDC hDC = pm.GetPaintDC();
    // SelectObject returns the font that was selected before; it goes back at the end, so the
    // paint DC is left with the font it had.
    HGDIOBJ hOld = SelectObject(hDC, pm.GetFont(6));
    SIZE sz;
    // The count 7 is the length of "Install"; the call fails if the selected font cannot measure
    // the text.
    ASSERT_TRUE(GetTextExtentPoint32W(hDC, L"Install", 7, &sz));
    EXPECT_GT(sz.cx, 20);
    EXPECT_GT(sz.cy, 8);
    SelectObject(hDC, hOld);
}

// Broken parts of a layout should be skipped while the rest is built. Wobble is an unknown
// element, so it is dropped together with its child "inside". Unknown attributes, font 77 that
// does not exist and a missing image still leave the control built. The Label should lose its
// child Button "n", because a label takes no children.
TEST_F(BuilderTest, UnknownElementsAndAttributesAreSkippedAndTheRestIsBuilt) {
    CPaintManagerUI pm;
    CCallback callback;
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(
        L"<Window><VerticalLayout bogus=\"1\"><Wobble name=\"w\"><Button name=\"inside\"/></Wobble>"
        L"<Custom name=\"custom\"/><Label name=\"lbl\" text=\"ok\" colour=\"red\" font=\"77\"/>"
        L"<Button name=\"img\" normalimage=\"no_such.png\"/><Label name=\"child\"><Button "
        L"name=\"n\"/></Label>"
        L"</VerticalLayout></Window>",
        nullptr, &callback, &pm);
    ASSERT_NE(pRoot, nullptr);
    pm.AttachDialog(pRoot);
    EXPECT_EQ(pm.FindControl(L"w"), nullptr);
    EXPECT_EQ(pm.FindControl(L"inside"), nullptr);
    ASSERT_NE(pm.FindControl(L"custom"), nullptr);
    EXPECT_STREQ(pm.FindControl(L"custom")->GetClass(), L"CustomUI");
    EXPECT_NE(pm.FindControl(L"lbl"), nullptr);
    EXPECT_NE(pm.FindControl(L"img"), nullptr);
    EXPECT_NE(pm.FindControl(L"child"), nullptr);
    EXPECT_EQ(pm.FindControl(L"n"), nullptr);
    // Known classes such as Button, Label and VerticalLayout never reach the callback; only the
    // two unknown names do, in the order they appear in the layout.
    EXPECT_EQ(callback.m_vecAsked, (std::vector<std::wstring>{L"Wobble", L"Custom"}));
}

TEST_F(BuilderTest, MalformedOrMissingLayoutsGiveNothingOrWhatPrecedesTheDamage) {
    struct TCase {
        const wchar_t* pXml;
        bool bBuilds;
    };
    // A truncated layout still builds what comes before the damage. A Window with no control
    // inside gives null, and so does a Window holding only a Font. A lone control without a Window
    // builds. A name that is neither XML nor an existing file gives null.
    const TCase cases[] = {
        {L"<Window><VerticalLayout><Button name=\"a\"", true},
        {L"<Window><VerticalLayout><Button name=\"a\"/></VerticalLayout>", true},
        {L"<Window></Window>", false},
        {L"<Window><Font id=\"1\"/></Window>", false},
        {L"<<<>>>", false},
        {L"no_such_layout.xml", false},
        {L"<Button name=\"lone\"/>", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.pXml);
        CPaintManagerUI pm;
        CDialogBuilder builder;
        CControlUI* pRoot = builder.Create(c.pXml, nullptr, nullptr, &pm);
        EXPECT_EQ(pRoot != nullptr, c.bBuilds);
        if (pRoot)
            pm.AttachDialog(pRoot);
        else
            EXPECT_FALSE(builder.GetLastError().IsEmpty());
    }
}

TEST_F(BuilderTest, IncludesThatIncludeEachOtherAndDeepNestingEnd) {
    // The folder name includes the process id, so programs running side by side do not write each
    // other's layout files.
    auto dir =
        std::filesystem::temp_directory_path() / ("rw_builder_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "a.xml")
        << "<VerticalLayout name=\"a\"><Include source=\"b.xml\"/></VerticalLayout>";
    std::ofstream(dir / "b.xml")
        << "<VerticalLayout name=\"b\"><Include source=\"a.xml\"/></VerticalLayout>";
    // A static setting, with a trailing separator; later builds that are given a bare file name,
    // such as a.xml, look in this folder.
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    CPaintManagerUI pm;
    CDialogBuilder builder;
    // a.xml includes b.xml, which includes a.xml again; the build must still end and return a tree
    // that contains b.
    CControlUI* pRoot = builder.Create(L"a.xml", nullptr, nullptr, &pm);
    ASSERT_NE(pRoot, nullptr);
    pm.AttachDialog(pRoot);
    EXPECT_NE(pm.FindControl(L"b"), nullptr);
    std::wstring strDeep = L"<Window>";
    // 500 nested layouts, opened and then closed; building them must succeed.
    for (int i = 0; i < 500; ++i) strDeep += L"<VerticalLayout>";
    for (int i = 0; i < 500; ++i) strDeep += L"</VerticalLayout>";
    strDeep += L"</Window>";
    CPaintManagerUI pm2;
    CControlUI* pDeep = builder.Create(strDeep.c_str(), nullptr, nullptr, &pm2);
    ASSERT_NE(pDeep, nullptr);
    pm2.AttachDialog(pDeep);
    std::filesystem::remove_all(dir);
}

// Numbers of any size in a layout end within sane ranges: fonts, window
// sizes, control sizes, positions, paddings and progress values; the window
// lays out and paints.
TEST_F(BuilderTest, LayoutNumbersAreClampedToSaneRanges) {
    // 20 digits: larger than the greatest 64-bit value (about 1.8e19), so this number overflows
    // any integer it is parsed into.
    const std::wstring strHuge = L"99999999999999999999";
    const std::wstring strLayout =
        L"<Window size=\"" + strHuge + L",-" + strHuge + L"\" caption=\"0,0,0," + strHuge +
        L"\" roundcorner=\"-5,-5\" mininfo=\"-1,-1\" maxinfo=\"" + strHuge + L"," + strHuge +
        L"\">"
        L"<Font id=\"0\" name=\"DejaVu Sans\" size=\"5555555\" default=\"true\"/>"
        L"<Font id=\"1\" name=\"DejaVu Sans\" size=\"-2147483648\"/>"
        L"<Font id=\"2\" name=\"DejaVu Sans\" size=\"" +
        strHuge +
        L"\"/>"
        L"<VerticalLayout name=\"root\" inset=\"" +
        strHuge + L",-" + strHuge + L",1,1\" childpadding=\"" + strHuge +
        L"\">"
        L"<Label name=\"big\" text=\"x\" font=\"0\" width=\"" +
        strHuge + L"\" height=\"-" + strHuge + L"\" minwidth=\"" + strHuge + L"\" maxheight=\"" +
        strHuge + L"\" bordersize=\"" + strHuge + L"\" borderround=\"" + strHuge + L"," + strHuge +
        L"\" padding=\"-" + strHuge +
        L",0,0,0\"/>"
        L"<Button name=\"float\" float=\"true\" pos=\"-" +
        strHuge + L",0," + strHuge +
        L",2147483647\"/>"
        L"<Progress name=\"bar\" min=\"-2147483648\" max=\"2147483647\" value=\"2147483647\"/>"
        L"<Edit name=\"edit\" maxchar=\"" +
        strHuge +
        L"\"/>"
        L"</VerticalLayout></Window>";
    rwtest::CTestWindow wnd(strLayout);
    ASSERT_NE(wnd.CreateAt(0, 0, 300, 200), nullptr);
    CPaintManagerUI& pm = wnd.m_pm;
    // Fonts 0, 1 and 2 ask for 5555555, the smallest int and the 20-digit number; each must end
    // between 1 and MAX_FONT_PX pixels.
    for (int id : {0, 1, 2}) {
        const double dSize = FontPixelSize(pm.GetFont(id));
        EXPECT_GE(dSize, 1) << id;
        EXPECT_LE(dSize, MAX_FONT_PX) << id;
    }
    // The font maker itself takes any size without overflowing its scaling.
    for (int nPx : {5555555, 2147483647, -2147483647 - 1, 0}) {
        HFONT hFont = CreateUIFont(L"DejaVu Sans", nPx, false, false, false);
        const double dSize = FontPixelSize(hFont);
        EXPECT_GE(dSize, 1) << nPx;
        EXPECT_LE(dSize, MAX_FONT_PX) << nPx;
        DeleteObject(hFont);
    }
    const auto inRange = [](long v, long nLow, long nHigh) { return v >= nLow && v <= nHigh; };
    EXPECT_TRUE(inRange(pm.GetInitSize().cx, 0, LAYOUT_NUMBER_LIMIT));
    EXPECT_TRUE(inRange(pm.GetInitSize().cy, 0, LAYOUT_NUMBER_LIMIT));
    // The 20-digit width is clamped down to the limit itself, not wrapped to some other value.
    EXPECT_EQ(pm.GetInitSize().cx, LAYOUT_NUMBER_LIMIT);
    // A negative corner of -5 becomes 0.
    EXPECT_EQ(pm.GetRoundCorner().cx, 0);
    CControlUI* pBig = wnd.Find(L"big");
    ASSERT_NE(pBig, nullptr);
    EXPECT_EQ(pBig->GetFixedWidth(), LAYOUT_NUMBER_LIMIT);
    // A negative height of -99999999999999999999 ends at 0.
    EXPECT_EQ(pBig->GetFixedHeight(), 0);
    EXPECT_TRUE(inRange(pBig->GetBorderSize(), 0, LAYOUT_NUMBER_LIMIT));
    EXPECT_TRUE(inRange(pBig->GetPadding().left, -LAYOUT_NUMBER_LIMIT, LAYOUT_NUMBER_LIMIT));
    auto* pBar = static_cast<CProgressUI*>(wnd.Find(L"bar")->GetInterface(L"Progress"));
    ASSERT_NE(pBar, nullptr);
    // The progress bar is given min INT_MIN and max INT_MAX, whose span would be 4294967295. The
    // span after building must be at most 2147483647, so at least one end must have been narrowed.
    EXPECT_LE(static_cast<long>(pBar->GetMaxValue()) - pBar->GetMinValue(), 2147483647L);
    // After the clamping, layout must place every named control with each edge within eight times
    // the limit.
    pm.UpdateLayout();
    for (const wchar_t* pName : {L"root", L"big", L"float", L"bar", L"edit"}) {
        const RECT& rc = wnd.Find(pName)->GetPos();
        for (long v : {rc.left, rc.top, rc.right, rc.bottom})
            EXPECT_TRUE(inRange(v, -8L * LAYOUT_NUMBER_LIMIT, 8L * LAYOUT_NUMBER_LIMIT)) << pName;
    }
    // The window is as wide as the layout allows and has no height: its picture is
    // still there, at least one pixel on each side.
    UITest::CCapture shot = UITest::CaptureWindow(wnd.GetHWND());
    // Even with a clamped width and no height, the captured picture must be at least 1 x 1.
    EXPECT_GT(shot.nWidth, 0);
    EXPECT_GT(shot.nHeight, 0);
    ::DestroyWindow(wnd.GetHWND());
}

// Includes of includes multiply: the build stops at a bounded number of
// controls instead of filling memory.
TEST_F(BuilderTest, IncludesThatMultiplyStopAtABoundedCount) {
    auto dir =
        std::filesystem::temp_directory_path() / ("rw_builder_count_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 6; ++i) {
        std::ofstream(dir / ("l" + std::to_string(i) + ".xml"))
            << "<VerticalLayout><Label/><Include source=\"l" << (i + 1) << ".xml\" count=\"100\"/>"
            << "</VerticalLayout>";
    }
    std::ofstream(dir / "l6.xml") << "<Label/>";
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* pRoot = builder.Create(L"l0.xml", nullptr, nullptr, &pm);
    ASSERT_NE(pRoot, nullptr);
    size_t nCount = 0;
    // Walks the tree with an explicit stack and counts the root and every control under it; a
    // control without the IContainer interface adds no children.
    std::vector<CControlUI*> vecTodo = {pRoot};
    while (!vecTodo.empty()) {
        CControlUI* p = vecTodo.back();
        vecTodo.pop_back();
        ++nCount;
        if (auto* pContainer = static_cast<IContainerUI*>(p->GetInterface(L"IContainer")))
            for (int i = 0; i < pContainer->GetCount(); ++i)
                vecTodo.push_back(pContainer->GetItemAt(i));
    }
    // More than 100 controls shows the includes were expanded; 10000 or fewer shows the build
    // stopped early.
    EXPECT_GT(nCount, 100u);
    EXPECT_LE(nCount, 10000u);
    // A later layout of the same thread starts with a fresh count.
    CPaintManagerUI pm2;
    // The same builder, after hitting the bound, must still build a small layout; the bound must
    // not carry over into this new build.
    CControlUI* pSmall =
        builder.Create(L"<VerticalLayout><Label/></VerticalLayout>", nullptr, nullptr, &pm2);
    ASSERT_NE(pSmall, nullptr);
    pm2.AttachDialog(pSmall);
    pm.AttachDialog(pRoot);
    std::filesystem::remove_all(dir);
}

TEST_F(BuilderTest, ABuiltTreeWithoutManagerJoinsOneLater) {
    CDialogBuilder builder;
    // Built with no manager, the tree gets no manager at this point; its structure is checked
    // directly through the container interface.
    CControlUI* pPanel = builder.Create(
        L"<VerticalLayout name=\"root\"><Label name=\"status\"/>"
        L"<Progress name=\"bar\"/></VerticalLayout>");
    ASSERT_NE(pPanel, nullptr);
    auto* pContainer = static_cast<IContainerUI*>(pPanel->GetInterface(L"IContainer"));
    ASSERT_NE(pContainer, nullptr);
    EXPECT_EQ(pContainer->GetCount(), 2);
    EXPECT_NE(pContainer->GetItemAt(1)->GetInterface(L"Progress"), nullptr);
    CPaintManagerUI pm;
    auto* pHost = new CContainerUI;
    pm.AttachDialog(pHost);
    // Adding the panel to a host that is already attached to pm should hand pm down to the
    // children: "status" must report pm as its manager.
    pHost->Add(pPanel);
    EXPECT_EQ(pm.FindControl(L"status")->GetManager(), &pm);
}

}  // namespace
