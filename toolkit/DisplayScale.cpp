#include "toolkit/DisplayScale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace DuiLib {

namespace {

double g_dScale = 1.0;     // UI thread only
bool g_bScaleSet = false;  // UI thread only
bool g_bExplicit = false;  // UI thread only

std::string_view Trim(std::string_view str) {
    const char* pszSpace = " \t\r\n";
    size_t nFirst = str.find_first_not_of(pszSpace);
    if (nFirst == std::string_view::npos) return {};
    size_t nLast = str.find_last_not_of(pszSpace);
    return str.substr(nFirst, nLast - nFirst + 1);
}

// A whole text as a number, whatever the process's locale; NaN when it is not one.
double ParseNumber(std::string_view str) {
    str = Trim(str);
    double d = 0;
    auto [pEnd, ec] = std::from_chars(str.data(), str.data() + str.size(), d);
    if (str.empty() || ec != std::errc() || pEnd != str.data() + str.size()) return std::nan("");
    return d;
}

}  // namespace

double RoundDisplayScale(double dFactor) {
    if (!std::isfinite(dFactor) || dFactor <= 0) return 1.0;
    double dStep = std::round(dFactor * 4.0) / 4.0;
    return std::clamp(dStep, MIN_DISPLAY_SCALE, MAX_DISPLAY_SCALE);
}

double DisplayScaleOfSetting(std::string_view strSetting) {
    return RoundDisplayScale(ParseNumber(strSetting));
}

double DisplayScaleOfResources(std::string_view strResources) {
    // One resource a line, "name:\tvalue"; the last line that names Xft.dpi counts,
    // as in the resource database.
    double dDpi = std::nan("");
    while (!strResources.empty()) {
        size_t nEnd = strResources.find('\n');
        std::string_view strLine = strResources.substr(0, nEnd);
        strResources =
            nEnd == std::string_view::npos ? std::string_view() : strResources.substr(nEnd + 1);
        size_t nColon = strLine.find(':');
        if (nColon == std::string_view::npos || Trim(strLine.substr(0, nColon)) != "Xft.dpi")
            continue;
        dDpi = ParseNumber(strLine.substr(nColon + 1));
    }
    return RoundDisplayScale(dDpi / 96.0);
}

double GetDisplayScale() { return g_dScale; }

void SetDisplayScale(double dScale) {
    g_dScale = RoundDisplayScale(dScale);
    g_bScaleSet = true;
    g_bExplicit = true;
}

void SetDesktopDisplayScale(double dScale) {
    g_dScale = RoundDisplayScale(dScale);
    g_bScaleSet = true;
    g_bExplicit = false;
}

bool ApplyDisplayScaleSetting() {
    const char* pszSetting = std::getenv("RW_SCALE");
    if (!pszSetting || !*pszSetting) return false;
    // A malformed setting still counts as one: it means 1x.
    SetDisplayScale(DisplayScaleOfSetting(pszSetting));
    return true;
}

bool IsDisplayScaleSet() { return g_bScaleSet; }

bool IsDisplayScaleExplicit() { return g_bExplicit; }

int ToScreenPixels(int nLength) { return static_cast<int>(std::lround(nLength * g_dScale)); }

int ToLayoutPixels(int nScreen) { return static_cast<int>(std::floor(nScreen / g_dScale)); }

}  // namespace DuiLib
