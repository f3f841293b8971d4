// Canvas repaint speed, on whichever back end the target has (cairo and Pango on
// Linux, GDI+ on Windows): one repaint of a 650 x 520 page like the options
// window's (a gradient background, panels and buttons with rounded corners,
// pictures with alpha, a dozen lines of text and a wrapped paragraph), beside a
// plain fill of the same canvas (the floor of any repaint). Both at scale 1 and at
// scale 2 (1300 x 1040 pixels).
//
//   bench_canvas [repaints]       default 200
//
// Prints the median and the 90th percentile of each, in milliseconds; then what one
// call of each kind the page and a transition frame make costs at scale 1 (median,
// microseconds), to show where a back end spends a repaint.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/Canvas.h"
#ifndef _WIN32
#include "toolkit/Gdi.h"  // DeleteObject
#endif

using namespace DuiLib;
using Clock = std::chrono::steady_clock;

namespace {

// A picture of w x h pixels: a soft disc on a translucent square, premultiplied.
std::unique_ptr<IRenderImage> MakePicture(int w, int h) {
    // Four bytes per pixel with rows packed and no padding, which is why the stride passed below
    // is w * 4, for example 192 bytes for the 48-pixel logo.
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // dx and dy run from about -0.5 to 0.5 across the picture and are measured at pixel
            // centres. Pixels with dx² + dy² under 0.2 form the opaque disc, and the rest get
            // alpha 96. For the 48 x 48 logo, pixel (0, 0) gives dx = dy ≈ -0.49 and a sum near
            // 0.48, so it is translucent. The centre pixel (24, 24) is opaque.
            const double dx = (x + 0.5) / w - 0.5;
            const double dy = (y + 0.5) / h - 0.5;
            const int a = dx * dx + dy * dy < 0.2 ? 255 : 96;
            uint8_t* p = vec.data() + (static_cast<size_t>(y) * w + x) * 4;
            // The colour channels are multiplied by a / 255 so they stay premultiplied: at alpha
            // 96 the first channel is 220 * 96 / 255 = 82 in integer arithmetic, and at 255 it
            // stays 220.
            p[0] = static_cast<uint8_t>(220 * a / 255);
            p[1] = static_cast<uint8_t>((x * 255 / w) * a / 255);
            p[2] = static_cast<uint8_t>((y * 255 / h) * a / 255);
            p[3] = static_cast<uint8_t>(a);
        }
    return CreateImageFromPixels(vec.data(), w, h, w * 4, 1.0);
}

// Holds the fonts and pictures that every repaint and every timed operation share. main creates
// them once and checks that none is null before any use.
struct TPage {
    HFONT hTitle = nullptr;
    HFONT hBody = nullptr;
    std::unique_ptr<IRenderImage> pLogo;    // drawn at its size
    std::unique_ptr<IRenderImage> pBanner;  // drawn scaled
};

// Draws one page in 650 x 520 units and makes the same calls whatever scale the canvas was created
// with.
void Repaint(ICanvas& c, const TPage& page) {
    // Save and Restore bracket the rounded clip, so the next repaint starts from an unclipped
    // canvas.
    c.Save();
    c.ClipRoundRect(TRectF{0, 0, 650, 520}, 8, 8);
    c.Clear();
    c.FillGradient(TRectF{0, 0, 650, 520}, 0xFFF7F9FC, 0xFFE6ECF5, true);
    c.FillRect(TRectF{0, 0, 650, 40}, 0xFF1F2937);
    c.DrawText(TRectF{16, 0, 400, 40}, L"Corvanta Reelwright Setup", page.hTitle, 0xFFFFFFFF,
               DT_SINGLELINE | DT_VCENTER, nullptr);
    // The 64 x 32 banner is stretched to 610 x 144, while the logo keeps 48 x 48.
    c.DrawImage(*page.pBanner, TRectF{0, 0, 64, 32}, TRectF{20, 56, 630, 200}, 1.0);
    c.DrawImage(*page.pLogo, TRectF{0, 0, 48, 48}, TRectF{36, 72, 84, 120}, 0.8);
    static const wchar_t* const s_lines[] = {
        L"Install location",
        L"C:\\Program Files\\Corvanta\\Reelwright",
        L"Language",
        L"English",
        L"Create a desktop shortcut",
        L"Start the editor when setup ends",
        L"Space required: 2.4 GB",
        L"Space available: 118 GB",
        L"Edition",
        L"64-bit",
        L"Version 3.2.1",
        L"Privacy statement",
    };
    // Lays out twelve labels in two columns, at x 40 for even i and 330 for odd i. Row i / 2
    // starts at y = 214 + 20 * (i / 2), so i = 0 and 1 share y 214 and i = 10 and 11 share y 314.
    // The last row ends at 334, above the panel at 340.
    for (int i = 0; i < 12; ++i) {
        const double y = 214 + 20 * (i / 2);
        const double x = i % 2 == 0 ? 40 : 330;
        c.DrawText(TRectF{x, y, x + 280, y + 20}, s_lines[i], page.hBody, 0xFF374151,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, nullptr);
    }
    c.FillRoundRect(TRectF{30, 340, 620, 420}, 6, 6, 0xFFFFFFFF);
    c.StrokeRoundRect(TRectF{30, 340, 620, 420}, 6, 6, 1, 0xFFD0D5DD);
    c.DrawText(TRectF{40, 346, 610, 414},
               L"By installing you accept the licence terms. The installer downloads the "
               L"product from the content host and checks every file before it runs.",
               page.hBody, 0xFF4B5563, DT_WORDBREAK, nullptr);
    // Draws three 120 x 34 buttons 130 units apart, at x 250–370, 380–500 and 510–630. Only the
    // third, Install Now, gets the accent fill and white text.
    for (int i = 0; i < 3; ++i) {
        const TRectF rc{250.0 + 130 * i, 456, 370.0 + 130 * i, 490};
        c.FillRoundRect(rc, 10, 10, i == 2 ? 0xFF3D7BFF : 0xFFE5E7EB);
        c.DrawText(rc, i == 2 ? L"Install Now" : (i == 1 ? L"Options" : L"Cancel"), page.hBody,
                   i == 2 ? 0xFFFFFFFF : 0xFF1F2329, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                   nullptr);
    }
    c.DrawImage(*page.pLogo, TRectF{0, 0, 48, 48}, TRectF{590, 460, 614, 484}, 0.5);
    c.Restore();
    // Flush ends each repaint, as it ends each timed operation in PrintOperations, so every figure
    // stops at the same point.
    c.Flush();
}

