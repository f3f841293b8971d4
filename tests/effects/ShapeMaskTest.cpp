// Shape masks drawn through the mask painter: coverage where the paths are, a cleared mask
// for each drawing, no mask without a painter, and drawings on two threads at once.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "effects/ShapeMask.h"
#include "ui/mask/CanvasMaskPainter.h"

namespace {

// A pie slice from the top, clockwise over the share p of the circle, as the clock wipe draws.
std::vector<uint8_t> PieMask(int w, int h, double p) {
    CShapeMask mask;
    if (!mask.Create(w, h)) return {};
    if (IMaskPath* pPath = mask.Begin()) {
        const double dTop = -std::numbers::pi / 2;
        pPath->MoveTo(w / 2.0, h / 2.0);
        pPath->Arc(w / 2.0, h / 2.0, std::hypot(w, h) / 2 + 2, dTop,
                   dTop + 2 * std::numbers::pi * p);
        pPath->ClosePath();
        pPath->Fill();
    }
    mask.End();
    std::vector<uint8_t> vecBytes;
    for (int y = 0; y < h; ++y) {
        const uint8_t* pRow = mask.Data() + static_cast<size_t>(y) * mask.Stride();
        vecBytes.insert(vecBytes.end(), pRow, pRow + w);
    }
    return vecBytes;
}

TEST(ShapeMask, FilledPathsCoverTheirInsideAndEachDrawingStartsCleared) {
    CShapeMask mask;
    ASSERT_TRUE(mask.Create(8, 6));
    IMaskPath* pPath = mask.Begin();
    ASSERT_NE(pPath, nullptr);
    pPath->MoveTo(2, 1);
    pPath->LineTo(6, 1);
    pPath->LineTo(6, 5);
    pPath->LineTo(2, 5);
    pPath->ClosePath();
    pPath->Fill();
    mask.End();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool bInside = x >= 2 && x < 6 && y >= 1 && y < 5;
            EXPECT_EQ(mask.Data()[y * mask.Stride() + x], bInside ? 255 : 0) << x << "," << y;
        }
    }
    // A path that is built but never filled covers nothing.
    pPath = mask.Begin();
    ASSERT_NE(pPath, nullptr);
    pPath->MoveTo(0, 0);
    pPath->LineTo(8, 0);
    pPath->LineTo(8, 6);
    pPath->ClosePath();
    mask.End();
    for (int i = 0; i < 6 * mask.Stride(); ++i) EXPECT_EQ(mask.Data()[i], 0) << i;
}

TEST(ShapeMask, WithoutAPainterOrWithAnEmptySizeThereIsNoMask) {
    std::shared_ptr<IMaskPainter> pSaved = GetMaskPainter();
    SetMaskPainter(nullptr);
    CShapeMask mask;
    EXPECT_FALSE(mask.Create(8, 6));
    EXPECT_FALSE(mask.IsValid());
    SetMaskPainter(pSaved);
    EXPECT_FALSE(mask.Create(0, 6));
    EXPECT_FALSE(mask.Create(8, -1));
    EXPECT_TRUE(mask.Create(8, 6));
}

TEST(ShapeMask, TwoThreadsDrawTheSameMasksAsOneThreadDoes) {
    constexpr int kSteps = 12;
    std::vector<std::vector<uint8_t>> vecWant;
    for (int i = 0; i < kSteps; ++i) vecWant.push_back(PieMask(240, 160, (i + 1.0) / kSteps));
    ASSERT_FALSE(vecWant[0].empty());
    // The half-way mask covers about half of the picture.
    size_t nCovered = 0;
    for (uint8_t b : vecWant[kSteps / 2 - 1]) nCovered += b;
    EXPECT_NEAR(static_cast<double>(nCovered) / (255.0 * 240 * 160), 0.5, 0.02);
    std::vector<std::vector<uint8_t>> vecGot[2];
    auto draw = [&](int nThread) {
        for (int n = 0; n < 3; ++n)
            for (int i = 0; i < kSteps; ++i)
                vecGot[nThread].push_back(PieMask(240, 160, (i + 1.0) / kSteps));
    };
    std::thread a(draw, 0);
    std::thread b(draw, 1);
    a.join();
    b.join();
    for (const auto& vecThread : vecGot) {
        ASSERT_EQ(vecThread.size(), 3u * kSteps);
        for (size_t k = 0; k < vecThread.size(); ++k)
            EXPECT_EQ(vecThread[k], vecWant[k % kSteps]) << k;
    }
}

}  // namespace
