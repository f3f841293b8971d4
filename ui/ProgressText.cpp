/*
 * Turns download figures into the texts of the progress panel. Compose clamps the percent and then
 * takes the first matching case: finished, stalled, speed unknown, or a time-left estimate.
 * FormatSpeed, FormatSize and FormatPercent build their texts from the per-language NumberStyle
 * that StyleOf picks, and the first two share FormatAmount. Translated words come only from the
 * caller's translate function, and ReplaceFirst puts the clock text into the translated pattern.
 * CStallWatch keeps the last byte count and the time it last changed, so Observe must be given
 * each new count.
 */
#include "ui/ProgressText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ProgressText {

namespace {

// How a language writes numbers and units. A no-break space keeps a number
// and its unit on one line.
struct NumberStyle {
    // cDecimal replaces any '.' that swprintf prints, pPercentGap goes between the number and "%",
    // and pUnits is indexed by the division count in FormatAmount, from bytes (0) to gigabytes
    // (3).
    wchar_t cDecimal;
    const wchar_t* pPercentGap;
    const wchar_t* pUnits[4];
};

// Units of size; a speed adds "/s".
const NumberStyle kEnglishStyle{L'.', L"", {L"B", L"KB", L"MB", L"GB"}};

// Only the first two characters count, so "de-AT" takes the German style; an empty or unknown code
// takes English.
const NumberStyle& StyleOf(const std::string& strLanguage) {
    static const NumberStyle kGerman{L',', L"\u00A0", {L"B", L"KB", L"MB", L"GB"}};
    static const NumberStyle kFrench{L',', L"\u00A0", {L"o", L"Ko", L"Mo", L"Go"}};
    static const NumberStyle kSpanish{L',', L"\u00A0", {L"B", L"KB", L"MB", L"GB"}};
    static const NumberStyle kItalian{L',', L"", {L"B", L"KB", L"MB", L"GB"}};
    const std::string strBare = strLanguage.substr(0, 2);
    if (strBare == "de") return kGerman;
    if (strBare == "fr") return kFrench;
    if (strBare == "es") return kSpanish;
    if (strBare == "it") return kItalian;
    return kEnglishStyle;
}

// When the translated pattern has no "%s", the value is appended after a space rather than lost.
std::wstring ReplaceFirst(std::wstring strText, const std::wstring& strWhat,
                          const std::wstring& strWith) {
    const size_t nAt = strText.find(strWhat);
    if (nAt == std::wstring::npos) return strText + L" " + strWith;
    return strText.replace(nAt, strWhat.size(), strWith);
}

// An amount in the largest unit below 1000 of it, one decimal below 10 units.
std::wstring FormatAmount(double dBytes, const std::string& strLanguage) {
    const NumberStyle& style = StyleOf(strLanguage);
    // Negative, NaN and infinite inputs all count as zero.
    double dValue = std::isfinite(dBytes) && dBytes > 0.0 ? dBytes : 0.0;
    int nUnit = 0;
    // Divides by 1024 while the value is 1000 or more, stopping at GB: 1,572,864 bytes gives 1536
    // KB, then 1.5 MB, written "1,5 MB" in German.
    while (nUnit < 3 && dValue >= 1000.0) {
        dValue /= 1024.0;
        ++nUnit;
    }
    // A stopped transfer reads "0 KB/s": bytes per second would look like noise.
    if (dValue == 0.0) nUnit = 1;
    wchar_t buf[64];
    // Only non-zero values under 10 in KB or larger units get one decimal; bytes and larger values
    // are rounded to whole numbers, as in "850 KB".
    if (dValue < 10.0 && nUnit > 0 && dValue != 0.0) {
        std::swprintf(buf, 64, L"%.1f", dValue);
        for (wchar_t* p = buf; *p; ++p)
            if (*p == L'.') *p = style.cDecimal;
    } else {
        std::swprintf(buf, 64, L"%.0f", dValue);
    }
    return std::wstring(buf) + L"\u00A0" + style.pUnits[nUnit];
}

}  // namespace

std::wstring FormatSpeed(double dBytesPerSecond, const std::string& strLanguage) {
    return FormatAmount(dBytesPerSecond, strLanguage) + L"/s";
}

std::wstring FormatSize(uint64_t nBytes, const std::string& strLanguage) {
    return FormatAmount(static_cast<double>(nBytes), strLanguage);
}

std::wstring FormatPercent(int nPercent, const std::string& strLanguage) {
    return std::to_wstring(nPercent) + StyleOf(strLanguage).pPercentGap + L"%";
}

Texts Compose(const Figures& figures, const std::string& strLanguage,
              const TranslateFn& translate) {
    Texts texts;
    // NaN becomes 0, and the percent is clamped to 0..100 and truncated, so 99.9 shows 99 and the
    // finished case is reached only at a full 100.
    double dPercent = std::isfinite(figures.dPercent) ? figures.dPercent : 0.0;
    dPercent = dPercent < 0.0 ? 0.0 : (dPercent > 100.0 ? 100.0 : dPercent);
    texts.nBar = static_cast<int>(dPercent);
    texts.strPercent = FormatPercent(texts.nBar, strLanguage);
    if (texts.nBar == 100) return texts;  // done: nothing is left to time
    // A stall overrides any speed in the figures: it shows a zero speed and no time text.
    if (figures.bStalled) {
        texts.strSpeed = FormatSpeed(0.0, strLanguage);
        return texts;
    }
    const bool bSpeedKnown = std::isfinite(figures.dSpeed) && figures.dSpeed > 0.0;
    if (!bSpeedKnown) {
        texts.strTime = translate(L"Calculating...");
        return texts;
    }
    // Hours are capped so that a crawling speed cannot overflow them.
    const double dSeconds =
        std::min(static_cast<double>(figures.nBytesLeft) / figures.dSpeed, 999999.0 * 3600.0);
    // Example: 3,000,000 bytes left at 15,625 bytes/s gives 192 s, printed as 00:03:12.
    const int64_t nSeconds = static_cast<int64_t>(dSeconds);
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%02lld:%02lld:%02lld", static_cast<long long>(nSeconds / 3600),
                  static_cast<long long>(nSeconds / 60 % 60),
                  static_cast<long long>(nSeconds % 60));
    texts.strTime = ReplaceFirst(translate(L"Time left: %s"), L"%s", buf);
    texts.strSpeed = FormatSpeed(figures.dSpeed, strLanguage);
    return texts;
}

// Any change in the byte count, even a smaller one, restarts the clock and reports no stall; only
// a count that stays unchanged for kStallAfter (5 s) or longer reports a stall. After Reset, the
// next call starts over.
bool CStallWatch::Observe(uint64_t nBytesDone, Clock::time_point now) {
    if (!m_bStarted || nBytesDone != m_nBytesDone) {
        m_bStarted = true;
        m_nBytesDone = nBytesDone;
        m_tLastNewBytes = now;
        return false;
    }
    return now - m_tLastNewBytes >= kStallAfter;
}

}  // namespace ProgressText
