// The display scale: how many screen pixels one layout pixel takes. Layouts, fonts
// and window sizes are written at 1x; the back end multiplies them by the scale
// when it makes and moves windows and divides the display's input by it, and each
// window paints into a back buffer of its size times the scale, so every control
// draws at the full resolution of the screen without knowing the scale.
//
// The scale is decided once, when the display starts: the setting RW_SCALE (an
// explicit factor such as "2" or "1.5") wins, else the desktop's X resource
// Xft.dpi (96 is 1x), else 1x. It is a step of 0.25 between 1x and 3x; anything
// that is not a number gives 1x. UI thread only.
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
// Sets the scale; the display calls it once when it starts, unless a caller set it
// first. It is the process's: windows made at another scale must be gone before
// it changes (tests and benchmarks that compare scales).
void SetDisplayScale(double dScale);
bool IsDisplayScaleSet();
// A length in layout pixels as screen pixels, and the other way (rounded down, so
// a screen point falls in the layout pixel that covers it).
int ToScreenPixels(int nLength);
int ToLayoutPixels(int nScreen);

}  // namespace DuiLib
