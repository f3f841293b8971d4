// The drawing interface with the same assertions on every back end (cairo and
// Pango on Linux, GDI+ on Windows, run under Wine without a display).
//
// Where anti-aliasing differs between the back ends (cairo's and the Windows
// canvas' own edge coverage, and the glyphs of each system), only pixels on an edge
// are free: a pixel more than a pixel inside a shape is the shape's colour exactly
// (within 1 of 255), one more than a pixel outside is untouched, and the covered
// area of a curved shape is within half a pixel along its edge of its true area.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/Canvas.h"
#ifndef _WIN32
#include "toolkit/Gdi.h"  // DeleteObject
#endif

using namespace DuiLib;

namespace {

constexpr double kPi = std::numbers::pi;

// How far a shape's covered area may be from its true area: half a pixel along its
// edge (dPerimeter long), where the back ends' edge pixels differ.
double EdgeTolerance(double dPerimeter) { return dPerimeter / 2; }

struct TPixel {
    int b = 0;
    int g = 0;
    int r = 0;
    int a = 0;
};

// Premultiplied bytes of an opaque or translucent colour, as the canvas stores them.
TPixel Premultiplied(ARGBCOLOR c) {
    const int a = static_cast<int>(c >> 24);
    auto mul = [a](uint32_t v) { return static_cast<int>((v & 0xFF) * a + 127) / 255; };
    return TPixel{mul(c), mul(c >> 8), mul(c >> 16), a};
}

// Pixel memory of w x h device pixels and the canvas over it.
class CSurface {
public:
    CSurface(int w, int h, double dScale = 1.0)
        : m_nWidth(w), m_nHeight(h), m_vecPixels(static_cast<size_t>(w) * h * 4, 0) {
        m_pCanvas = CreatePixelCanvas(m_vecPixels.data(), w, h, w * 4, dScale);
    }

