// What the GDI+ back end of the drawing interface shares between its files
// (canvas, text, fonts). Private to toolkit/win32/.
//
// GDI+ is started once per process, on first use from any thread, and stays up
// until the process ends. Every function here may be called on any thread; the
// objects it returns belong to the calling thread.
#pragma once

#include "toolkit/WinDef.h"
// GDI+'s headers need <windows.h> (WinDef.h) and its min/max names.
#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include <string>

namespace DuiLib::gdip {

// Starts GDI+ the first time; false when it could not be started.
bool EnsureStarted();

// The GDI+ font that draws hFont at its pixel size (world units), cached per thread.
// Null hFont gives the default UI font; never null while GDI+ runs.
Gdiplus::Font* FontFor(HFONT hFont);

// Lays out and draws text in rc (world units of pGraphics) with the DT_ flags; see
// ICanvas::DrawText. With bDraw false it only measures. pGraphics null measures on
// the thread's measuring surface.
bool LayoutText(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rc, const std::wstring& strText,
                HFONT hFont, ARGBCOLOR color, UINT nFlags, bool bDraw, SIZE* pNeeded);

}  // namespace DuiLib::gdip
