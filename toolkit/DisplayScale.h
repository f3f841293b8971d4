// The display scale: how many screen pixels one layout pixel takes. Layouts, fonts
// and window sizes are written at 1x; the back end multiplies them by the scale
// when it makes and moves windows and divides the display's input by it, and each
// window paints into a back buffer of its size times the scale, so every control
// draws at the full resolution of the screen without knowing the scale.
//
// An explicit scale wins on every target: the setting RW_SCALE (a factor such as
// "2" or "1.5"), or a caller's SetDisplayScale before it makes windows; every window
// of the process then has it. Without one the desktop decides, once, when the
// display starts: on Linux the X resource Xft.dpi (96 is 1x), else 1x; on Windows
// each window takes its monitor's DPI and follows it when it moves to another. The
// scale is a step of 0.25 between 1x and 3x; a setting that is not a number gives
// 1x. UI thread only.
#pragma once

#include <string>
#include <string_view>

namespace DuiLib {

inline constexpr double MIN_DISPLAY_SCALE = 1.0;
inline constexpr double MAX_DISPLAY_SCALE = 3.0;

// The nearest supported step of a factor; 1 for a factor that is not a positive
// finite number, clamped to the supported range otherwise.
double RoundDisplayScale(double dFactor);
// The scale an explicit setting asks for ("2", "1.25", " 1.5 "); 1 when malformed.
double DisplayScaleOfSetting(std::string_view strSetting);
// The scale that the text of the desktop's X resources gives through Xft.dpi
// ("Xft.dpi:\t192" is 2x); 1 when the resource is missing or malformed.
double DisplayScaleOfResources(std::string_view strResources);

// The process's scale (1 until the display decides it).
double GetDisplayScale();
// Sets the scale explicitly (tests and benchmarks that compare scales). It is the
// process's: windows made at another scale must be gone before it changes.
void SetDisplayScale(double dScale);
// Sets the scale the desktop gives; the display calls it once when it starts, unless
// the scale was set before.
void SetDesktopDisplayScale(double dScale);
// Reads the setting RW_SCALE: when it has a value, sets the scale explicitly from it
// and returns true; false (nothing set) when it is missing or empty.
bool ApplyDisplayScaleSetting();
bool IsDisplayScaleSet();
bool IsDisplayScaleExplicit();
// A length in layout pixels as screen pixels, and the other way (rounded down, so
// a screen point falls in the layout pixel that covers it).
int ToScreenPixels(int nLength);
int ToLayoutPixels(int nScreen);

}  // namespace DuiLib
