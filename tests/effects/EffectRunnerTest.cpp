// The runner: requests, refusals, removal, pacing of RunEffects, and the manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "effects/EffectFactory.h"
#include "effects/UiEffectManagerImpl.h"
#include "effects/WndEffect.h"
#include "tests/effects/TestPicture.h"

namespace {

EffectParam Request(std::vector<uint8_t>& vecBits, int w, int h, int nId, int nMode = 1,
                    void* key = nullptr, int nInterval = 50) {
    EffectParam param;
    param.key = key;
    param.nWidth = w;
    param.nHeight = h;
    param.pBits = vecBits.data();
    param.nEffectId = nId;
    param.nFrameInterval = nInterval;
    param.nMode = nMode;
    return param;
}

// Drives the runner with a virtual clock, one frame interval per step, and returns the frame
// seen after every step that produced one.
std::vector<std::vector<uint8_t>> Frames(CWndEffect& runner, const std::vector<uint8_t>& vecBits,
                                         int nInterval) {
    CRecordingCallBack callback;
    std::vector<std::vector<uint8_t>> vecFrames;
    for (uint32_t t = 0; runner.GetEffectCount() > 0 && t < 100000u * nInterval; t += nInterval) {
        if (runner.Step(&callback, t)) vecFrames.push_back(vecBits);
        runner.FinishCheck(&callback);
    }
    return vecFrames;
}

TEST(EffectRunner, RefusesNumbersOutsideTheCatalogueAndBadRequests) {
    auto vecBits = MakePicture(8, 8);
    CWndEffect runner;
    for (int nId : {-1, 0, 1, 86, 87, 1000}) {
        EffectParam param = Request(vecBits, 8, 8, nId);
        EXPECT_FALSE(runner.AddEffect(&param)) << nId;
    }
    EXPECT_FALSE(runner.AddEffect(nullptr));
    EffectParam noBits = Request(vecBits, 8, 8, 25);
    noBits.pBits = nullptr;
    EXPECT_FALSE(runner.AddEffect(&noBits));
    EffectParam noWidth = Request(vecBits, 0, 8, 25);
    EXPECT_FALSE(runner.AddEffect(&noWidth));
    EffectParam negative = Request(vecBits, 8, -3, 25);
    EXPECT_FALSE(runner.AddEffect(&negative));
    EffectParam badMode = Request(vecBits, 8, 8, 25, 2);
    EXPECT_FALSE(runner.AddEffect(&badMode));
    EXPECT_EQ(runner.GetEffectCount(), 0u);

    for (int nId : {2, 85}) {
        EffectParam param = Request(vecBits, 8, 8, nId);
        EXPECT_TRUE(runner.AddEffect(&param)) << nId;
    }
    EXPECT_EQ(runner.GetEffectCount(), 2u);
}

TEST(EffectRunner, FadeInScalesAlphaByTenthsOverTenFrames) {
    const int w = 16, h = 4;
    auto vecBits = MakePicture(w, h);
    const auto vecSource = vecBits;
    CWndEffect runner;
    EffectParam param = Request(vecBits, w, h, 25);
    ASSERT_TRUE(runner.AddEffect(&param));
    const auto vecFrames = Frames(runner, vecBits, 50);
    ASSERT_EQ(vecFrames.size(), 10u);
    for (size_t k = 1; k <= vecFrames.size(); ++k) {
        const uint32_t nFixed = static_cast<uint32_t>(k * 0.1 * 65536.0);
        for (size_t i = 0; i < vecSource.size(); i += 4) {
            ASSERT_EQ(vecFrames[k - 1][i + 3], (vecSource[i + 3] * nFixed) >> 16) << "frame " << k;
            ASSERT_EQ(std::memcmp(&vecFrames[k - 1][i], &vecSource[i], 3), 0) << "colour changed";
        }
    }
    EXPECT_EQ(vecFrames.back(), vecSource);
}

TEST(EffectRunner, FadeOutEndsTransparentWithColoursKept) {
    auto vecBits = MakePicture(9, 5);
    const auto vecSource = vecBits;
    CWndEffect runner;
    EffectParam param = Request(vecBits, 9, 5, 25, 0);
    ASSERT_TRUE(runner.AddEffect(&param));
    const auto vecFrames = Frames(runner, vecBits, 50);
    ASSERT_EQ(vecFrames.size(), 10u);
    // The first frame keeps nine tenths of the alpha.
    EXPECT_EQ(vecFrames[0][3], (vecSource[3] * static_cast<uint32_t>(0.9 * 65536.0)) >> 16);
    EXPECT_TRUE(AllTransparent(vecFrames.back().data(), 45));
}

TEST(EffectRunner, SlideMovesOneTenthOfTheDistanceEachFrame) {
    struct Case {
        int nWidth;
        size_t nFrames;
    };
    for (const Case c : {Case{640, 11}, Case{645, 12}}) {
        const int w = c.nWidth, h = 3;
        auto vecBits = MakePicture(w, h);
        const auto vecSource = vecBits;
        CWndEffect runner;
        EffectParam param = Request(vecBits, w, h, 7);  // enters from the right
        ASSERT_TRUE(runner.AddEffect(&param));
        const auto vecFrames = Frames(runner, vecBits, 50);
        ASSERT_EQ(vecFrames.size(), c.nFrames) << w;
        for (size_t k = 1; k < vecFrames.size(); ++k) {
            // Frame k shows the picture's left (k - 1) * 64 columns at the right edge.
            const int a = static_cast<int>(k - 1) * 64;
            const auto& frame = vecFrames[k - 1];
            for (int y = 0; y < h; ++y) {
                const size_t nRow = static_cast<size_t>(y) * w * 4;
                if (a < w) {
                    ASSERT_EQ(frame[nRow + static_cast<size_t>(w - a - 1) * 4 + 3], 0) << k;
                }
                if (a > 0) {
                    ASSERT_EQ(std::memcmp(&frame[nRow + static_cast<size_t>(w - a) * 4],
                                          &vecSource[nRow], static_cast<size_t>(a) * 4),
                              0)
                        << k;
                }
            }
        }
        EXPECT_EQ(vecFrames.back(), vecSource);
    }
}

TEST(EffectRunner, RemoveEffectTakesOnlyThatKeyAndSkipsTheEndCallback) {
    auto vecBits = MakePicture(8, 8);
    auto vecOther = MakePicture(8, 8);
    int a = 0, b = 0, nUnknown = 0;
    CWndEffect runner;
    EffectParam p1 = Request(vecBits, 8, 8, 25, 1, &a);
    EffectParam p2 = Request(vecOther, 8, 8, 7, 1, &b);
    EffectParam p3 = Request(vecBits, 8, 8, 43, 1, &a);
    ASSERT_TRUE(runner.AddEffect(&p1));
    ASSERT_TRUE(runner.AddEffect(&p2));
    ASSERT_TRUE(runner.AddEffect(&p3));

    const auto vecBefore = vecBits;
    EXPECT_FALSE(runner.RemoveEffect(&nUnknown));
    EXPECT_EQ(runner.GetEffectCount(), 3u);
    EXPECT_EQ(vecBits, vecBefore);

    EXPECT_TRUE(runner.RemoveEffect(&a));
    EXPECT_EQ(runner.GetEffectCount(), 1u);
    CRecordingCallBack callback;
    ASSERT_TRUE(runner.RunEffects(&callback, 0));
    EXPECT_EQ(callback.vecEnded, std::vector<void*>{&b});
    EXPECT_TRUE(runner.ClearEffects());
}

TEST(EffectRunner, RunEffectsWithoutCallbackRunsNothing) {
    auto vecBits = MakePicture(8, 8);
    const auto vecBefore = vecBits;
    CWndEffect runner;
    EffectParam param = Request(vecBits, 8, 8, 25);
    ASSERT_TRUE(runner.AddEffect(&param));
    EXPECT_FALSE(runner.RunEffects(nullptr, 0));
    EXPECT_EQ(runner.GetEffectCount(), 1u);
    EXPECT_EQ(vecBits, vecBefore);
}

TEST(EffectRunner, RunEffectsPacesFramesByTheInterval) {
    using Clock = std::chrono::steady_clock;
    auto vecBits = MakePicture(64, 32);
    const auto vecSource = vecBits;
    CWndEffect runner;
    int key = 0;
    EffectParam param = Request(vecBits, 64, 32, 25, 1, &key, 50);
    ASSERT_TRUE(runner.AddEffect(&param));
    CRecordingCallBack callback;
    std::vector<Clock::time_point> vecDraws;
    callback.fnOnDraw = [&] { vecDraws.push_back(Clock::now()); };
    const auto tStart = Clock::now();
    ASSERT_TRUE(runner.RunEffects(&callback, 12345));
    const auto nTotal =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - tStart).count();

