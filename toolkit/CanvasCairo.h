// What the cairo/Pango back end of the drawing interface (Canvas.h) knows of its own
// objects. Private to the back end's files (CanvasCairo.cpp, CanvasText.cpp), to the
// Linux display code that hands cairo its pixels, and to tests of the back end:
// nothing else in the toolkit includes it.
//
// Fonts are Pango descriptions plus the decorations Pango keeps elsewhere; images are
// cairo image surfaces of their pixels (device scale 1). UI thread only, except that
// two canvases may draw on two threads at once.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>

#include "toolkit/Canvas.h"
#include "toolkit/Gdi.h"

namespace DuiLib {

// The fonts of this back end.
struct CPangoFont final : HFONT__ {
    PangoFontDescription* m_pDesc = nullptr;
    bool m_bUnderline = false;
    ~CPangoFont() override;
};

const PangoFontDescription* GetFontDescription(HFONT hFont);
bool IsFontUnderline(HFONT hFont);

// A Pango layout of the text in the font (null: the default font), laid out for a
// box nWidth wide (-1: no width) with the DT_ flags (single line, word break, end
// ellipsis, alignment), in the text language. cr may be null (measuring only, at
// the display scale). The caller frees it with g_object_unref.
PangoLayout* CreateTextLayout(cairo_t* cr, const std::wstring& strText, HFONT hFont, int nWidth,
                              UINT nFlags);

// Draws the text into rc on cr as ICanvas::DrawText does.
bool DrawTextOnCairo(cairo_t* cr, const TRectF& rc, const std::wstring& strText, HFONT hFont,
                     ARGBCOLOR color, UINT nFlags, SIZE* pNeeded);

// A canvas over a cairo drawing target that the caller keeps (not owned; it must
// outlive the canvas); null for a null target.
std::unique_ptr<ICanvas> CreateCairoCanvas(cairo_t* cr);

// The cairo surface of an image of this back end (owned by the image).
cairo_surface_t* GetImageSurface(const IRenderImage& image);

}  // namespace DuiLib