    ICanvas& Canvas() { return *m_pCanvas; }
    bool Valid() const { return m_pCanvas != nullptr; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    TPixel At(int x, int y) {
        m_pCanvas->Flush();
        const uint8_t* p = m_vecPixels.data() + (static_cast<size_t>(y) * m_nWidth + x) * 4;
        return TPixel{p[0], p[1], p[2], p[3]};
    }
    int Alpha(int x, int y) { return At(x, y).a; }

    // The covered area in pixels (sum of alpha / 255).
    double Coverage() {
        m_pCanvas->Flush();
        double d = 0;
        for (size_t i = 3; i < m_vecPixels.size(); i += 4) d += m_vecPixels[i];
        return d / 255;
    }

    // The bounding box of pixels with ink (alpha above a trace), empty when none.
    RECT InkBox() {
        m_pCanvas->Flush();
        RECT rc{m_nWidth, m_nHeight, 0, 0};
        for (int y = 0; y < m_nHeight; ++y)
            for (int x = 0; x < m_nWidth; ++x)
                if (m_vecPixels[(static_cast<size_t>(y) * m_nWidth + x) * 4 + 3] > 16) {
                    rc.left = std::min<int>(rc.left, x);
                    rc.top = std::min<int>(rc.top, y);
                    rc.right = std::max<int>(rc.right, x + 1);
                    rc.bottom = std::max<int>(rc.bottom, y + 1);
                }
        if (rc.right <= rc.left) return RECT{};
        return rc;
    }
    int InkPixels() {
        m_pCanvas->Flush();
        int n = 0;
        for (size_t i = 3; i < m_vecPixels.size(); i += 4) n += m_vecPixels[i] > 16 ? 1 : 0;
        return n;
    }

    const std::vector<uint8_t>& Bytes() {
        m_pCanvas->Flush();
        return m_vecPixels;
    }

private:
    int m_nWidth;
    int m_nHeight;
    std::vector<uint8_t> m_vecPixels;
    std::unique_ptr<ICanvas> m_pCanvas;
};

void ExpectColour(CSurface& s, int x, int y, ARGBCOLOR c, int nTolerance = 1) {
    const TPixel want = Premultiplied(c);
    const TPixel got = s.At(x, y);
    EXPECT_NEAR(got.b, want.b, nTolerance) << "blue at " << x << "," << y;
    EXPECT_NEAR(got.g, want.g, nTolerance) << "green at " << x << "," << y;
    EXPECT_NEAR(got.r, want.r, nTolerance) << "red at " << x << "," << y;
    EXPECT_NEAR(got.a, want.a, nTolerance) << "alpha at " << x << "," << y;
}

constexpr ARGBCOLOR kRed = 0xFFFF0000;
constexpr ARGBCOLOR kBlue = 0xFF0000FF;
constexpr ARGBCOLOR kGreen = 0xFF00FF00;

// A host path (UTF-8) in the temporary folder, unique to this run.
std::string TempFile(const std::string& strName) {
    static const std::string s_strRun =
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("rw_canvas_" + s_strRun + "_" + strName);
    const std::u8string str = path.u8string();
    return std::string(str.begin(), str.end());
}

std::filesystem::path FsPath(const std::string& strHostPath) {
    return std::filesystem::path(std::u8string(strHostPath.begin(), strHostPath.end()));
}

class CanvasTest : public ::testing::Test {
protected:
    void SetUp() override { SetTextLanguage("en"); }
    void TearDown() override { SetTextLanguage("en"); }
};

TEST_F(CanvasTest, CanvasOverBadMemoryIsNull) {
    std::vector<uint8_t> vec(64 * 4);
    EXPECT_EQ(CreatePixelCanvas(nullptr, 8, 8, 32, 1), nullptr);
    EXPECT_EQ(CreatePixelCanvas(vec.data(), 0, 8, 32, 1), nullptr);
    EXPECT_EQ(CreatePixelCanvas(vec.data(), 8, 8, 16, 1), nullptr);  // stride below a row
    EXPECT_EQ(CreatePixelCanvas(vec.data(), 8, 8, 32, 0), nullptr);
    EXPECT_NE(CreatePixelCanvas(vec.data(), 8, 8, 32, 1), nullptr);
}

TEST_F(CanvasTest, FillsCoverWholePixelsAndBlendPremultiplied) {
    CSurface s(40, 30);
    ASSERT_TRUE(s.Valid());
    EXPECT_EQ(s.Canvas().PixelWidth(), 40);
    EXPECT_EQ(s.Canvas().PixelHeight(), 30);
    EXPECT_EQ(s.Canvas().Stride(), 160);
    s.Canvas().FillRect(TRectF{2, 3, 12, 8}, kRed);
    // Integer coordinates are pixel edges: the rectangle's pixels and no others.
    ExpectColour(s, 2, 3, kRed);
    ExpectColour(s, 11, 7, kRed);
    EXPECT_EQ(s.Alpha(1, 3), 0);
    EXPECT_EQ(s.Alpha(12, 7), 0);
    EXPECT_EQ(s.Alpha(2, 2), 0);
    EXPECT_EQ(s.Alpha(2, 8), 0);
    EXPECT_NEAR(s.Coverage(), 50, 0.01);

    // Translucent over nothing, and over an opaque colour.
    s.Canvas().FillRect(TRectF{20, 0, 30, 10}, 0x80FF0000);
    ExpectColour(s, 25, 5, 0x80FF0000);
    s.Canvas().FillRect(TRectF{20, 10, 30, 20}, kBlue);
    s.Canvas().FillRect(TRectF{20, 10, 30, 20}, 0x80FF0000);
    const TPixel mixed = s.At(25, 15);
    EXPECT_EQ(mixed.a, 255);
    EXPECT_NEAR(mixed.r, 128, 2);
    EXPECT_NEAR(mixed.b, 127, 2);

    // A transparent colour draws nothing; Clear empties only the clip.
    s.Canvas().FillRect(TRectF{0, 0, 40, 30}, 0x00FFFFFF);
    ExpectColour(s, 5, 5, kRed);
    s.Canvas().Save();
    s.Canvas().ClipRect(TRectF{0, 0, 5, 30});
    s.Canvas().Clear();
    s.Canvas().Restore();
    EXPECT_EQ(s.Alpha(4, 5), 0);
    ExpectColour(s, 5, 5, kRed);
}

TEST_F(CanvasTest, GradientsEndInTheirOwnColours) {
    struct TCase {
        bool bVertical;
        int nLength;
    };
    for (const TCase& c : {TCase{true, 100}, TCase{false, 100}, TCase{true, 7}}) {
        SCOPED_TRACE(c.bVertical ? "vertical" : "horizontal");
        CSurface s(c.bVertical ? 4 : c.nLength, c.bVertical ? c.nLength : 4);
        ASSERT_TRUE(s.Valid());
        s.Canvas().FillGradient(
            TRectF{0, 0, static_cast<double>(s.Width()), static_cast<double>(s.Height())},
            0xFF000000, 0xFFFFFFFF, c.bVertical);
        auto level = [&](int i) { return c.bVertical ? s.At(1, i).r : s.At(i, 1).r; };
        // Each end's pixel is within its half-pixel step of the end colour: no wrap of
        // the far colour onto the near edge.
        const int nStep = 255 / c.nLength + 2;
        EXPECT_LE(level(0), nStep);
        EXPECT_GE(level(c.nLength - 1), 255 - nStep);
        int nLast = -1;
        for (int i = 0; i < c.nLength; ++i) {
            EXPECT_GE(level(i), nLast) << "at " << i;
            nLast = level(i);
            EXPECT_EQ(c.bVertical ? s.At(1, i).a : s.At(i, 1).a, 255);
        }
        EXPECT_NEAR(level(c.nLength / 2), 128, nStep + 4);
    }
}

// The pixels of a rounded rectangle (10,10)-(50,40) with radius 8: inside,
// outside and on the edge, for a fill and for a clip.
void ExpectRoundRect(CSurface& s, ARGBCOLOR c) {
    ExpectColour(s, 30, 25, c);  // the middle
    ExpectColour(s, 10, 25, c);  // straight edges are whole pixels
    ExpectColour(s, 49, 25, c);
    ExpectColour(s, 30, 10, c);
    EXPECT_EQ(s.Alpha(9, 25), 0);
    EXPECT_EQ(s.Alpha(30, 40), 0);
    // Corners: the rectangle's corner pixel is outside the arc, the arc's inside is in.
    EXPECT_EQ(s.Alpha(10, 10), 0);
    EXPECT_EQ(s.Alpha(49, 39), 0);
    EXPECT_EQ(s.Alpha(11, 11), 0);
    ExpectColour(s, 14, 14, c);
    ExpectColour(s, 45, 35, c);
    const double dArea = 40.0 * 30.0 - (4 - kPi) * 64;
    EXPECT_NEAR(s.Coverage(), dArea, EdgeTolerance(2 * (40 + 30) - 8 * 8 + 2 * kPi * 8));
}

TEST_F(CanvasTest, RoundedRectanglesFillAndClip) {
    CSurface fill(60, 50);
    ASSERT_TRUE(fill.Valid());
    fill.Canvas().FillRoundRect(TRectF{10, 10, 50, 40}, 8, 8, kBlue);
    ExpectRoundRect(fill, kBlue);

    CSurface clip(60, 50);
    ASSERT_TRUE(clip.Valid());
    clip.Canvas().Save();
    clip.Canvas().ClipRoundRect(TRectF{10, 10, 50, 40}, 8, 8);
    clip.Canvas().FillRect(TRectF{0, 0, 60, 50}, kGreen);
    clip.Canvas().Restore();
    ExpectRoundRect(clip, kGreen);
    // The clip is gone after Restore.
    clip.Canvas().FillRect(TRectF{0, 0, 2, 2}, kGreen);
    ExpectColour(clip, 0, 0, kGreen);

    // Radii larger than the rectangle become its half sides: a circle.
    CSurface circle(40, 40);
    ASSERT_TRUE(circle.Valid());
    circle.Canvas().FillRoundRect(TRectF{0, 0, 40, 40}, 100, 100, kRed);
    EXPECT_NEAR(circle.Coverage(), kPi * 400, EdgeTolerance(2 * kPi * 20));
    ExpectColour(circle, 20, 20, kRed);
    EXPECT_EQ(circle.Alpha(1, 1), 0);

    // A stroke centred on the edge, the inside left empty.
    CSurface stroke(60, 50);
    ASSERT_TRUE(stroke.Valid());
    stroke.Canvas().StrokeRoundRect(TRectF{10, 10, 50, 40}, 8, 8, 2, kRed);
    ExpectColour(stroke, 30, 9, kRed);
    ExpectColour(stroke, 30, 10, kRed);
    EXPECT_EQ(stroke.Alpha(30, 12), 0);
    EXPECT_EQ(stroke.Alpha(30, 25), 0);
    EXPECT_EQ(stroke.Alpha(30, 7), 0);

    // A control's 1-pixel border, half a pixel in from its edges, inside its
    // parent's clip of the same box: all four sides show, the bottom and right ones
    // in the last row and column.
    CSurface border(60, 50);
    ASSERT_TRUE(border.Valid());
    border.Canvas().Save();
    border.Canvas().ClipRect(TRectF{10, 10, 50, 42});
    border.Canvas().StrokeRoundRect(TRectF{10.5, 10.5, 49.5, 41.5}, 2.5, 2.5, 1, kRed);
    border.Canvas().Restore();
    for (const auto& [x, y] : {std::pair{30, 10}, {30, 41}, {10, 26}, {49, 26}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        ExpectColour(border, x, y, kRed);
    }
    EXPECT_EQ(border.Alpha(30, 42), 0);
    EXPECT_EQ(border.Alpha(30, 26), 0);
}

// Small round shapes (a radio button's dot, a rounded corner, a round line end) look
// round only with anti-aliased edges: the pixels at the corners of their bounding
// box stay empty, the pixels on their edges are partly covered, and the inside is
// the shape's colour.
TEST_F(CanvasTest, SmallRoundShapesHaveSoftEdges) {
    struct TCase {
        const char* pszName;
        void (*fnDraw)(ICanvas&);
        int nLeft, nTop, nRight, nBottom;  // the shape's bounding box, pixels
        int nInsideX, nInsideY;
    };
    const TCase cases[] = {
        {"dot as a path",
         [](ICanvas& c) {
             c.Arc(8, 8, 4, 0, 2 * kPi);
             c.ClosePath();
             c.FillPath(kBlue);
         },
         4, 4, 12, 12, 8, 8},
        {"dot as a rounded rectangle",
         [](ICanvas& c) {
             c.FillRoundRect(TRectF{4, 4, 12, 12}, 4, 4, kBlue);
         },
         4, 4, 12, 12, 8, 8},
        {"rounded rectangle",
         [](ICanvas& c) {
             c.FillRoundRect(TRectF{2, 3, 14, 13}, 4, 4, kBlue);
         },
         2, 3, 14, 13, 8, 8},
        {"round line end",
         [](ICanvas& c) {
             c.MoveTo(8, 8);
             c.LineTo(14, 8);
             c.StrokePath(8, kBlue, ELineStyle::Round);
         },
         4, 4, 18, 12, 9, 8},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.pszName);
        for (double dScale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << "scale " << dScale);
            const int n = static_cast<int>(20 * dScale);
            CSurface s(n, n, dScale);
            ASSERT_TRUE(s.Valid());
            t.fnDraw(s.Canvas());
            const int l = static_cast<int>(t.nLeft * dScale);
            const int tp = static_cast<int>(t.nTop * dScale);
            const int r = static_cast<int>(t.nRight * dScale) - 1;
            const int b = static_cast<int>(t.nBottom * dScale) - 1;
            for (const auto& [x, y] : {std::pair{l, tp}, {r, tp}, {l, b}, {r, b}})
                EXPECT_EQ(s.Alpha(x, y), 0) << "box corner " << x << "," << y;
            ExpectColour(s, static_cast<int>(t.nInsideX * dScale),
                         static_cast<int>(t.nInsideY * dScale), kBlue);
            // Partly covered pixels all round the edge, not a staircase of whole ones.
            int nPartial = 0;
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x)
                    if (s.Alpha(x, y) > 8 && s.Alpha(x, y) < 247) ++nPartial;
            EXPECT_GE(nPartial, 8 * dScale);
        }
    }
}