    // Ten frames; frame k no sooner than (k - 1) * 50 ms. The last is due at 450 ms; a loaded
    // machine may be late, so the upper bound is generous.
    ASSERT_EQ(vecDraws.size(), 10u);
    for (size_t k = 1; k <= vecDraws.size(); ++k)
        EXPECT_GE(
            std::chrono::duration_cast<std::chrono::milliseconds>(vecDraws[k - 1] - tStart).count(),
            static_cast<long long>((k - 1) * 50))
            << k;
    EXPECT_GE(nTotal, 450);
    EXPECT_LT(nTotal, 5000);
    EXPECT_EQ(callback.vecBegun, std::vector<void*>{&key});
    EXPECT_EQ(callback.vecEnded, std::vector<void*>{&key});
    EXPECT_EQ(vecBits, vecSource);
    EXPECT_EQ(runner.GetEffectCount(), 0u);
}

// A transition must end well before the next slide (8 s) on the slideshow's 650 x 360 stage:
// an effect whose frames would run past the limit is paced faster, and a run that is late all
// the same (a slow machine) is cut short on its exact final frame. Driven as a window timer
// drives it: each step comes when the runner says the next frame is due, or later.
TEST(EffectRunner, EveryEffectEndsWithinItsLimitOnTheExactPicture) {
    const int w = 650, h = 360;
    constexpr int kLimitMs = 4000;
    const auto vecSource = MakePicture(w, h);
    struct Clock {
        const char* pName;
        uint32_t nLateMs;  // added to every wait: a machine that falls behind
    };
    for (const Clock clock : {Clock{"punctual", 0}, Clock{"late", 180}}) {
        for (int nId = EFFECT_ID_FIRST; nId <= EFFECT_ID_LAST; ++nId) {
            auto vecBits = vecSource;
            CWndEffect runner;
            int key = 0;
            EffectParam param = Request(vecBits, w, h, nId, 1, &key, 50);
            param.nMaxDuration = kLimitMs;
            ASSERT_TRUE(runner.AddEffect(&param)) << nId;
            CRecordingCallBack callback;
            uint32_t t = 0;
            uint32_t nFirst = 0, nLast = 0;
            int nFrames = 0;
            while (runner.GetEffectCount() > 0) {
                if (runner.Step(&callback, t)) {
                    if (nFrames++ == 0) nFirst = t;
                    nLast = t;
                }
                runner.FinishCheck(&callback);
                const int nWait = runner.MsUntilNextFrame(t);
                if (nWait < 0) break;
                ASSERT_LT(t, 60000u) << "effect " << nId << " never ends";
                t += static_cast<uint32_t>(nWait) + clock.nLateMs;
            }
            // A late machine is late for the final step too, by one wait at most.
            EXPECT_LE(nLast - nFirst, static_cast<uint32_t>(kLimitMs) + clock.nLateMs)
                << clock.pName << " effect " << nId;
            EXPECT_EQ(callback.vecEnded, std::vector<void*>{&key}) << nId;
            EXPECT_TRUE(vecBits == vecSource)
                << clock.pName << " effect " << nId << ": the last frame is not the picture";
            // On time, the long catalogue runs (the mosaic's one frame per block) are paced
            // faster rather than cut: each shows a good part of its frames.
            if (clock.nLateMs == 0) {
                EXPECT_GE(nFrames, 4) << nId;
            }
        }
    }
}

