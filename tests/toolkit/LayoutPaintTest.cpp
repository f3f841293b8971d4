// Layout and painting: where controls land, that colours, images and text reach the
// pixels where they should, CJK text with real glyphs, bitmaps of controls, blending
// and the window's rounded outline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "TestPng.h"
#include "TestWindow.h"
#ifndef _WIN32
#include "toolkit/CanvasCairo.h"
#endif
#include "toolkit/Gdi.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextLayout.h"
#include "toolkit/Win32.h"

using namespace DuiLib;
using rwtest::CTestWindow;

namespace {

class LayoutPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("rw_toolkit_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        CPaintManagerUI::SetResourcePath(std::wstring(m_dir.wstring() + L"/").c_str());
        CPaintManagerUI::ClearImageCache();
    }
    void TearDown() override {
        UITest::PumpPending();
        std::filesystem::remove_all(m_dir);
    }
    // A w x h PNG of one colour, with a black top-left quarter.
    void MakePng(const char* pName, int w, int h, ARGBCOLOR color) {
        const double dw = w;
        const double dh = h;
        ASSERT_TRUE(rwtest::WriteBlocksPng(
            m_dir / pName, w, h,
            {{{0, 0, dw, dh}, color},
             {{0, 0, static_cast<double>(w / 2), static_cast<double>(h / 2)}, 0xFF000000}}));
    }
    std::filesystem::path m_dir;
};

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