TEST_F(CanvasTest, SaveAndRestoreKeepClipAndTranslation) {
    CSurface s(40, 40);
    ASSERT_TRUE(s.Valid());
    ICanvas& c = s.Canvas();
    c.Save();
    c.ClipRect(TRectF{10, 10, 30, 30});
    c.Translate(5, 5);
    c.Save();
    c.ClipRect(TRectF{0, 0, 10, 10});  // (5,5)-(15,15) on the canvas, within the first clip
    c.FillRect(TRectF{-100, -100, 100, 100}, kRed);
    c.Restore();
    c.FillRect(TRectF{20, 20, 100, 100}, kBlue);  // (25,25) on, cut at 30
    c.Restore();
    c.FillRect(TRectF{0, 0, 3, 3}, kGreen);  // no translation, no clip

    ExpectColour(s, 10, 10, kRed);
    ExpectColour(s, 14, 14, kRed);
    EXPECT_EQ(s.Alpha(9, 12), 0);
    EXPECT_EQ(s.Alpha(15, 12), 0);
    ExpectColour(s, 25, 25, kBlue);
    ExpectColour(s, 29, 29, kBlue);
    EXPECT_EQ(s.Alpha(30, 29), 0);
    EXPECT_EQ(s.Alpha(24, 24), 0);
    ExpectColour(s, 0, 0, kGreen);
    ExpectColour(s, 2, 2, kGreen);
    EXPECT_NEAR(s.Coverage(), 25 + 25 + 9, 0.01);

    // One Restore too many changes nothing and drawing goes on.
    c.Restore();
    c.FillRect(TRectF{35, 0, 40, 5}, kGreen);
    ExpectColour(s, 37, 2, kGreen);
}

