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

#include <functional>
#include <string>

namespace DuiLib::gdip {

// Starts GDI+ the first time; false when it could not be started.
bool EnsureStarted();

// The GDI+ font that draws hFont at its pixel size (world units), cached per thread.
// Null hFont gives the default UI font; never null while GDI+ runs.
Gdiplus::Font* FontFor(HFONT hFont);
// The same for drawing strText: when the font's face lacks glyphs of the text, a
// face of the language or of the text's script that has them all.
Gdiplus::Font* FontFor(HFONT hFont, const std::wstring& strText);

// Lays out and draws text in rc (world units of pGraphics) with the DT_ flags; see
// ICanvas::DrawText. With bDraw false it only measures. pGraphics null measures on
// the thread's measuring surface.
// With a line drawer, the lines are handed to it instead of drawn through pGraphics.
// Draws one laid-out line: its text, the top left of its first glyph's cell (x, y),
// its width, the line height (world units) and the font; only what falls in rcClip shows.
using LineDrawer =
    std::function<void(const std::wstring& strLine, double x, double y, double dWidth,
                       double dLineHeight, Gdiplus::Font* pFont, const Gdiplus::RectF& rcClip)>;
bool LayoutText(Gdiplus::Graphics* pGraphics, const Gdiplus::RectF& rc, const std::wstring& strText,
                HFONT hFont, ARGBCOLOR color, UINT nFlags, bool bDraw, SIZE* pNeeded,
                const LineDrawer* pDrawer = nullptr);
// Draws a line as LayoutText does, with the brush, its cell's top left at x, y.
void DrawLine(Gdiplus::Graphics* pGraphics, const std::wstring& strLine, Gdiplus::Font* pFont,
              double x, double y, const Gdiplus::Brush& brush);

}  // namespace DuiLib::gdip