TEST_F(LayoutPaintTest, LayoutsPlaceFixedFlexiblePaddedAndFloatingChildren) {
    CTestWindow wnd(
        L"<Window size=\"400,300\"><VerticalLayout inset=\"10,10,10,10\" childpadding=\"5\">"
        L"<Control name=\"top\" height=\"50\"/>"
        L"<HorizontalLayout name=\"row\" childpadding=\"4\">"
        L"<Control name=\"l\" width=\"100\" padding=\"2,3,4,5\"/><Control name=\"m\"/><Control "
        L"name=\"r\"/>"
        L"</HorizontalLayout>"
        L"<Control name=\"bottom\" height=\"40\" width=\"120\"/>"
        L"<Control name=\"float\" float=\"true\" pos=\"300,5,350,25\"/>"
        L"</VerticalLayout></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 400, 300), nullptr);
    wnd.m_pm.UpdateLayout();
    auto pos = [&](const wchar_t* p) { return wnd.Find(p)->GetPos(); };
    RECT rc = pos(L"top");
    EXPECT_EQ(rc.left, 10);
    EXPECT_EQ(rc.top, 10);
    EXPECT_EQ(rc.right, 390);
    EXPECT_EQ(rc.bottom, 60);
    rc = pos(L"bottom");
    EXPECT_EQ(rc.bottom, 290);
    EXPECT_EQ(rc.top, 250);
    EXPECT_EQ(rc.right - rc.left, 120);
    RECT rcRow = pos(L"row");
    EXPECT_EQ(rcRow.top, 65);
    EXPECT_EQ(rcRow.bottom, 245);
    rc = pos(L"l");
    EXPECT_EQ(rc.left, 12);
    EXPECT_EQ(rc.top, 68);
    EXPECT_EQ(rc.right, 112);
    EXPECT_EQ(rc.bottom, 240);
    RECT rcM = pos(L"m");
    RECT rcR = pos(L"r");
    EXPECT_EQ(rcM.left, 112 + 4 + 4);
    EXPECT_EQ(rcR.left, rcM.right + 4);
    EXPECT_EQ(rcR.right, 390);
    EXPECT_LE(std::abs((rcM.right - rcM.left) - (rcR.right - rcR.left)), 1);
    rc = pos(L"float");
    EXPECT_EQ(rc.left, 300);
    EXPECT_EQ(rc.top, 5);
    EXPECT_EQ(rc.right, 350);
    ::DestroyWindow(wnd);
}

// The two box layouts are one algorithm on two axes: the same children, with their
// sizes, limits and paddings given across the other axis, land on transposed places.
TEST_F(LayoutPaintTest, HorizontalAndVerticalLayoutsAreTheSameBoxOnTransposedAxes) {
    struct TChild {
        const wchar_t* pName;
        int nMain, nCross;         // fixed size along and across the axis (0: none)
        int nMainMin, nMainMax;    // limits along the axis (0: none)
        int nCrossMin, nCrossMax;  // limits across it
        RECT rcPad;                // lead and trail along, lead and trail across
    };
    const TChild kChildren[] = {
        {L"fixed", 60, 0, 0, 0, 0, 0, {2, 4, 3, 5}},
        {L"flex", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
        {L"capped", 0, 0, 0, 40, 0, 0, {1, 1, 0, 0}},
        {L"floor", 0, 30, 150, 0, 0, 0, {0, 0, 6, 0}},
        {L"plain", 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
        {L"overlong", 0, 500, 0, 0, 0, 220, {0, 0, 2, 2}},
        {L"tooshort", 20, 0, 0, 0, 290, 0, {0, 0, 0, 0}},
    };
    auto build = [&](bool bHorizontal) {
        const wchar_t* pMainSize = bHorizontal ? L"width" : L"height";
        const wchar_t* pCrossSize = bHorizontal ? L"height" : L"width";
        std::wstring s = std::wstring(L"<Window><") +
                         (bHorizontal ? L"HorizontalLayout" : L"VerticalLayout") +
                         (bHorizontal ? L" inset=\"7,11,13,17\"" : L" inset=\"11,7,17,13\"") +
                         L" childpadding=\"3\">";
        for (const TChild& c : kChildren) {
            s += L"<Control name=\"" + std::wstring(c.pName) + L"\"";
            auto attr = [&](const std::wstring& strName, int n) {
                if (n) s += L" " + strName + L"=\"" + std::to_wstring(n) + L"\"";
            };
            attr(pMainSize, c.nMain);
            attr(pCrossSize, c.nCross);
            attr(std::wstring(L"min") + pMainSize, c.nMainMin);
            attr(std::wstring(L"max") + pMainSize, c.nMainMax);
            attr(std::wstring(L"min") + pCrossSize, c.nCrossMin);
            attr(std::wstring(L"max") + pCrossSize, c.nCrossMax);
            const RECT& p = c.rcPad;
            RECT rcPad = bHorizontal ? RECT{p.left, p.right, p.top, p.bottom}
                                     : RECT{p.right, p.left, p.bottom, p.top};
            s += L" padding=\"" + std::to_wstring(rcPad.left) + L"," + std::to_wstring(rcPad.top) +
                 L"," + std::to_wstring(rcPad.right) + L"," + std::to_wstring(rcPad.bottom) +
                 L"\"/>";
        }
        return s + (bHorizontal ? L"</HorizontalLayout>" : L"</VerticalLayout>") + L"</Window>";
    };
    CTestWindow wndH(build(true));
    CTestWindow wndV(build(false));
    ASSERT_NE(wndH.CreateAt(0, 0, 600, 300), nullptr);
    ASSERT_NE(wndV.CreateAt(0, 0, 300, 600), nullptr);
    wndH.m_pm.UpdateLayout();
    wndV.m_pm.UpdateLayout();
    for (const TChild& c : kChildren) {
        SCOPED_TRACE(testing::Message() << c.pName);
        RECT rcH = wndH.Find(c.pName)->GetPos();
        RECT rcV = wndV.Find(c.pName)->GetPos();
        EXPECT_EQ(rcH.left, rcV.top);
        EXPECT_EQ(rcH.top, rcV.left);
        EXPECT_EQ(rcH.right, rcV.bottom);
        EXPECT_EQ(rcH.bottom, rcV.right);
    }
    // The limits were applied, so the comparison above covers them.
    RECT rc = wndH.Find(L"capped")->GetPos();
    EXPECT_EQ(rc.right - rc.left, 40);
    rc = wndH.Find(L"floor")->GetPos();
    EXPECT_EQ(rc.right - rc.left, 150);
    EXPECT_EQ(rc.bottom - rc.top, 30);
    rc = wndH.Find(L"overlong")->GetPos();
    EXPECT_EQ(rc.bottom - rc.top, 220);
    rc = wndH.Find(L"tooshort")->GetPos();
    EXPECT_EQ(rc.bottom - rc.top, 290);  // the minimum wins over the room
    ::DestroyWindow(wndH);
    ::DestroyWindow(wndV);
}

// A row of buttons that grow with their texts (within their limits) stays centred;
// a text that still does not fit is drawn ellipsized and recorded, one that fits is not.
TEST_F(LayoutPaintTest, ButtonsGrowWithTheirTextsAndTextsThatDoNotFitAreRecorded) {
    CTestWindow wnd(
        L"<Window><Font id=\"0\" name=\"Noto Sans\" size=\"15\" default=\"true\"/>"
        L"<VerticalLayout><HorizontalLayout name=\"row\" height=\"60\" inset=\"24,8,24,8\" "
        L"childpadding=\"24\" childalign=\"center\">"
        L"<Button name=\"short\" text=\"OK\" autocalcwidth=\"true\" minwidth=\"100\" "
        L"maxwidth=\"260\" height=\"44\" textpadding=\"16,0,16,0\" endellipsis=\"true\"/>"
        L"<Button name=\"long\" text=\"T\u00E9l\u00E9charger manuellement\" "
        L"autocalcwidth=\"true\" minwidth=\"100\" maxwidth=\"260\" height=\"44\" "
        L"textpadding=\"16,0,16,0\" endellipsis=\"true\"/>"
        L"<Button name=\"capped\" text=\"A text far too long for the widest this button may be\" "
        L"autocalcwidth=\"true\" minwidth=\"100\" maxwidth=\"120\" height=\"44\" "
        L"textpadding=\"16,0,16,0\" endellipsis=\"true\"/>"
        L"</HorizontalLayout></VerticalLayout></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 650, 100), nullptr);
    wnd.m_pm.UpdateLayout();
    const RECT rcShort = wnd.Find(L"short")->GetPos();
    const RECT rcLong = wnd.Find(L"long")->GetPos();
    const RECT rcCapped = wnd.Find(L"capped")->GetPos();
    EXPECT_EQ(rcShort.right - rcShort.left, 100) << "the minimum holds a short text";
    const SIZE szLong =
        MeasureTextSingleLine(L"T\u00E9l\u00E9charger manuellement", wnd.m_pm.GetFont(-1));
    EXPECT_GT(rcLong.right - rcLong.left, 100);
    EXPECT_GE(rcLong.right - rcLong.left, szLong.cx + 32) << "text and padding";
    EXPECT_EQ(rcCapped.right - rcCapped.left, 120) << "the maximum holds";
    // The group is centred between the insets.
    EXPECT_NEAR(rcShort.left - 24, 626 - rcCapped.right, 1);
    EXPECT_EQ(rcLong.left, rcShort.right + 24);

    ClearCutTexts();
    UITest::CaptureWindow(wnd);
    const std::vector<TCutText> vecCuts = GetCutTexts();
    ASSERT_EQ(vecCuts.size(), 1u);
    EXPECT_EQ(vecCuts[0].strText, L"A text far too long for the widest this button may be");
    EXPECT_TRUE(vecCuts[0].bEllipsized);
    EXPECT_EQ(vecCuts[0].rc.right - vecCuts[0].rc.left, 120 - 32);
    ::DestroyWindow(wnd);
}

#ifndef _WIN32
// Wrapped Japanese text breaks between words: a katakana word never splits, at
// whatever width the line ends near it. The case reads the lines of the cairo/Pango
// back end's own layout, so it is Linux-only; the GDI+ back end keeps the same
// character classes (JapaneseText.h) but shows its lines to no one.
TEST_F(LayoutPaintTest, JapaneseLinesNeverBreakInsideAKatakanaWord) {
    const std::wstring strText =
        L"\u5199\u771F\u3001\u52D5\u753B\u3001\u30C6\u30AD\u30B9\u30C8\u3001"
        L"\u30A8\u30D5\u30A7\u30AF\u30C8\u3001\u30A2\u30CB\u30E1\u30FC\u30B7\u30E7\u30F3"
        L"\u3092\u91CD\u306D\u3066\u7DE8\u96C6\u3067\u304D\u307E\u3059\u3002";
    const std::string strWord = "\u30A8\u30D5\u30A7\u30AF\u30C8";              // effect
    const std::string strLong = "\u30A2\u30CB\u30E1\u30FC\u30B7\u30E7\u30F3";  // animation
    HFONT hFont = CreateUIFont(L"Noto Sans CJK JP", 13, false, false, false);
    SetTextLanguage("ja");
    for (int nWidth = 60; nWidth <= 300; nWidth += 3) {
        PangoLayout* pLayout = CreateTextLayout(nullptr, strText, hFont, nWidth, DT_WORDBREAK);
        const char* pText = pango_layout_get_text(pLayout);
        for (GSList* p = pango_layout_get_lines_readonly(pLayout); p; p = p->next) {
            auto* pLine = static_cast<PangoLayoutLine*>(p->data);
            const std::string strLine(pText + pLine->start_index,
                                      static_cast<size_t>(pLine->length));
            for (const std::string& strKept : {strWord, strLong}) {
                // A line may hold the whole word or none of it, never a part at its edge.
                for (size_t n = 1; n < strKept.size(); ++n) {
                    const bool bHeadAtEnd =
                        strLine.size() >= n &&
                        strLine.compare(strLine.size() - n, n, strKept, 0, n) == 0 &&
                        (strKept[n] & 0xC0) != 0x80;
                    if (bHeadAtEnd && strLine.find(strKept) == std::string::npos &&
                        p->next != nullptr) {
                        ADD_FAILURE() << "split at width " << nWidth << ": " << strLine;
                    }
                }
            }
        }
        g_object_unref(pLayout);
    }
    SetTextLanguage("");
    ::DeleteObject(hFont);
}
#endif

TEST_F(LayoutPaintTest, ColoursImagesAndMissingImagesPaintWhereTheControlsAre) {
    MakePng("red.png", 40, 40, 0xFFFF0000);
    CTestWindow wnd(
        L"<Window size=\"200,100\"><HorizontalLayout bkcolor=\"#FF00FF00\">"
        L"<Control name=\"img\" width=\"40\" height=\"40\" bkimage=\"file='red.png'\"/>"
        L"<Control name=\"blue\" width=\"50\" height=\"40\" bkcolor=\"#0000FF\"/>"
        L"<Control name=\"missing\" width=\"40\" height=\"40\" bkimage=\"nothere.png\"/>"
        L"<Control name=\"stretch\" width=\"60\" height=\"60\" "
        L"bkimage=\"file='red.png' source='20,20,40,40'\"/>"
        L"</HorizontalLayout></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 200, 100), nullptr);
    UITest::CCapture cap = UITest::CaptureWindow(wnd);
    ASSERT_EQ(cap.nWidth, 200);
    EXPECT_EQ(Rgb(cap.At(5, 5)), 0x000000u);     // the image's black quarter
    EXPECT_EQ(Rgb(cap.At(30, 30)), 0xFF0000u);   // its red part
    EXPECT_EQ(Rgb(cap.At(60, 20)), 0x0000FFu);   // the colour of the next control
    EXPECT_EQ(Rgb(cap.At(110, 20)), 0x00FF00u);  // a missing image leaves the parent's colour
    EXPECT_EQ(Rgb(cap.At(135, 5)), 0xFF0000u);   // only the red source part, stretched
    EXPECT_EQ(Rgb(cap.At(185, 55)), 0xFF0000u);
    EXPECT_EQ(Rgb(cap.At(110, 80)), 0x00FF00u);
    ::DestroyWindow(wnd);
}

// Tiled images repeat the whole picture at its own size, starting where the source's corner
// lands on the control's; the other axis stretches the source as usual.
TEST_F(LayoutPaintTest, TiledImagesRepeatThePictureFromTheSourcesOffset) {
    // 4 x 4 pixels, colour (x + y) % 4 of the palette.
    const uint32_t kPalette[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    std::vector<uint32_t> vecPixels(16);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            vecPixels[static_cast<size_t>(y * 4 + x)] = kPalette[(x + y) % 4];
    ASSERT_TRUE(SavePixelsAsPng((m_dir / "tile.png").string(),
                                reinterpret_cast<const uint8_t*>(vecPixels.data()), 4, 4, 16));
    struct TCase {
        const wchar_t* pszImage;
        int nWidth;
        int nHeight;
        int nShiftX;  // the picture's column at the control's left edge
        int nShiftY;
    };
    const TCase cases[] = {
        {L"file='tile.png' xtiled='true'", 14, 4, 0, 0},
        {L"file='tile.png' xtiled='true' source='1,0,4,4'", 14, 4, 1, 0},
        {L"file='tile.png' ytiled='true'", 4, 11, 0, 0},
        {L"file='tile.png' ytiled='true' source='0,3,4,4'", 4, 11, 0, 3},
        {L"file='tile.png' xtiled='true' ytiled='true'", 9, 9, 0, 0},
    };
    for (const TCase& c : cases) {
        std::wstring strLayout = L"<Window size=\"40,20\"><HorizontalLayout><Control width=\"" +
                                 std::to_wstring(c.nWidth) + L"\" height=\"" +
                                 std::to_wstring(c.nHeight) + L"\" bkimage=\"" + c.pszImage +
                                 L"\"/></HorizontalLayout></Window>";
        CTestWindow wnd(strLayout.c_str());
        ASSERT_NE(wnd.CreateAt(0, 0, 40, 20), nullptr);
        UITest::CCapture cap = UITest::CaptureWindow(wnd);
        for (int y = 0; y < c.nHeight; ++y) {
            for (int x = 0; x < c.nWidth; ++x) {
                const uint32_t nWant = kPalette[((x + c.nShiftX) % 4 + (y + c.nShiftY) % 4) % 4];
                ASSERT_EQ(Rgb(cap.At(x, y)), Rgb(nWant)) << c.pszImage << " at " << x << "," << y;
            }
        }
        ::DestroyWindow(wnd);
    }
}

// Ink of a text rendered in black on white: the count of dark pixels and a hash.
struct TInk {
    int nDark = 0;
    size_t nHash = 0;
};

TInk InkOf(const std::wstring& strText, const char* pLang) {
    CPaintManagerUI::SetTextLanguage(pLang);
    HBITMAP hBitmap = CreateBitmap32(120, 40, nullptr);
    HDC hDC = CreateCompatibleDC(nullptr);
    SelectObject(hDC, hBitmap);
    CRenderEngine::DrawColor(hDC, RECT{0, 0, 120, 40}, 0xFFFFFFFF);
    CPaintManagerUI pm;
    pm.AddFont(1, L"", 24, false, false, false);
    CRenderEngine::DrawText(hDC, &pm, RECT{0, 0, 120, 40}, strText.c_str(), 0xFF000000, 1,
                            DT_SINGLELINE);
    BITMAP bm;
    GetObjectW(hBitmap, sizeof(bm), &bm);
    TInk ink;
    auto* p = static_cast<const uint32_t*>(bm.bmBits);
    for (int i = 0; i < 120 * 40; ++i) {
        bool bDark = (p[i] & 0xFF) < 128;
        ink.nDark += bDark;
        ink.nHash = ink.nHash * 31 + (bDark ? static_cast<size_t>(i) : 0);
    }
    DeleteDC(hDC);
    DeleteObject(hBitmap);
    CPaintManagerUI::SetTextLanguage("");
    return ink;
}

TEST_F(LayoutPaintTest, JapaneseAndChineseTextDrawRealGlyphsInTheirOwnForms) {
    // Code points no font has draw as boxes; real glyphs differ from those.
    TInk inkBoxes = InkOf(L"\U000F0001\U000F0002\U000F0003", "ja");
    TInk inkJa = InkOf(L"日本語", "ja");
    TInk inkZh = InkOf(L"简体中文", "zh_CN");
    EXPECT_GT(inkJa.nDark, 30);
    EXPECT_GT(inkZh.nDark, 30);
    EXPECT_NE(inkJa.nHash, inkBoxes.nHash);
    EXPECT_NE(inkZh.nHash, inkBoxes.nHash);
    // One Han character whose Japanese and Chinese forms differ.
    EXPECT_NE(InkOf(L"直", "ja").nHash, InkOf(L"直", "zh_CN").nHash);
}

TEST_F(LayoutPaintTest, GenerateBitmapRendersAControlAndAlphaBlendPutsItBack) {
    CTestWindow wnd(
        L"<Window size=\"200,100\"><HorizontalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Control name=\"a\" width=\"50\" bkcolor=\"#FF102030\"/>"
        L"<Control name=\"b\" width=\"50\" bkcolor=\"#80FF0000\"/></HorizontalLayout></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 200, 100), nullptr);
    wnd.m_pm.UpdateLayout();
    CControlUI* pB = wnd.Find(L"b");
    HBITMAP hBitmap = CRenderEngine::GenerateBitmap(&wnd.m_pm, pB, pB->GetPos());
    ASSERT_NE(hBitmap, nullptr);
    BITMAP bm;
    ASSERT_EQ(GetObjectW(hBitmap, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 50);
    EXPECT_EQ(bm.bmHeight, 100);
    uint32_t px = static_cast<const uint32_t*>(bm.bmBits)[10 * 50 + 10];
    EXPECT_EQ(px >> 24, 0x80u);  // half transparent, premultiplied
    EXPECT_NEAR((px >> 16) & 0xFF, 0x80, 1);
    // Blend it onto white: half red over white.
    HBITMAP hTarget = CreateBitmap32(50, 100, nullptr);
    HDC hTargetDC = CreateCompatibleDC(nullptr);
    SelectObject(hTargetDC, hTarget);
    CRenderEngine::DrawColor(hTargetDC, RECT{0, 0, 50, 100}, 0xFFFFFFFF);
    HDC hSrcDC = CreateCompatibleDC(nullptr);
    SelectObject(hSrcDC, hBitmap);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    EXPECT_TRUE(AlphaBlend(hTargetDC, 0, 0, 50, 100, hSrcDC, 0, 0, 50, 100, bf));
    GetObjectW(hTarget, sizeof(bm), &bm);
    uint32_t out = static_cast<const uint32_t*>(bm.bmBits)[10 * 50 + 10];
    EXPECT_EQ(out >> 24, 0xFFu);
    EXPECT_EQ((out >> 16) & 0xFF, 0xFFu);
    EXPECT_NEAR((out >> 8) & 0xFF, 0x7F, 2);
    DeleteDC(hSrcDC);
    DeleteDC(hTargetDC);
    DeleteObject(hBitmap);
    DeleteObject(hTarget);
    ::DestroyWindow(wnd);
}

TEST_F(LayoutPaintTest, ARoundRegionCutsTheWindowsCorners) {
    CTestWindow wnd(L"<Window size=\"200,100\"><VerticalLayout bkcolor=\"#FF336699\"/></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 200, 100), nullptr);
    ::SetWindowRgn(wnd, CreateRoundRectRgn(0, 0, 201, 101, 20, 20), TRUE);
    UITest::CCapture cap = UITest::CaptureWindow(wnd);
    EXPECT_EQ(cap.At(0, 0), 0u);
    EXPECT_EQ(cap.At(199, 99), 0u);
    EXPECT_EQ(Rgb(cap.At(10, 10)), 0x336699u);
    EXPECT_EQ(Rgb(cap.At(100, 0)), 0x336699u);
    ::DestroyWindow(wnd);
}

}  // namespace