TEST_F(CanvasTest, PathsFillPiesAndCurves) {
    // Pies as the clock wipe draws them: centre, up to twelve o'clock, clockwise arc.
    struct TCase {
        const char* pszName;
        double a1;         // end angle (the start is twelve o'clock, -pi/2)
        bool bQuarter[4];  // top-right, bottom-right, bottom-left, top-left filled
        double dFraction;
    };
    const TCase cases[] = {
        {"quarter", 0, {true, false, false, false}, 0.25},
        {"half", kPi / 2, {true, true, false, false}, 0.5},
        // An end angle below the start wraps: clockwise three quarters.
        {"three quarters", -kPi, {true, true, true, false}, 0.75},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.pszName);
        CSurface s(60, 60);
        ASSERT_TRUE(s.Valid());
        ICanvas& c = s.Canvas();
        c.MoveTo(30, 30);
        c.LineTo(30, 10);
        c.Arc(30, 30, 20, -kPi / 2, t.a1);
        c.ClosePath();
        c.FillPath(kRed);
        const int px[4] = {40, 40, 19, 19};
        const int py[4] = {19, 40, 40, 19};
        for (int q = 0; q < 4; ++q) {
            if (t.bQuarter[q])
                ExpectColour(s, px[q], py[q], kRed);
            else
                EXPECT_EQ(s.Alpha(px[q], py[q]), 0) << "quarter " << q;
        }
        EXPECT_NEAR(s.Coverage(), kPi * 400 * t.dFraction,
                    EdgeTolerance(40 + 2 * kPi * 20 * t.dFraction));
        // The path is used up: filling again draws nothing.
        c.FillPath(kBlue);
        ExpectColour(s, 40, 19, kRed);
    }

    // A cubic Bézier arch: its top reaches y = 20 (three quarters of the way to the
    // control points), and the inside of the arch is filled.
    CSurface s(60, 60);
    ASSERT_TRUE(s.Valid());
    s.Canvas().MoveTo(10, 50);
    s.Canvas().CurveTo(10, 10, 50, 10, 50, 50);
    s.Canvas().ClosePath();
    s.Canvas().FillPath(kBlue);
    ExpectColour(s, 30, 22, kBlue);
    ExpectColour(s, 30, 48, kBlue);
    EXPECT_EQ(s.Alpha(30, 18), 0);
    EXPECT_EQ(s.Alpha(12, 15), 0);
    EXPECT_EQ(s.Alpha(30, 51), 0);
}

TEST_F(CanvasTest, StrokesEndButtOrRound) {
    struct TCase {
        ELineStyle eStyle;
        bool bRound;
    };
    for (const TCase& t : {TCase{ELineStyle::Butt, false}, TCase{ELineStyle::Round, true}}) {
        SCOPED_TRACE(t.bRound ? "round" : "butt");
        CSurface s(70, 70);
        ASSERT_TRUE(s.Valid());
        ICanvas& c = s.Canvas();
        c.MoveTo(10, 20);
        c.LineTo(50, 20);
        c.LineTo(50, 50);
        c.StrokePath(10, kRed, t.eStyle);
        // Along the line: five pixels each side of its centre line.
        ExpectColour(s, 30, 15, kRed);
        ExpectColour(s, 30, 24, kRed);
        EXPECT_EQ(s.Alpha(30, 13), 0);
        EXPECT_EQ(s.Alpha(30, 26), 0);
        ExpectColour(s, 10, 20, kRed);
        ExpectColour(s, 49, 35, kRed);
        // Past the free ends: round caps reach out by half the width, butt ends not.
        if (t.bRound) {
            ExpectColour(s, 7, 20, kRed);
            ExpectColour(s, 50, 52, kRed);
        } else {
            EXPECT_EQ(s.Alpha(8, 20), 0);
            EXPECT_EQ(s.Alpha(50, 51), 0);
        }
        // The outer corner of the join: filled by the miter, cut off by a round join.
        if (t.bRound)
            EXPECT_EQ(s.Alpha(54, 15), 0);
        else
            ExpectColour(s, 54, 15, kRed);
    }
}

// An image of up to 8 x 8 distinct premultiplied pixels, some translucent.
std::vector<uint8_t> PatternPixels(int w, int h) {
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = vec.data() + (static_cast<size_t>(y) * w + x) * 4;
            const int a = (x + y) % 3 == 0 ? 128 : 255;
            p[0] = static_cast<uint8_t>((x * 30) * a / 255);
            p[1] = static_cast<uint8_t>((y * 30) * a / 255);
            p[2] = static_cast<uint8_t>((200 - x * y * 3) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return vec;
}

TEST_F(CanvasTest, ImagesCopyOneToOneAndScaleWithAlpha) {
    struct TCase {
        double dScale;  // of the canvas and the image
        double x, y;    // where the image goes, in layout pixels
    };
    for (const TCase& t : {TCase{1, 3, 2}, TCase{2, 1.5, 2}}) {
        SCOPED_TRACE(t.dScale);
        const int n = static_cast<int>(4 * t.dScale);
        const std::vector<uint8_t> vecPattern = PatternPixels(n, n);
        auto pImage = CreateImageFromPixels(vecPattern.data(), n, n, n * 4, t.dScale);
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(pImage->Width(), n);
        EXPECT_DOUBLE_EQ(pImage->LayoutWidth(), 4);
        CSurface s(static_cast<int>(20 * t.dScale), static_cast<int>(20 * t.dScale), t.dScale);
        ASSERT_TRUE(s.Valid());
        s.Canvas().DrawImage(*pImage, TRectF{0, 0, static_cast<double>(n), static_cast<double>(n)},
                             TRectF{t.x, t.y, t.x + 4, t.y + 4}, 1.0);
        // Pixels that map one to one are copied exactly, translucent ones included.
        const int ox = static_cast<int>(t.x * t.dScale);
        const int oy = static_cast<int>(t.y * t.dScale);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const uint8_t* p = vecPattern.data() + (static_cast<size_t>(y) * n + x) * 4;
                const TPixel got = s.At(ox + x, oy + y);
                EXPECT_EQ(got.b, p[0]) << x << "," << y;
                EXPECT_EQ(got.g, p[1]) << x << "," << y;
                EXPECT_EQ(got.r, p[2]) << x << "," << y;
                EXPECT_EQ(got.a, p[3]) << x << "," << y;
            }
        EXPECT_EQ(s.Alpha(ox - 1, oy), 0);
        EXPECT_EQ(s.Alpha(ox + n, oy), 0);
    }

    // Translated and clipped: the copy lands where the translation puts it, cut by
    // the clip.
    const std::vector<uint8_t> vecPattern = PatternPixels(4, 4);
    auto pPattern = CreateImageFromPixels(vecPattern.data(), 4, 4, 16, 1.0);
    ASSERT_NE(pPattern, nullptr);
    CSurface clipped(20, 20);
    ASSERT_TRUE(clipped.Valid());
    clipped.Canvas().Save();
    clipped.Canvas().Translate(2, 3);
    clipped.Canvas().ClipRect(TRectF{0, 0, 2, 4});
    clipped.Canvas().DrawImage(*pPattern, TRectF{0, 0, 4, 4}, TRectF{0, 0, 4, 4}, 1.0);
    clipped.Canvas().Restore();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint8_t* p = vecPattern.data() + (y * 4 + x) * 4;
            EXPECT_EQ(clipped.Alpha(2 + x, 3 + y), x < 2 ? p[3] : 0) << x << "," << y;
        }
    EXPECT_EQ(clipped.Alpha(1, 3), 0);
    EXPECT_EQ(clipped.Alpha(2, 2), 0);

    // Scaled up with half alpha: the colour at half strength, within the rectangle.
    const uint8_t green[4 * 4] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    auto pGreen = CreateImageFromPixels(green, 2, 2, 8, 1.0);
    ASSERT_NE(pGreen, nullptr);
    CSurface s(40, 40);
    ASSERT_TRUE(s.Valid());
    s.Canvas().DrawImage(*pGreen, TRectF{0, 0, 2, 2}, TRectF{10, 10, 30, 30}, 0.5);
    ExpectColour(s, 20, 20, 0x8000FF00, 3);
    ExpectColour(s, 10, 10, 0x8000FF00, 3);  // the edge pads, it does not fade
    ExpectColour(s, 29, 29, 0x8000FF00, 3);
    EXPECT_EQ(s.Alpha(9, 20), 0);
    EXPECT_EQ(s.Alpha(30, 20), 0);
    // No alpha, nothing drawn.
    s.Canvas().DrawImage(*pGreen, TRectF{0, 0, 2, 2}, TRectF{0, 0, 5, 5}, 0.0);
    EXPECT_EQ(s.Alpha(2, 2), 0);
}

