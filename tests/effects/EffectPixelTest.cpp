// Pixel routines and spring motions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "effects/Damp.h"
#include "effects/PixelOps.h"
#include "tests/effects/TestPicture.h"

namespace {

// 0.3 * 65536 = 19660.8, which truncates to 19660. An alpha of 200 becomes 200 * 19660 >> 16 = 59,
// not 60.
TEST(PixelOps, ScaleAlphaUsesSixteenSixteenFixedPointAndKeepsColours) {
    auto vec = MakePicture(5, 3);
    const auto vecBefore = vec;
    ScaleAlpha(vec.data(), 5, 3, 0.3);
    const uint32_t nFixed = static_cast<uint32_t>(0.3 * 65536.0);
    for (size_t i = 0; i < vec.size(); i += 4) {
        EXPECT_EQ(vec[i + 3], (vecBefore[i + 3] * nFixed) >> 16);
        // Only byte 3 of each four-byte pixel may change; the three colour bytes must match the
        // originals.
        EXPECT_EQ(std::memcmp(&vec[i], &vecBefore[i], 3), 0);
    }
    // A factor of 0 gives a multiplier of 0, so all 15 pixels end fully transparent.
    ScaleAlpha(vec.data(), 5, 3, 0.0);
    EXPECT_TRUE(AllTransparent(vec.data(), 15));
}

TEST(PixelOps, BlitRectCopiesOverlappingRowsWithoutSmearing) {
    const int w = 4, h = 6;
    auto vec = MakePicture(w, h);
    const auto vecBefore = vec;
    // Move rows 0..3 down by two rows within the same picture.
    BlitRect(vec.data(), w * 4, 0, 2, w, 6, vec.data(), w * 4, 0, 0);
    for (int y = 2; y < 6; ++y)
        EXPECT_EQ(std::memcmp(&vec[static_cast<size_t>(y) * w * 4],
                              &vecBefore[static_cast<size_t>(y - 2) * w * 4], w * 4),
                  0)
            << y;
}

TEST(PixelOps, CopyRectClippedStaysInsideThePicture) {
    const int w = 7, h = 5;
    auto vecSrc = MakePicture(w, h);
    for (const auto& [dx, dy] :
         {std::pair{-100, 0}, std::pair{6, 4}, std::pair{-3, -2}, std::pair{1000, 1000}}) {
        // Four guard bytes of 0xEE sit on each side of the picture. The outermost ones must
        // survive every shift, including shifts far outside the picture.
        std::vector<uint8_t> vecDst(vecSrc.size() + 8, 0xEE);
        DrawShifted(vecDst.data() + 4, vecSrc.data(), w, h, dx, dy);
        EXPECT_EQ(vecDst[0], 0xEE);
        EXPECT_EQ(vecDst[vecDst.size() - 1], 0xEE);
    }
}

TEST(PixelOps, DrawQuadOnThePictureRectangleReproducesThePicture) {
    const int w = 33, h = 17;
    auto vecSrc = MakePicture(w, h);
    std::vector<uint8_t> vecDst(vecSrc.size(), 0);
    const _tagPointF quad[4] = {{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    DrawQuad(vecDst.data(), w, h, vecSrc.data(), 0, 0, w, h, quad, 256, 256, false);
    // A quad on exactly the picture's rectangle must give a byte-for-byte copy.
    EXPECT_EQ(vecDst, vecSrc);

    // A quad at half size in the top-left corner leaves the rest untouched.
    std::vector<uint8_t> vecHalf(vecSrc.size(), 0);
    const _tagPointF small[4] = {{0, 0}, {w / 2.0, 0}, {w / 2.0, h / 2.0}, {0, h / 2.0}};
    DrawQuad(vecHalf.data(), w, h, vecSrc.data(), 0, 0, w, h, small);
    // This is the bottom-right pixel's alpha byte: ((16 * 33 + 32) * 4 + 3 = 2243).
    EXPECT_EQ(vecHalf[(static_cast<size_t>(h - 1) * w + (w - 1)) * 4 + 3], 0);
    EXPECT_GT(vecHalf[3], 0);
}

TEST(PixelOps, DrawQuadIgnoresDegenerateAndFarAwayQuads) {
    const int w = 10, h = 10;
    auto vecSrc = MakePicture(w, h);
    std::vector<uint8_t> vecDst(vecSrc.size(), 0);
    const _tagPointF line[4] = {{0, 0}, {10, 10}, {10, 10}, {0, 0}};
    DrawQuad(vecDst.data(), w, h, vecSrc.data(), 0, 0, w, h, line);
    const _tagPointF far[4] = {{1e9, 1e9}, {2e9, 1e9}, {2e9, 2e9}, {1e9, 2e9}};
    DrawQuad(vecDst.data(), w, h, vecSrc.data(), 0, 0, w, h, far);
    const double dNan = std::nan("");
    const _tagPointF bad[4] = {{dNan, 0}, {10, 0}, {10, 10}, {0, 10}};
    DrawQuad(vecDst.data(), w, h, vecSrc.data(), 0, 0, w, h, bad);
    // A zero-area quad, a quad about 1e9 pixels away, and a quad with a NaN corner must all leave
    // every pixel untouched.
    EXPECT_TRUE(AllTransparent(vecDst.data(), 100));
}

TEST(PixelOps, PremultiplyFrameScalesColoursByAlphaIntoAStridedBuffer) {
    const uint8_t frame[8] = {200, 100, 50, 128, 10, 20, 30, 255};
    uint8_t out[2 * 12];
    std::memset(out, 0xEE, sizeof out);
    // The output rows are 12 bytes apart, while the frame's two pixels lie next to each other.
    PremultiplyFrame(out, 12, frame, 1, 2);
    // Each colour is scaled by alpha 128 out of 255: 200 becomes 100, 100 becomes 50, and 50
    // becomes 25. With alpha 255 the colours stay as they were.
    const uint8_t first[4] = {100, 50, 25, 128};
    const uint8_t second[4] = {10, 20, 30, 255};
    EXPECT_EQ(std::memcmp(out, first, 4), 0);
    EXPECT_EQ(std::memcmp(out + 12, second, 4), 0);
    EXPECT_EQ(out[4], 0xEE);  // the row's padding is left alone
}

TEST(Motion, SpringsFollowTheirFormulas) {
    Motion::CUnderDamp under;
    under.SetAmplitude(64);
    under.SetDamping(0.9f);
    under.SetOmega(2);
    for (float t : {0.0f, 0.5f, 1.7f, 6.0f})
        EXPECT_NEAR(under.Value(t),
                    64 * std::exp(-0.9f * t) * std::cos(std::sqrt(4.0f - 0.81f) * t), 1e-3)
            << t;
    EXPECT_FLOAT_EQ(under.GetOmega(), 2.0f);

    Motion::CCriticalDamp critical;
    EXPECT_FLOAT_EQ(critical.GetOmega(), 1.0f);
    // By default C0 = C1 = 40, β = 1 and Value(t) = (C0 + C1·t)·e^(−βt), so Value(1) = 80/e ≈
    // 29.43.
    EXPECT_FLOAT_EQ(critical.Value(0), 40.0f);                          // C0 = A
    EXPECT_NEAR(critical.Value(1), (40 + 40) * std::exp(-1.0f), 1e-4);  // C1 = A, beta = 1
    critical.SetC0(441);
    critical.SetC1(0);
    critical.SetDamping(0.9f);
    // 441·e^(−1.8) ≈ 72.9.
    EXPECT_NEAR(critical.Value(2), 441 * std::exp(-1.8f), 1e-2);
}

TEST(Motion, OverDampedSpringDecaysInsteadOfGivingNoNumber) {
    Motion::CUnderDamp spring;
    spring.SetDamping(3);
    spring.SetOmega(2);
    // With ζ = 3 and ω = 2, ω² − ζ² = −5. The test expects the default amplitude 40 times e^(−3) ≈
    // 1.99, a finite value rather than NaN.
    const float v = spring.Value(1);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(v, 40 * std::exp(-3.0f), 1e-4);
}

}  // namespace
