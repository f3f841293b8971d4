// The figures of the progress panel as texts: the time left, the speed and the
// percent, with numbers and units written as the UI language writes them, and
// the watch that tells a stalled download from a slow one.
//
// Pure functions and a plain value class, usable on any thread; translated
// words come in through the caller's translate function.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ProgressText {

using TranslateFn = std::function<std::wstring(const wchar_t*)>;

// What one download record says, in numbers. dSpeed is in bytes per second;
// zero or less means no speed is known yet.
struct Figures {
    double dPercent = 0.0;
    double dSpeed = 0.0;
    uint64_t nBytesLeft = 0;
    bool bStalled = false;
};

struct Texts {
    // "Calculating...", "Time left: 00:03:12", or empty when stalled or done.
    std::wstring strTime;
    std::wstring strSpeed;    // empty until a speed is known and when done; zero while stalled
    std::wstring strPercent;  // "57%", "57 %" in de, fr and es
    int nBar = 0;             // 0 to 100, the truncated percent
};

// The texts of one record in language strLanguage ("de", "zh"; other codes
// write as English). Out-of-range or non-finite figures are clamped.
Texts Compose(const Figures& figures, const std::string& strLanguage, const TranslateFn& translate);

// A speed as "850 KB/s" or "1,5 MB/s" (one decimal below 10 units).
std::wstring FormatSpeed(double dBytesPerSecond, const std::string& strLanguage);

// A size as "850 KB" or "1,5 GB", the units of FormatSpeed.
std::wstring FormatSize(uint64_t nBytes, const std::string& strLanguage);

// A percent in the language's way ("57%", "57 %").
std::wstring FormatPercent(int nPercent, const std::string& strLanguage);

// Tells whether a download has stalled: no new bytes for kStallAfter. The
// first observation starts the clock; a reset forgets everything.
class CStallWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kStallAfter{5000};

    bool Observe(uint64_t nBytesDone, Clock::time_point now);
    void Reset() { m_bStarted = false; }

private:
    bool m_bStarted = false;
    uint64_t m_nBytesDone = 0;
    Clock::time_point m_tLastNewBytes{};
};

}  // namespace ProgressText