struct TFigures {
    double dMedianMs = 0;
    double dP90Ms = 0;
};

// Calls f once untimed, then nRounds times, and takes the median and 90th percentile of the sorted
// times by index. For 200 rounds these are element 100 and element 180, and for one round both are
// element 0. nRounds must be at least 1 so the vector is not empty; main clamps it.
template <typename F>
TFigures Time(int nRounds, F f) {
    std::vector<double> vecMs;
    f();  // warm: fonts, glyph caches
    for (int i = 0; i < nRounds; ++i) {
        const auto tp = Clock::now();
        f();
        vecMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - tp).count());
    }
    std::sort(vecMs.begin(), vecMs.end());
    return TFigures{vecMs[vecMs.size() / 2], vecMs[vecMs.size() * 9 / 10]};
}

// One call of each kind, timed alone on a 650 x 520 canvas at scale 1.
void PrintOperations(int nRounds, const TPage& page) {
    constexpr int w = 650;
    constexpr int h = 520;
    std::vector<uint8_t> vecPixels(static_cast<size_t>(w) * h * 4);
    std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vecPixels.data(), w, h, w * 4, 1.0);
    // Uses its own 650 x 520 buffer at scale 1, apart from main's canvases. Without a canvas or a
    // frame picture, nothing is printed.
    if (!pCanvas) return;
    ICanvas& c = *pCanvas;
    // A transition frame: the stage's picture (the whole window's size here) drawn
    // one to one over the window.
    std::vector<uint8_t> vecFrame(static_cast<size_t>(w) * h * 4, 0xFF);
    // Every byte of the frame is 0xFF, so every channel, alpha included, is full.
    std::unique_ptr<IRenderImage> pFrame = CreateImageFromPixels(vecFrame.data(), w, h, w * 4, 1.0);
    if (!pFrame) return;
    struct TOperation {
        const char* pszName;
        std::function<void()> fn;
    };
    // The operations draw on the same canvas one after another, so each starts from whatever
    // pixels the previous one left.
    const TOperation ops[] = {
        {"fill 650x520 opaque",
         [&] {
             c.FillRect(TRectF{0, 0, w, h}, 0xFF808080);
         }},
        {"fill 650x520 translucent",
         [&] {
             c.FillRect(TRectF{0, 0, w, h}, 0x80808080);
         }},
        {"fill 120x34",
         [&] {
             c.FillRect(TRectF{250, 456, 370, 490}, 0xFFE5E7EB);
         }},
        {"clear 650x520", [&] { c.Clear(); }},
        {"gradient 650x520",
         [&] {
             c.FillGradient(TRectF{0, 0, w, h}, 0xFFF7F9FC, 0xFFE6ECF5, true);
         }},
        {"round rect 120x34",
         [&] {
             // ~0u sets every bit, giving 0xFFFFFFFF, the same value as the white panel fill in
             // Repaint.
             c.FillRoundRect(TRectF{250, 456, 370, 490}, 10, 10, ~0u);
         }},
        {"round rect stroke 590x80",
         [&] {
             c.StrokeRoundRect(TRectF{30, 340, 620, 420}, 6, 6, 1, 0xFFD0D5DD);
         }},
        {"circle 8x8 (radio dot)",
         [&] {
             // A full turn of radius 4 around (104, 104), closed and filled, makes an 8 x 8 disc.
             c.Arc(104, 104, 4, 0, 2 * 3.14159265358979);
             c.ClosePath();
             c.FillPath(0xFF3D7BFF);
         }},
        {"stroke check mark",
         [&] {
             // Two segments, from (10, 20) to (14, 24) to (22, 14), stroked 1.6 units wide in
             // round line style.
             c.MoveTo(10, 20);
             c.LineTo(14, 24);
             c.LineTo(22, 14);
             c.StrokePath(1.6, 0xFF6B7380, ELineStyle::Round);
         }},
        {"save, clip round, restore",
         [&] {
             // Nothing is drawn between Save and Restore, so only the clip's cost is measured.
             c.Save();
             c.ClipRoundRect(TRectF{0, 0, w, h}, 8, 8);
             c.Restore();
         }},
        {"save, clip rect, restore",
         [&] {
             c.Save();
             c.ClipRect(TRectF{20, 20, 300, 200});
             c.Restore();
         }},
        {"image 48x48 one to one",
         [&] {
             c.DrawImage(*page.pLogo, TRectF{0, 0, 48, 48}, TRectF{36, 72, 84, 120}, 1.0);
         }},
        {"image 64x32 scaled to 610x144",
         [&] {
             c.DrawImage(*page.pBanner, TRectF{0, 0, 64, 32}, TRectF{20, 56, 630, 200}, 1.0);
         }},
        {"transition frame 650x520 one to one",
         [&] {
             c.DrawImage(*pFrame, TRectF{0, 0, w, h}, TRectF{0, 0, w, h}, 1.0);
         }},
        {"text one line",
         [&] {
             c.DrawText(TRectF{40, 214, 320, 234}, L"Space available: 118 GB", page.hBody,
                        0xFF374151, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS, nullptr);
         }},
        {"text wrapped paragraph",
         [&] {
             c.DrawText(TRectF{40, 346, 610, 414},
                        L"By installing you accept the licence terms. The installer downloads "
                        L"the product from the content host and checks every file before it "
                        L"runs.",
                        page.hBody, 0xFF4B5563, DT_WORDBREAK, nullptr);
         }},
    };
    std::printf("one call at scale 1 (us, median)\n");
    for (const TOperation& op : ops) {
        // Flush sits inside the timed closure, so each figure includes it. The median is printed
        // in microseconds, that is milliseconds times 1000.
        const TFigures f = Time(nRounds, [&] {
            op.fn();
            c.Flush();
        });
        std::printf("  %-40s %10.1f\n", op.pszName, f.dMedianMs * 1e3);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // A missing count gives 200. A count that is zero, negative or not a number (atoi then returns
    // 0) is raised to 1, which Time needs.
    const int nRounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    TPage page;
    page.hTitle = CreateUIFont(L"", 15, true, false, false);
    page.hBody = CreateUIFont(L"", 13, false, false, false);
    page.pLogo = MakePicture(48, 48);
    page.pBanner = MakePicture(64, 32);
    // Without both fonts and both pictures the bench stops with status 1.
    if (!page.hTitle || !page.hBody || !page.pLogo || !page.pBanner) {
        std::fprintf(stderr, "bench_canvas: no fonts or pictures\n");
        return 1;
    }
    std::printf("canvas repaint, %d rounds each (ms: median, 90th percentile)\n", nRounds);
    // At scale 2 the buffer is 1300 x 1040 pixels, 5200 bytes a row and 5,408,000 bytes in all.
    // Repaint and the plain fill still use 650 x 520 units, because the canvas is given dScale.
    for (double dScale : {1.0, 2.0}) {
        const int w = static_cast<int>(650 * dScale);
        const int h = static_cast<int>(520 * dScale);
        std::vector<uint8_t> vecPixels(static_cast<size_t>(w) * h * 4);
        std::unique_ptr<ICanvas> pCanvas = CreatePixelCanvas(vecPixels.data(), w, h, w * 4, dScale);
        if (!pCanvas) {
            std::fprintf(stderr, "bench_canvas: no canvas\n");
            return 1;
        }
        const TFigures page1 = Time(nRounds, [&] { Repaint(*pCanvas, page); });
        const TFigures fill = Time(nRounds, [&] {
            // The plain fill covers the same 650 x 520 units as the page and flushes the same way,
            // so the two figures can be compared.
            pCanvas->FillRect(TRectF{0, 0, 650, 520}, 0xFF808080);
            pCanvas->Flush();
        });
        std::printf("  scale %.0f (%d x %d): page %.3f / %.3f   plain fill %.3f / %.3f\n", dScale,
                    w, h, page1.dMedianMs, page1.dP90Ms, fill.dMedianMs, fill.dP90Ms);
    }
    // The per-operation figures come after both scales, on their own canvas at scale 1.
    PrintOperations(nRounds, page);
    // The fonts are released by hand, while the pictures go with page's unique_ptrs.
    DeleteObject(page.hTitle);
    DeleteObject(page.hBody);
    return 0;
}