TEST_F(CanvasTest, PartOfAnImageScalesWithoutItsNeighbours) {
    // Left half red, right half blue; the right half drawn four times as large.
    std::vector<uint8_t> vec(8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = vec.data() + (y * 8 + x) * 4;
            p[0] = x < 4 ? 0 : 255;
            p[1] = 0;
            p[2] = x < 4 ? 255 : 0;
            p[3] = 255;
        }
    auto pImage = CreateImageFromPixels(vec.data(), 8, 4, 32, 1.0);
    ASSERT_NE(pImage, nullptr);
    CSurface s(20, 20);
    ASSERT_TRUE(s.Valid());
    s.Canvas().DrawImage(*pImage, TRectF{4, 0, 8, 4}, TRectF{2, 2, 18, 18}, 1.0);
    // Filtering may mix in the red neighbour at the part's left edge (the first
    // magnified half source pixel, two canvas pixels); never further in.
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x) {
            const TPixel p = s.At(x, y);
            ASSERT_EQ(p.a, 255) << x << "," << y;
            if (x >= 4) {
                ASSERT_LE(p.r, 2) << "red bled in at " << x << "," << y;
            }
            ASSERT_GT(p.b, p.r) << x << "," << y;
        }
    EXPECT_EQ(s.Alpha(1, 10), 0);
    EXPECT_EQ(s.Alpha(18, 10), 0);
}

TEST_F(CanvasTest, PngRoundTripAndBadFiles) {
    CSurface s(24, 16);
    ASSERT_TRUE(s.Valid());
    s.Canvas().FillRect(TRectF{0, 0, 12, 16}, 0xFF336699);
    s.Canvas().FillRect(TRectF{12, 0, 20, 16}, 0x80FFCC00);
    const std::string strPath = TempFile("round.png");
    ASSERT_TRUE(SavePixelsAsPng(strPath, s.Bytes().data(), 24, 16, 24 * 4));
    auto pImage = LoadPngImage(strPath, 1.0);
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(pImage->Width(), 24);
    EXPECT_EQ(pImage->Height(), 16);
    CSurface back(24, 16);
    ASSERT_TRUE(back.Valid());
    back.Canvas().DrawImage(*pImage, TRectF{0, 0, 24, 16}, TRectF{0, 0, 24, 16}, 1.0);
    ExpectColour(back, 3, 3, 0xFF336699, 0);
    ExpectColour(back, 15, 9, 0x80FFCC00, 2);
    ExpectColour(back, 22, 9, 0, 0);
    // A picture for a scale of 2 covers half its pixels in layout pixels.
    auto pHalf = LoadPngImage(strPath, 2.0);
    ASSERT_NE(pHalf, nullptr);
    EXPECT_DOUBLE_EQ(pHalf->LayoutWidth(), 12);
    EXPECT_DOUBLE_EQ(pHalf->LayoutHeight(), 8);
    // Cut short: no image.
    std::filesystem::resize_file(FsPath(strPath), std::filesystem::file_size(FsPath(strPath)) / 2);
    EXPECT_EQ(LoadPngImage(strPath, 1.0), nullptr);
    std::filesystem::remove(FsPath(strPath));

    // Missing, not a PNG, an empty file: no image. No folder: no file.
    const std::string strText = TempFile("text.png");
    std::ofstream(FsPath(strText)) << "not a picture";
    const std::string strEmpty = TempFile("empty.png");
    std::ofstream(FsPath(strEmpty)).close();
    EXPECT_EQ(LoadPngImage(TempFile("missing.png"), 1.0), nullptr);
    EXPECT_EQ(LoadPngImage(strText, 1.0), nullptr);
    EXPECT_EQ(LoadPngImage(strEmpty, 1.0), nullptr);
    EXPECT_EQ(LoadPngImage("", 1.0), nullptr);
    std::filesystem::remove(FsPath(strText));
    std::filesystem::remove(FsPath(strEmpty));
    EXPECT_FALSE(
        SavePixelsAsPng(TempFile("no_such_folder") + "/x.png", s.Bytes().data(), 24, 16, 24 * 4));
}

