// The display scale: which scale the desktop's resources and the explicit setting
// give, and what a window at 2x paints (screen pixels, the art drawn for the
// scale, plain pictures filtered, text as wide as it was measured).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "TestPng.h"
#include "TestWindow.h"
#include "toolkit/DisplayScale.h"
#include "toolkit/Gdi.h"
#include "toolkit/Label.h"
#include "toolkit/RenderEngine.h"
#include "toolkit/TextLayout.h"
#include "toolkit/Win32.h"

using namespace DuiLib;
using rwtest::CTestWindow;

namespace {

struct TScaleCase {
    const char* pszText;
    double dScale;
};

TEST(DisplayScaleTest, XftDpiGivesTheNearestSupportedStep) {
    const TScaleCase cases[] = {
        {"Xft.dpi:\t96\n", 1.0},
        {"Xft.dpi:\t120\n", 1.25},
        {"Xft.dpi:\t144\n", 1.5},
        {"Xft.dpi:\t192\n", 2.0},
        {"Xft.dpi: 192", 2.0},  // no line end, a space
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 1.5},
        {"Xft.dpi:\t168\n", 1.75},
        {"Xft.dpi:\t110\n", 1.25},   // 1.15: rounds to the nearer step
        {"Xft.dpi:\t100\n", 1.0},    // 1.04
        {"Xft.dpi:\t191.9\n", 2.0},  // a fraction, as some desktops write it
        {"Xft.dpi:\t72\n", 1.0},     // below 1x stays 1x
        {"Xft.dpi:\t9600\n", MAX_DISPLAY_SCALE},
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},  // the last one counts
        // Missing or malformed: 1x.
        {"", 1.0},
        {"Xcursor.size:\t48\n", 1.0},
        {"Xft.dpix:\t192\n", 1.0},
        {"Xft.dpi\t192\n", 1.0},
        {"Xft.dpi:\n", 1.0},
        {"Xft.dpi:\tlarge\n", 1.0},
        {"Xft.dpi:\t192dpi\n", 1.0},
        {"Xft.dpi:\t-192\n", 1.0},
        {"Xft.dpi:\t0\n", 1.0},
        {"Xft.dpi:\tnan\n", 1.0},
        {"Xft.dpi:\tinf\n", 1.0},
        {"Xft.dpi:\t1e999\n", 1.0},
        {"Xft.dpi:\t1,5e2\n", 1.0},
    };
    for (const TScaleCase& c : cases)
        EXPECT_DOUBLE_EQ(DisplayScaleOfResources(c.pszText), c.dScale) << c.pszText;
}

TEST(DisplayScaleTest, AnExplicitSettingIsAFactorAndMalformedMeansOneX) {
    const TScaleCase cases[] = {
        {"2", 2.0},    {"1.25", 1.25}, {" 1.5 ", 1.5}, {"1", 1.0},   {"2.0", 2.0},
        {"1.3", 1.25}, {"1.4", 1.5},   {"0.5", 1.0},   {"100", 3.0}, {"3", 3.0},
        {"", 1.0},     {"abc", 1.0},   {"2x", 1.0},    {"1,5", 1.0}, {"-2", 1.0},
        {"0", 1.0},    {"nan", 1.0},   {"inf", 1.0},   {"2 2", 1.0},
    };
    for (const TScaleCase& c : cases)
        EXPECT_DOUBLE_EQ(DisplayScaleOfSetting(c.pszText), c.dScale) << '"' << c.pszText << '"';
    EXPECT_DOUBLE_EQ(RoundDisplayScale(std::numeric_limits<double>::quiet_NaN()), 1.0);
    EXPECT_DOUBLE_EQ(RoundDisplayScale(std::numeric_limits<double>::infinity()), 1.0);
}

// A window painted at 2x, against the same at 1x.
class ScaledPaintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rwtest::UseOffscreenDisplay(); }
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() /
                ("rw_scale_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        CPaintManagerUI::SetResourcePath(std::wstring(m_dir.wstring() + L"/").c_str());
        CPaintManagerUI::ClearImageCache();
        m_dOldScale = GetDisplayScale();
        m_bOldExplicit = IsDisplayScaleExplicit();
    }
    void TearDown() override {
        // Back as it was: an explicit scale, or the desktop's (on Windows the later
        // windows follow their monitors again).
        if (m_bOldExplicit)
            SetDisplayScale(m_dOldScale);
        else
            SetDesktopDisplayScale(m_dOldScale);
        UITest::PumpPending();
        CPaintManagerUI::ClearImageCache();
        std::filesystem::remove_all(m_dir);
    }
    // A w x h PNG: left half one colour, right half another (0xRRGGBB, opaque).
    void MakePng(const char* pName, int w, int h, uint32_t nLeft, uint32_t nRight) {
        const double dHalf = w / 2;
        ASSERT_TRUE(rwtest::WriteBlocksPng(
            m_dir / pName, w, h,
            {{{0, 0, dHalf, static_cast<double>(h)}, 0xFF000000 | nLeft},
             {{dHalf, 0, static_cast<double>(w), static_cast<double>(h)}, 0xFF000000 | nRight}}));
    }
    std::filesystem::path m_dir;
    double m_dOldScale = 1.0;
    bool m_bOldExplicit = false;
};

uint32_t Rgb(uint32_t argb) { return argb & 0xFFFFFF; }

