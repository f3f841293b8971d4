// One validator for the whole catalogue: every number from 2 to 85, shown and hidden, on
// pictures of several sizes. Each run must finish in a bounded number of frames that matches
// the catalogue, write nothing outside the picture, show something other than its end state
// in its first frame, and end on the picture itself (show) or on nothing (hide).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "effects/WndEffect.h"
#include "tests/effects/TestPicture.h"

namespace {

// Frames the catalogue gives number n on a w x h picture; 0 for the spring motions, which
// run until they settle.
int ExpectedFrames(int n, int w, int h, bool bShow) {
    auto Slide = [](int d) { return d % 10 == 0 ? 11 : 12; };
    auto Scan = [](int d) { return d % 10 == 0 ? 10 : 11; };
    auto Blinds = [](int d) { return std::min(std::max(d / 10, 1), 20); };
    auto Special = [](int d) { return d < 210 ? 10 : 20; };
    if (n >= 2 && n <= 5) return 25;
    if (n == 6) {
        const int b = std::max(1, std::min(w, h) / 10);
        return ((w + b - 1) / b) * ((h + b - 1) / b);
    }
    if (n == 7 || n == 8 || n == 11) return Slide(w);
    if (n == 9 || n == 10 || n == 12) return Slide(h);
    if (n == 13) return Blinds(h);
    if (n == 14) return Blinds(w);
    if (n == 15) return Special(h);
    if (n == 16) return Special(w);
    if (n == 17 || n == 18 || n == 35 || n == 36) return Scan(w);
    if (n == 19 || n == 20 || n == 37 || n == 38) return Scan(h);
    if (n >= 21 && n <= 24) return 0;
    if (n >= 31 && n <= 34) return 13;
    if (n >= 39 && n <= 42) return 11;
    if (n >= 45 && n <= 48) return 17;
    if (n >= 49 && n <= 52) return 13;
    if (n >= 53 && n <= 56) return 12;
    if (n >= 58 && n <= 61) return 25;
    if (n >= 66 && n <= 73) return 0;
    if (n >= 82 && n <= 85) return 30;
    switch (n) {
        case 25:
            return 10;
        case 26:
            return 10;
        case 27:
            return 10;
        case 28:
            return 12;
        case 29:
            return 11;
        case 30:
            return 25;
        case 43:
            return 8;
        case 44:
            return 11;
        case 57:
            return 24;
        case 62:
            return 12;
        case 63:
            return bShow ? 10 : 11;
        case 64:
            return 6;
        case 65:
            return 13;
        case 74:
            return 11;
        case 75:
            return 6;
        case 76:
            return std::max(w, h) >= 200 ? 12 : 8;
        case 77:
            return 10;
        case 78:
            return 51;
        case 79:
            return 4;
        case 80:
            return (w + 59) / 60;
        case 81:
            return (w + 19) / 20;
        default:
            return -1;
    }
}

constexpr size_t GUARD = 64;
constexpr uint8_t GUARD_BYTE = 0xA5;
constexpr int MAX_FRAMES = 2000;

struct Size {
    int w;
    int h;
};

class EffectValidator : public ::testing::TestWithParam<Size> {};

void Validate(int n, bool bShow, int w, int h) {
    const std::string strWhat = "effect " + std::to_string(n) + (bShow ? " show " : " hide ") +
                                std::to_string(w) + "x" + std::to_string(h);
    const size_t nPixels = static_cast<size_t>(w) * h;
    const auto vecSource = MakePicture(w, h);
    // The picture sits between two guard bands that no frame may touch.
    std::vector<uint8_t> vecMemory(GUARD + vecSource.size() + GUARD, GUARD_BYTE);
    uint8_t* pBits = vecMemory.data() + GUARD;
    std::memcpy(pBits, vecSource.data(), vecSource.size());

    CWndEffect runner;
    EffectParam param;
    param.key = &runner;
    param.nWidth = w;
    param.nHeight = h;
    param.pBits = pBits;
    param.nEffectId = n;
    param.nFrameInterval = 50;
    param.nMode = bShow ? 1 : 0;
    ASSERT_TRUE(runner.AddEffect(&param)) << strWhat;

    const int nExpected = ExpectedFrames(n, w, h, bShow);
    ASSERT_GE(nExpected, 0) << strWhat;
    CRecordingCallBack callback;
    bool bEndChecked = false;
    callback.fnOnEnd = [&](void*) {
        if (bShow) {
            EXPECT_EQ(std::memcmp(pBits, vecSource.data(), vecSource.size()), 0)
                << strWhat << ": last frame is not the picture";
        } else {
            EXPECT_TRUE(AllTransparent(pBits, nPixels)) << strWhat << ": last frame not empty";
        }
        bEndChecked = true;
    };
    int nFrames = 0;
    for (uint32_t t = 0; runner.GetEffectCount() > 0 && nFrames < MAX_FRAMES; t += 50) {
        if (runner.Step(&callback, t)) {
            ++nFrames;
            // The first frame already animates: it is not the end state yet (on pictures
            // big enough for every effect to show a step).
            if (nFrames == 1 && w >= 30 && h >= 20 && nExpected != 1) {
                if (bShow) {
                    EXPECT_NE(std::memcmp(pBits, vecSource.data(), vecSource.size()), 0)
                        << strWhat << ": first frame is already the picture";
                } else {
                    EXPECT_FALSE(AllTransparent(pBits, nPixels))
                        << strWhat << ": first frame empty";
                }
            }
        }
        runner.FinishCheck(&callback);
    }
    ASSERT_EQ(runner.GetEffectCount(), 0u) << strWhat << ": did not finish";
    EXPECT_TRUE(bEndChecked) << strWhat;
    EXPECT_EQ(callback.vecBegun.size(), 1u) << strWhat;
    EXPECT_EQ(callback.vecEnded.size(), 1u) << strWhat;
    for (size_t i = 0; i < GUARD; ++i) {
        ASSERT_EQ(vecMemory[i], GUARD_BYTE) << strWhat << ": wrote before the picture";
        ASSERT_EQ(vecMemory[GUARD + vecSource.size() + i], GUARD_BYTE)
            << strWhat << ": wrote after the picture";
    }

    if (nExpected > 0) {
        EXPECT_EQ(nFrames, nExpected) << strWhat;
    } else if (n >= 21 && n <= 24) {
        // The slide's frames, then (show only) the bounce until it settles.
        const int nSlide = ExpectedFrames(n <= 22 ? 7 : 9, w, h, bShow);
        if (bShow) {
            EXPECT_GT(nFrames, nSlide) << strWhat;
            EXPECT_LE(nFrames, nSlide + 120) << strWhat;
        } else {
            EXPECT_EQ(nFrames, nSlide) << strWhat;
        }
    } else {
        EXPECT_GE(nFrames, 1) << strWhat;
        EXPECT_LE(nFrames, 200) << strWhat;
    }
}

TEST_P(EffectValidator, EveryNumberFinishesCleanlyInBothModes) {
    const Size size = GetParam();
    for (int n = 2; n <= 85; ++n)
        for (bool bShow : {true, false}) Validate(n, bShow, size.w, size.h);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EffectValidator,
                         ::testing::Values(Size{1, 1}, Size{2, 3}, Size{37, 21}, Size{211, 9},
                                           Size{650, 300}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" +
                                    std::to_string(info.param.h);
                         });

}  // namespace