// One line of text drawn into a fresh surface; the result and the surface.
struct TDrawn {
    bool bFitted = false;
    SIZE needed{};
    RECT ink{};
    int nInk = 0;
    std::vector<uint8_t> vecBytes;
};

TDrawn DrawIn(const TRectF& rc, const std::wstring& str, HFONT hFont, UINT nFlags, int w = 200,
              int h = 100, double dScale = 1.0) {
    CSurface s(static_cast<int>(w * dScale), static_cast<int>(h * dScale), dScale);
    TDrawn d;
    if (!s.Valid()) return d;
    d.bFitted = s.Canvas().DrawText(rc, str, hFont, 0xFF000000, nFlags, &d.needed);
    d.ink = s.InkBox();
    d.nInk = s.InkPixels();
    d.vecBytes = s.Bytes();
    return d;
}

class CanvasTextTest : public CanvasTest {
protected:
    void SetUp() override {
        CanvasTest::SetUp();
        m_hFont = CreateUIFont(L"", 16, false, false, false);
        ASSERT_NE(m_hFont, nullptr);
    }
    void TearDown() override {
        DeleteObject(m_hFont);
        CanvasTest::TearDown();
    }
    HFONT m_hFont = nullptr;
};

TEST_F(CanvasTextTest, OneLineMeasuresAndDrawsWithinItsExtent) {
    const SIZE hello = MeasureTextSingleLine(L"Hello", m_hFont);
    const SIZE world = MeasureTextSingleLine(L"Hello world", m_hFont);
    EXPECT_GT(hello.cx, 16);
    EXPECT_GT(world.cx, hello.cx + 16);
    EXPECT_GE(hello.cy, 16);
    EXPECT_LE(hello.cy, 32);
    EXPECT_EQ(MeasureTextSingleLine(L"", m_hFont).cx, 0);

    const TDrawn d = DrawIn(TRectF{10, 10, 190, 60}, L"Hello world", m_hFont, DT_SINGLELINE);
    EXPECT_TRUE(d.bFitted);
    EXPECT_NEAR(d.needed.cx, world.cx, 1);
    EXPECT_NEAR(d.needed.cy, world.cy, 1);
    EXPECT_GE(d.ink.left, 9);
    EXPECT_LE(d.ink.left, 13);
    EXPECT_LE(d.ink.right, 10 + world.cx + 1);
    EXPECT_GE(d.ink.top, 10);
    EXPECT_LE(d.ink.bottom, 10 + world.cy + 1);

    // Alignment: right and centre move the ink, vcenter and bottom move it down.
    const TDrawn right =
        DrawIn(TRectF{10, 10, 190, 90}, L"Hello", m_hFont, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
    EXPECT_GE(right.ink.right, 185);
    EXPECT_LE(right.ink.right, 191);
    EXPECT_GE(right.ink.bottom, 90 - hello.cy);
    EXPECT_LE(right.ink.bottom, 91);
    const TDrawn centre =
        DrawIn(TRectF{10, 10, 190, 90}, L"Hello", m_hFont, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    EXPECT_NEAR((centre.ink.left + centre.ink.right) / 2.0, 100, 3);
    EXPECT_NEAR((centre.ink.top + centre.ink.bottom) / 2.0, 50, 5);
}

TEST_F(CanvasTextTest, WrappingBreaksIntoLinesWithinTheWidth) {
    const std::wstring str = L"The quick brown fox jumps over the lazy dog again and again";
    const SIZE line = MeasureTextSingleLine(str, m_hFont);
    const SIZE wrapped = MeasureText(str, m_hFont, 120, DT_WORDBREAK);
    EXPECT_LE(wrapped.cx, 121);
    EXPECT_GE(wrapped.cy, 3 * line.cy - 2);
    // Without a width nothing wraps.
    EXPECT_NEAR(MeasureText(str, m_hFont, -1, DT_WORDBREAK).cy, line.cy, 1);
    // Line breaks of the text are kept unless the text is a single line.
    EXPECT_NEAR(MeasureText(L"one\ntwo", m_hFont, -1, 0).cy, 2 * line.cy, 2);
    EXPECT_NEAR(MeasureText(L"one\ntwo", m_hFont, -1, DT_SINGLELINE).cy, line.cy, 1);

    const TDrawn d = DrawIn(TRectF{10, 0, 130, 200}, str, m_hFont, DT_WORDBREAK, 200, 200);
    EXPECT_TRUE(d.bFitted);
    EXPECT_LE(d.ink.right, 132);
    EXPECT_GE(d.ink.bottom - d.ink.top, 2 * line.cy);
    // Too short for its lines: drawn cut, reported as not fitted.
    const TDrawn cut = DrawIn(TRectF{10, 0, 130, 20}, str, m_hFont, DT_WORDBREAK);
    EXPECT_FALSE(cut.bFitted);
    EXPECT_LE(cut.ink.bottom, 20);
    // A word longer than the width is broken inside.
    const SIZE word = MeasureText(L"Unbreakablewordwithoutanyspaces", m_hFont, 60, DT_WORDBREAK);
    EXPECT_LE(word.cx, 61);
    EXPECT_GE(word.cy, 2 * line.cy - 2);
}

TEST_F(CanvasTextTest, EllipsizedTextIsNotFittedAndStaysInside) {
    const std::wstring str = L"A rather long line that cannot fit";
    const SIZE full = MeasureTextSingleLine(str, m_hFont);
    const TDrawn d =
        DrawIn(TRectF{10, 10, 90, 40}, str, m_hFont, DT_SINGLELINE | DT_END_ELLIPSIS | DT_VCENTER);
    EXPECT_FALSE(d.bFitted);
    EXPECT_NEAR(d.needed.cx, full.cx, 1);
    EXPECT_GT(d.nInk, 20);
    EXPECT_LE(d.ink.right, 91);
    EXPECT_GE(d.ink.right, 70);  // the ellipsis ends near the right edge
    // Without an ellipsis it is clipped to the rectangle, and not fitted either.
    const TDrawn clipped = DrawIn(TRectF{10, 10, 90, 40}, str, m_hFont, DT_SINGLELINE);
    EXPECT_FALSE(clipped.bFitted);
    EXPECT_LE(clipped.ink.right, 91);
    // A text that fits is left whole.
    const TDrawn fits =
        DrawIn(TRectF{10, 10, 190, 40}, L"Short", m_hFont, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_TRUE(fits.bFitted);
    const TDrawn plain = DrawIn(TRectF{10, 10, 190, 40}, L"Short", m_hFont, DT_SINGLELINE);
    EXPECT_EQ(fits.vecBytes, plain.vecBytes);
}

TEST_F(CanvasTextTest, CaretOffsetsGrowAcrossTheLine) {
    const std::wstring str = L"Wide text, i.e. mixed";
    const std::vector<double> vec = MeasureCaretOffsets(str, m_hFont);
    ASSERT_EQ(vec.size(), str.size() + 1);
    EXPECT_DOUBLE_EQ(vec[0], 0);
    for (size_t i = 1; i < vec.size(); ++i) EXPECT_GT(vec[i], vec[i - 1]) << "at " << i;
    EXPECT_NEAR(vec.back(), MeasureTextSingleLine(str, m_hFont).cx, 2);
    // A character outside the basic plane is one caret stop, of two units where
    // wchar_t is UTF-16.
    const std::wstring strPair = L"a\U0001F600b";
    const std::vector<double> vecPair = MeasureCaretOffsets(strPair, m_hFont);
    ASSERT_EQ(vecPair.size(), strPair.size() + 1);
    const size_t nAfter = strPair.size() - 1;  // the offset after the character
    if (strPair.size() == 4) {
        EXPECT_DOUBLE_EQ(vecPair[2], vecPair[1]);
    }
    EXPECT_GT(vecPair[nAfter], vecPair[1]);
    EXPECT_GT(vecPair.back(), vecPair[nAfter]);
    EXPECT_EQ(MeasureCaretOffsets(L"", m_hFont), std::vector<double>{0.0});
}

TEST_F(CanvasTextTest, JapaneseAndChineseDrawTheirOwnGlyphs) {
    // Two texts of the same length in each language: missing glyphs would draw the
    // same empty boxes for both.
    struct TCase {
        const char* pszLanguage;
        const wchar_t* pszFirst;
        const wchar_t* pszSecond;
    };
    for (const TCase& t : {TCase{"ja", L"インストール", L"日本語の設定"},
                           TCase{"zh_CN", L"简体中文", L"安装程序"}}) {
        SCOPED_TRACE(t.pszLanguage);
        SetTextLanguage(t.pszLanguage);
        EXPECT_EQ(GetTextLanguage(), t.pszLanguage);
        HFONT hFont = CreateUIFont(L"", 20, false, false, false);
        ASSERT_NE(hFont, nullptr);
        const TDrawn a = DrawIn(TRectF{0, 0, 200, 50}, t.pszFirst, hFont, DT_SINGLELINE);
        const TDrawn b = DrawIn(TRectF{0, 0, 200, 50}, t.pszSecond, hFont, DT_SINGLELINE);
        EXPECT_GT(a.nInk, 60);
        EXPECT_GT(b.nInk, 60);
        EXPECT_NE(a.vecBytes, b.vecBytes);
        EXPECT_TRUE(a.bFitted);
        DeleteObject(hFont);
    }
    // The same in an English window, whose font is a Latin one (the language list
    // shows every language in its own script).
    SetTextLanguage("en");
    HFONT hLatin = CreateUIFont(L"", 20, false, false, false);
    ASSERT_NE(hLatin, nullptr);
    const TDrawn ja = DrawIn(TRectF{0, 0, 200, 50}, L"日本語", hLatin, DT_SINGLELINE);
    const TDrawn zh = DrawIn(TRectF{0, 0, 200, 50}, L"中文字", hLatin, DT_SINGLELINE);
    EXPECT_GT(ja.nInk, 60);
    EXPECT_NE(ja.vecBytes, zh.vecBytes);
    DeleteObject(hLatin);
}

TEST_F(CanvasTextTest, SymbolsMissingFromTheLanguagesFaceDrawFromAnother) {
    // A close button's cross in a Japanese or Chinese window: a face without the
    // glyphs draws the same empty box for a thin and a heavy cross.
    for (const char* pszLanguage : {"en", "ja", "zh_CN"}) {
        SCOPED_TRACE(pszLanguage);
        SetTextLanguage(pszLanguage);
        HFONT hFont = CreateUIFont(L"", 24, false, false, false);
        ASSERT_NE(hFont, nullptr);
        const TDrawn thin = DrawIn(TRectF{0, 0, 200, 50}, L"\u2715", hFont, DT_SINGLELINE);
        const TDrawn heavy = DrawIn(TRectF{0, 0, 200, 50}, L"\u2716", hFont, DT_SINGLELINE);
        EXPECT_GT(thin.nInk, 0);
        EXPECT_GT(heavy.nInk, thin.nInk);
        DeleteObject(hFont);
    }
    SetTextLanguage("en");
}

// A link's underline: a line of ink under the glyphs, across the text's width, on
// any back end (some GDI+ leave the font's underline out).
TEST_F(CanvasTextTest, UnderlinedTextHasALineBelowItsGlyphs) {
    HFONT hUnderlined = CreateUIFont(L"", 16, false, true, false);
    ASSERT_NE(hUnderlined, nullptr);
    const TDrawn plain = DrawIn(TRectF{10, 10, 190, 60}, L"EULA", m_hFont, DT_SINGLELINE);
    const TDrawn under = DrawIn(TRectF{10, 10, 190, 60}, L"EULA", hUnderlined, DT_SINGLELINE);
    DeleteObject(hUnderlined);
    ASSERT_GT(plain.nInk, 0);
    EXPECT_GT(under.ink.bottom, plain.ink.bottom);
    const int nTextWidth = plain.ink.right - plain.ink.left;
    int nWidestRow = 0;
    for (int y = plain.ink.bottom; y < under.ink.bottom; ++y) {
        int n = 0;
        for (int x = 0; x < 200; ++x)
            n += under.vecBytes[(static_cast<size_t>(y) * 200 + x) * 4 + 3] > 128;
        nWidestRow = std::max(nWidestRow, n);
    }
    EXPECT_GE(nWidestRow, nTextWidth * 8 / 10) << "text " << nTextWidth << " px wide";
}

TEST_F(CanvasTextTest, JapaneseWrapsBetweenWordsNotInsideKatakanaOrKanji) {
    SetTextLanguage("ja");
    HFONT hFont = CreateUIFont(L"", 16, false, false, false);
    ASSERT_NE(hFont, nullptr);
    // The width holds the kana and two katakana of the next word: breaking between
    // any two characters would put those on the first line.
    const SIZE first = MeasureTextSingleLine(L"ここではまず", hFont);
    const SIZE eight = MeasureTextSingleLine(L"ここではまずイン", hFont);
    const SIZE word = MeasureTextSingleLine(L"インストール", hFont);
    const SIZE wrapped =
        MeasureText(L"ここではまずインストール", hFont, eight.cx + 2, DT_WORDBREAK);
    EXPECT_GE(wrapped.cy, 2 * first.cy - 2);
    EXPECT_LE(wrapped.cx, std::max(first.cx, word.cx) + 1);
    EXPECT_LT(wrapped.cx, eight.cx - 8);
    // The same for a kanji word.
    const SIZE kanji = MeasureTextSingleLine(L"ここではまず設定", hFont);
    const SIZE wrappedKanji =
        MeasureText(L"ここではまず設定画面", hFont, kanji.cx + 2, DT_WORDBREAK);
    EXPECT_GE(wrappedKanji.cy, 2 * first.cy - 2);
    EXPECT_LT(wrappedKanji.cx, kanji.cx - 8);
    DeleteObject(hFont);
}

TEST_F(CanvasTextTest, FamiliesThatExistNowhereStillDraw) {
    for (const char* pszLanguage : {"en", "ja", "zh_CN"}) {
        SCOPED_TRACE(pszLanguage);
        SetTextLanguage(pszLanguage);
        HFONT hFont = CreateUIFont(L"No Such Family Anywhere", 16, true, true, true);
        ASSERT_NE(hFont, nullptr);
        EXPECT_GT(MeasureTextSingleLine(L"Hello", hFont).cx, 10);
        EXPECT_GT(DrawIn(TRectF{0, 0, 200, 40}, L"Hello", hFont, DT_SINGLELINE).nInk, 20);
        DeleteObject(hFont);
    }
    // Sizes outside what a screen shows are clamped, not refused.
    HFONT hTiny = CreateUIFont(L"", -5, false, false, false);
    ASSERT_NE(hTiny, nullptr);
    EXPECT_GE(MeasureTextSingleLine(L"Hello", hTiny).cx, 0);
    DeleteObject(hTiny);
}

TEST_F(CanvasTest, ScaleTwoDrawsAtDoubleSize) {
    CSurface one(60, 60, 1.0);
    CSurface two(120, 120, 2.0);
    ASSERT_TRUE(one.Valid());
    ASSERT_TRUE(two.Valid());
    EXPECT_DOUBLE_EQ(two.Canvas().Scale(), 2.0);
    for (CSurface* s : {&one, &two}) {
        s->Canvas().Translate(5, 5);
        s->Canvas().FillRect(TRectF{0, 0, 10, 10}, kRed);
        s->Canvas().FillRoundRect(TRectF{20, 0, 50, 30}, 6, 6, kBlue);
    }
    ExpectColour(two, 10, 10, kRed);
    ExpectColour(two, 29, 29, kRed);
    EXPECT_EQ(two.Alpha(30, 29), 0);
    EXPECT_EQ(two.Alpha(9, 10), 0);
    // The rounded rectangle's edge at scale 2 is twice as long in device pixels.
    EXPECT_NEAR(two.Coverage(), 4 * one.Coverage(),
                EdgeTolerance(2 * (2 * 120 - 8 * 12 + 2 * kPi * 12)));

    HFONT hFont = CreateUIFont(L"", 14, false, false, false);
    const TDrawn a = DrawIn(TRectF{0, 0, 200, 40}, L"Scale", hFont, DT_SINGLELINE, 200, 40, 1.0);
    const TDrawn b = DrawIn(TRectF{0, 0, 200, 40}, L"Scale", hFont, DT_SINGLELINE, 200, 40, 2.0);
    EXPECT_NEAR(b.ink.right - b.ink.left, 2 * (a.ink.right - a.ink.left), 3);
    EXPECT_NEAR(b.ink.bottom - b.ink.top, 2 * (a.ink.bottom - a.ink.top), 3);
    // The extent stays in layout pixels (glyphs fitted to the device pixels may make
    // a pixel of difference).
    EXPECT_NEAR(b.needed.cx, a.needed.cx, 1);
    DeleteObject(hFont);
}

// Effects draw their masks on their own thread while the window draws: two threads
// drawing at once get what one thread alone gets.
TEST_F(CanvasTest, TwoThreadsDrawAtOnce) {
    auto draw = [](CSurface& s, HFONT hFont) {
        ICanvas& c = s.Canvas();
        c.MoveTo(40, 40);
        c.LineTo(40, 5);
        c.Arc(40, 40, 35, -kPi / 2, kPi / 3);
        c.ClosePath();
        c.FillPath(0xFF102030);
        c.FillRoundRect(TRectF{5, 60, 75, 75}, 4, 4, 0x80FF8000);
        c.DrawText(TRectF{0, 0, 80, 20}, L"Mask", hFont, 0xFFFFFFFF, DT_SINGLELINE, nullptr);
    };
    HFONT hFont = CreateUIFont(L"", 12, false, false, false);
    CSurface reference(80, 80);
    ASSERT_TRUE(reference.Valid());
    draw(reference, hFont);
    const std::vector<uint8_t> vecReference = reference.Bytes();

    constexpr int kRounds = 40;
    int nMismatches[2] = {0, 0};
    auto worker = [&](int nThread) {
        for (int i = 0; i < kRounds; ++i) {
            CSurface s(80, 80);
            if (!s.Valid()) {
                ++nMismatches[nThread];
                continue;
            }
            draw(s, hFont);
            if (s.Bytes() != vecReference) ++nMismatches[nThread];
        }
    };
    std::thread other(worker, 1);
    worker(0);
    other.join();
    EXPECT_EQ(nMismatches[0], 0);
    EXPECT_EQ(nMismatches[1], 0);
    DeleteObject(hFont);
}

}  // namespace
