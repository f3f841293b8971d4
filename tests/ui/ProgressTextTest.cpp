// The progress figures as texts: time left, speed and percent in every
// language's way of writing numbers, and when a download counts as stalled.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/Utf8.h"
#include "ui/ProgressText.h"

using namespace ProgressText;

namespace {

// Translations stand in as the key in brackets, so the tests see which
// message was asked for without a catalogue.
std::wstring Bracketed(const wchar_t* pKey) { return L"[" + std::wstring(pKey) + L"]"; }

constexpr double KiB = 1024.0;
constexpr double MiB = 1024.0 * 1024.0;

TEST(ProgressTextCompose, FiguresBecomeTexts) {
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    struct {
        Figures figures;
        const char* pLanguage;
        const wchar_t* pTime;
        const wchar_t* pSpeed;
        const wchar_t* pPercent;
        int nBar;
    } cases[] = {
        // No speed yet: calculating, no speed shown.
        {{0.0, 0.0, 100, false}, "en", L"[Calculating...]", L"", L"0%", 0},
        {{12.7, -3.0, 100, false}, "en", L"[Calculating...]", L"", L"12%", 12},
        {{12.7, dNaN, 100, false}, "de", L"[Calculating...]", L"", L"12\u00A0%", 12},
        // Time left from the bytes left and the speed, hours beyond a day.
        {{50.0, 1.5 * MiB, static_cast<uint64_t>(270 * MiB), false},
         "en",
         L"[Time left: 00:03:00]",
         L"1.5\u00A0MB/s",
         L"50%",
         50},
        {{1.0, 10.0, 360000, false}, "en", L"[Time left: 10:00:00]", L"10\u00A0B/s", L"1%", 1},
        {{1.0, 1e-9, 1ull << 40, false},
         "en",
         L"[Time left: 999999:00:00]",
         L"0\u00A0B/s",
         L"1%",
         1},
        // Decimal comma, French units, spaced percent where the language spaces it.
        {{57.99, 850 * KiB, 0, false},
         "de",
         L"[Time left: 00:00:00]",
         L"850\u00A0KB/s",
         L"57\u00A0%",
         57},
        {{57.99, 2.3 * MiB, 0, false},
         "fr",
         L"[Time left: 00:00:00]",
         L"2,3\u00A0Mo/s",
         L"57\u00A0%",
         57},
        {{57.99, 2.3 * MiB, 0, false},
         "es",
         L"[Time left: 00:00:00]",
         L"2,3\u00A0MB/s",
         L"57\u00A0%",
         57},
        {{57.99, 12.4 * MiB, 0, false},
         "it",
         L"[Time left: 00:00:00]",
         L"12\u00A0MB/s",
         L"57%",
         57},
        {{57.99, 3.5 * 1024 * MiB, 0, false},
         "ja",
         L"[Time left: 00:00:00]",
         L"3.5\u00A0GB/s",
         L"57%",
         57},
        {{57.99, 3.5 * MiB, 0, false},
         "zh",
         L"[Time left: 00:00:00]",
         L"3.5\u00A0MB/s",
         L"57%",
         57},
        {{57.99, 3.5 * MiB, 0, false}, "", L"[Time left: 00:00:00]", L"3.5\u00A0MB/s", L"57%", 57},
        // Stalled: zero speed and no time, whatever speed the record still carries.
        {{30.0, 4 * MiB, 100, true}, "en", L"", L"0\u00A0KB/s", L"30%", 30},
        {{30.0, 4 * MiB, 100, true}, "fr", L"", L"0\u00A0Ko/s", L"30\u00A0%", 30},
        // Done: nothing left to time, whatever the speed; the percent is clamped.
        {{100.0, 0.0, 0, false}, "en", L"", L"", L"100%", 100},
        {{130.0, 2 * MiB, 0, true}, "en", L"", L"", L"100%", 100},
        {{-5.0, 0.0, 0, false}, "en", L"[Calculating...]", L"", L"0%", 0},
        {{dInf, 0.0, 0, false}, "en", L"[Calculating...]", L"", L"0%", 0},
    };
    for (const auto& c : cases) {
        const Texts texts = Compose(c.figures, c.pLanguage, Bracketed);
        const std::string strCase = std::string(c.pLanguage) + " " +
                                    std::to_string(c.figures.dPercent) + "% " +
                                    std::to_string(c.figures.dSpeed) + " B/s";
        EXPECT_EQ(texts.strTime, c.pTime) << strCase;
        EXPECT_EQ(texts.strSpeed, c.pSpeed) << strCase;
        EXPECT_EQ(texts.strPercent, c.pPercent) << strCase;
        EXPECT_EQ(texts.nBar, c.nBar) << strCase;
    }
}

// A translation without the placeholder still shows the time after it.
TEST(ProgressTextCompose, TimeLabelWithoutPlaceholder) {
    const Texts texts = Compose({10.0, 1000.0, 5000, false}, "en",
                                [](const wchar_t*) { return std::wstring(L"Left:"); });
    EXPECT_EQ(texts.strTime, L"Left: 00:00:05");
}

TEST(ProgressTextStallWatch, StallsOnlyAfterAQuietSpell) {
    using namespace std::chrono_literals;
    const CStallWatch::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        uint64_t nDone;
        bool bStalled;
    };
    const Step steps[] = {
        {0ms, 0, false},       // the first record starts the clock
        {4900ms, 0, false},    // quiet, not yet long enough
        {5000ms, 0, true},     // no new bytes for the whole spell
        {9000ms, 0, true},     // still stalled
        {9500ms, 10, false},   // new bytes end the stall at once
        {14000ms, 10, false},  // the clock restarted with them
        {14500ms, 10, true},  {15000ms, 4096, false},
    };
    CStallWatch watch;
    for (const Step& step : steps)
        EXPECT_EQ(watch.Observe(step.nDone, t0 + step.at), step.bStalled) << step.at.count();
    // A reset forgets the quiet spell: the next record starts a new one.
    watch.Reset();
    EXPECT_FALSE(watch.Observe(4096, t0 + 60s));
    EXPECT_TRUE(watch.Observe(4096, t0 + 65s));
}

}  // namespace