TEST_F(ScaledPaintTest, AWindowAt2xPaintsScreenPixelsWithTheArtDrawnForItAndFiltersPlainPictures) {
    // "art" has a picture for 2x (blue/yellow) beside its 1x one (red/green);
    // "plain" has none and is stretched from its 1x pixels.
    MakePng("art.png", 40, 20, 0xFF0000, 0x00FF00);
    MakePng("art@2x.png", 80, 40, 0x0000FF, 0xFFFF00);
    MakePng("plain.png", 40, 20, 0x000000, 0xFFFFFF);
    const wchar_t* pszLayout =
        L"<Window size=\"120,60\"><HorizontalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Control name=\"art\" width=\"40\" height=\"20\" bkimage=\"art.png\"/>"
        L"<Control name=\"plain\" width=\"40\" height=\"20\" bkimage=\"plain.png\"/>"
        L"</HorizontalLayout></Window>";
    SetDisplayScale(2.0);
    CTestWindow wnd(pszLayout);
    ASSERT_NE(wnd.CreateAt(0, 0, 120, 60), nullptr);
    // The window's own geometry stays in layout pixels (the system's client rectangle
    // on Windows is in its own pixels).
    RECT rcClient;
    ASSERT_TRUE(::GetClientLayoutRect(wnd, &rcClient));
    EXPECT_EQ(rcClient.right, 120);
    EXPECT_EQ(rcClient.bottom, 60);
    EXPECT_EQ(wnd.m_pm.GetClientSize().cx, 120);
    UITest::CCapture cap = UITest::CaptureWindow(wnd);
    ASSERT_EQ(cap.nWidth, 240);
    ASSERT_EQ(cap.nHeight, 120);
    EXPECT_EQ(Rgb(cap.At(10, 10)), 0x0000FFu);  // the 2x picture, pixel for pixel
    EXPECT_EQ(Rgb(cap.At(70, 30)), 0xFFFF00u);
    EXPECT_EQ(Rgb(cap.At(39, 39)), 0x0000FFu);
    EXPECT_EQ(Rgb(cap.At(40, 0)), 0xFFFF00u);   // its edge stays sharp
    EXPECT_EQ(Rgb(cap.At(90, 20)), 0x000000u);  // the plain picture at twice its size
    EXPECT_EQ(Rgb(cap.At(150, 20)), 0xFFFFFFu);
    // Where its black half meets its white half, filtering leaves grey in between.
    bool bGrey = false;
    for (int x = 114; x <= 126; ++x) {
        uint32_t c = cap.At(x, 20) & 0xFF;
        bGrey |= c > 0x20 && c < 0xE0;
    }
    EXPECT_TRUE(bGrey);
    // A snapshot of a control has its screen pixels too.
    CControlUI* pArt = wnd.Find(L"art");
    HBITMAP hBitmap = CRenderEngine::GenerateBitmap(&wnd.m_pm, pArt, pArt->GetPos());
    BITMAP bm;
    ASSERT_EQ(GetObjectW(hBitmap, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 80);
    EXPECT_EQ(bm.bmHeight, 40);
    EXPECT_EQ(Rgb(static_cast<const uint32_t*>(bm.bmBits)[20 * 80 + 70]), 0xFFFF00u);
    DeleteObject(hBitmap);
    ::DestroyWindow(wnd);
}

TEST_F(ScaledPaintTest, ClicksAndTextKeepTheirLayoutPlacesAt2x) {
    SetDisplayScale(2.0);
    CTestWindow wnd(
        L"<Window size=\"200,80\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Label name=\"text\" height=\"30\" text=\"Installation Path\" textcolor=\"#FF000000\"/>"
        L"<Button name=\"btn\" height=\"30\" text=\"OK\" bkcolor=\"#FF3355AA\"/>"
        L"</VerticalLayout></Window>");
    ASSERT_NE(wnd.CreateAt(0, 0, 200, 80), nullptr);
    UITest::PumpPending();
    POINT pt = wnd.CentreOf(L"btn");
    UITest::Click(wnd, pt.x, pt.y);
    UITest::PumpPending();
    EXPECT_EQ(wnd.CountNotify(DUI_MSGTYPE_CLICK, L"btn"), 1u);
    // The text's ink spans twice the screen pixels it spans at 1x, and it is
    // never cut: it measures as wide at 2x as it draws.
    ClearCutTexts();
    UITest::CCapture cap2 = UITest::CaptureWindow(wnd);
    EXPECT_TRUE(GetCutTexts().empty());
    ::DestroyWindow(wnd);
    auto inkWidth = [](const UITest::CCapture& cap, int nRows) {
        int nLeft = cap.nWidth;
        int nRight = -1;
        for (int y = 0; y < nRows; ++y) {
            for (int x = 0; x < cap.nWidth; ++x) {
                if ((cap.At(x, y) & 0xFF) < 128) {
                    nLeft = std::min(nLeft, x);
                    nRight = std::max(nRight, x);
                }
            }
        }
        return nRight - nLeft + 1;
    };
    SetDisplayScale(1.0);
    CTestWindow wnd1(
        L"<Window size=\"200,80\"><VerticalLayout bkcolor=\"#FFFFFFFF\">"
        L"<Label name=\"text\" height=\"30\" text=\"Installation Path\" textcolor=\"#FF000000\"/>"
        L"</VerticalLayout></Window>");
    ASSERT_NE(wnd1.CreateAt(0, 0, 200, 80), nullptr);
    UITest::CCapture cap1 = UITest::CaptureWindow(wnd1);
    int n1 = inkWidth(cap1, 30);
    int n2 = inkWidth(cap2, 60);
    EXPECT_GT(n1, 40);
    EXPECT_NEAR(n2, 2 * n1, 6);
    ::DestroyWindow(wnd1);
}

}  // namespace