// Without a limit the catalogue's pacing holds, and the wait tells the next frame's time.
TEST(EffectRunner, TheWaitNamesTheNextFrame) {
    auto vecBits = MakePicture(40, 20);
    CWndEffect runner;
    EXPECT_EQ(runner.MsUntilNextFrame(0), -1);
    EffectParam param = Request(vecBits, 40, 20, 25, 1, nullptr, 50);  // ten frames
    ASSERT_TRUE(runner.AddEffect(&param));
    EXPECT_EQ(runner.MsUntilNextFrame(7), 0);  // the first frame comes at the first step
    CRecordingCallBack callback;
    ASSERT_TRUE(runner.Step(&callback, 100));  // frame 1; frame 2 is due at 150
    EXPECT_EQ(runner.MsUntilNextFrame(100), 50);
    EXPECT_EQ(runner.MsUntilNextFrame(130), 20);
    EXPECT_FALSE(runner.Step(&callback, 149));
    ASSERT_TRUE(runner.Step(&callback, 151));
    EXPECT_EQ(runner.MsUntilNextFrame(151), 49);

    // A limit shorter than ten frames of 50 ms paces them 30 ms apart.
    auto vecOther = MakePicture(40, 20);
    CWndEffect paced;
    EffectParam fast = Request(vecOther, 40, 20, 25, 1, nullptr, 50);
    fast.nMaxDuration = 300;
    ASSERT_TRUE(paced.AddEffect(&fast));
    ASSERT_TRUE(paced.Step(&callback, 0));
    EXPECT_EQ(paced.MsUntilNextFrame(0), 30);
}

TEST(EffectRunner, CallbacksMayRemoveOrAddEntries) {
    auto vecA = MakePicture(20, 10);
    auto vecB = MakePicture(20, 10);
    int a = 0, b = 0;
    CWndEffect runner;
    EffectParam pa = Request(vecA, 20, 10, 25, 1, &a, 1);
    EffectParam pb = Request(vecB, 20, 10, 30, 1, &b, 1);
    ASSERT_TRUE(runner.AddEffect(&pa));
    ASSERT_TRUE(runner.AddEffect(&pb));
    CRecordingCallBack callback;
    // When the fade ends, its owner drops everything, the noise included, and starts a slide.
    bool bAdded = false;
    callback.fnOnEnd = [&](void* key) {
        if (key == &a && !bAdded) {
            runner.ClearEffects();
            EffectParam slide = Request(vecA, 20, 10, 8, 1, &a, 1);
            bAdded = runner.AddEffect(&slide);
        }
    };
    ASSERT_TRUE(runner.RunEffects(&callback, 0));
    EXPECT_TRUE(bAdded);
    EXPECT_EQ(callback.vecEnded, (std::vector<void*>{&a, &a}));
    EXPECT_EQ(runner.GetEffectCount(), 0u);
}

TEST(EffectManager, IsOneInstanceAndReleasesRunners) {
    IUiEffectManagerImpl& manager = GetEffectManager();
    EXPECT_EQ(&manager, &GetEffectManager());
    CWndEffect* pRunner = manager.CreateWndEffect();
    ASSERT_NE(pRunner, nullptr);
    auto vecBits = MakePicture(4, 4);
    EffectParam param = Request(vecBits, 4, 4, 43);
    ASSERT_TRUE(pRunner->AddEffect(&param));
    manager.ReleaseWndEffect(pRunner);
    EXPECT_EQ(pRunner, nullptr);
}

}  // namespace
