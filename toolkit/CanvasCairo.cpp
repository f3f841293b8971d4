// The cairo back end of the drawing interface: canvases over pixel memory or over a
// cairo target, images and PNG files. Text is in CanvasText.cpp.
#include "toolkit/CanvasCairo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace DuiLib {

namespace {

// Largest image or canvas side that the back end makes.
constexpr int kMaxSide = 32767;

// Reads the colour as 0xAARRGGBB and scales each byte to cairo's 0..1 range; for example
// 0xFF3D7BFF gives red 0x3D/255 ≈ 0.24, green 0x7B/255 ≈ 0.48, blue 1.0 and alpha 1.0.
void SetColor(cairo_t* cr, ARGBCOLOR c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// Only the top byte is looked at, so 0x00FFFFFF counts as transparent even though its colour bytes
// are set.
bool IsTransparent(ARGBCOLOR c) { return (c >> 24) == 0; }

// A rounded rectangle as a closed sub-path, each corner a quarter of an ellipse
// with radii rx, ry (each at most half the side); square corners when either is 0.
void RoundRectPath(cairo_t* cr, const TRectF& rc, double rx, double ry) {
    const double x = rc.left;
    const double y = rc.top;
    const double w = rc.Width();
    const double h = rc.Height();
    // Clamping keeps opposite corners from overlapping: a rectangle 20 wide asked for rx 15 gets
    // rx 10, and its top and bottom edges shrink to nothing. Negative radii also reach the
    // plain-rectangle branch below.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    struct TCorner {
        double cx, cy, a0;
    };
    const double kQuarter = std::numbers::pi / 2;
    // The corners run clockwise in cairo's y-down space from the top right; each arc starts where
    // the previous edge ends. Top right goes from -π/2 to 0, bottom right from 0 to π/2, and so
    // on. cairo_arc joins each arc to the current point with a straight line, and those lines are
    // the right, bottom and left edges.
    const TCorner corners[] = {{x + w - rx, y + ry, -kQuarter},
                               {x + w - rx, y + h - ry, 0},
                               {x + rx, y + h - ry, kQuarter},
                               {x + rx, y + ry, 2 * kQuarter}};
    // Starts a fresh sub-path so that the first arc is not joined by a line to a point left over
    // from earlier path commands.
    cairo_new_sub_path(cr);
    for (const TCorner& c : corners) {
        // The unit circle becomes an ellipse with radii rx and ry only under this temporary scale.
        // Path points are stored in device space, so restoring the matrix before the next corner
        // leaves the arc already added unchanged.
        cairo_save(cr);
        cairo_translate(cr, c.cx, c.cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, c.a0, c.a0 + kQuarter);
        cairo_restore(cr);
    }
    // Closing draws the top edge, from the last arc's end at (x + rx, y) back to the first arc's
    // start at (x + w - rx, y).
    cairo_close_path(cr);
}

// Holds one reference on an image surface and releases it in its destructor. Pixel size comes from
// the surface and layout size is pixels divided by the scale, so a 64-pixel PNG loaded at scale 2
// lays out as 32 units.
class CCairoImage final : public IRenderImage {
public:
    // Takes over the caller's reference. dScale must be finite and positive; every creator below
    // checks it with IsValidScale before calling.
    CCairoImage(cairo_surface_t* pSurface, double dScale) : m_pSurface(pSurface) {
        m_dLayoutWidth = Width() / dScale;
        m_dLayoutHeight = Height() / dScale;
    }
    ~CCairoImage() override { cairo_surface_destroy(m_pSurface); }
    // Copying is deleted because two copies would destroy the same surface reference twice.
    CCairoImage(const CCairoImage&) = delete;
    CCairoImage& operator=(const CCairoImage&) = delete;

    int Width() const override { return cairo_image_surface_get_width(m_pSurface); }
    int Height() const override { return cairo_image_surface_get_height(m_pSurface); }
    double LayoutWidth() const override { return m_dLayoutWidth; }
    double LayoutHeight() const override { return m_dLayoutHeight; }
    cairo_surface_t* Surface() const { return m_pSurface; }

private:
    cairo_surface_t* m_pSurface;
    double m_dLayoutWidth = 0;
    double m_dLayoutHeight = 0;
};

// Wraps one cairo context. The fill, stroke, image and clear helpers each wrap their state changes
// in cairo_save/cairo_restore, so colour, operator and line width do not leak. Translate and the
// clips stay in force until the caller's own Restore.
class CCairoCanvas final : public ICanvas {
public:
    // Takes a reference on cr. A canvas that owns its pixels' surface leaves them
    // complete when it goes.
    CCairoCanvas(cairo_t* cr, bool bOwnsTarget)
        : m_pCairo(cairo_reference(cr)), m_bOwnsTarget(bOwnsTarget) {}
    // A canvas that owns its target flushes it so that the caller's pixel memory is complete after
    // the canvas is gone. cairo_destroy drops the reference taken in the constructor.
    ~CCairoCanvas() override {
        if (m_bOwnsTarget) cairo_surface_flush(Target());
        cairo_destroy(m_pCairo);
    }
    CCairoCanvas(const CCairoCanvas&) = delete;
    CCairoCanvas& operator=(const CCairoCanvas&) = delete;

    // Reports the horizontal device scale only; CreatePixelCanvas sets the same value on both
    // axes.
    double Scale() const override {
        double x = 1;
        double y = 1;
        cairo_surface_get_device_scale(Target(), &x, &y);
        return x;
    }
    // Only image surfaces expose their memory. Other targets give null or 0, so callers must check
    // before touching pixels.
    uint8_t* Pixels() override {
        return IsImage() ? cairo_image_surface_get_data(Target()) : nullptr;
    }
    int PixelWidth() const override {
        return IsImage() ? cairo_image_surface_get_width(Target()) : 0;
    }
    int PixelHeight() const override {
        return IsImage() ? cairo_image_surface_get_height(Target()) : 0;
    }
    int Stride() const override { return IsImage() ? cairo_image_surface_get_stride(Target()) : 0; }
    // Flush before reading Pixels directly, and MarkDirty after writing them, so that cairo's
    // cached view and the memory agree.
    void Flush() override { cairo_surface_flush(Target()); }
    void MarkDirty() override { cairo_surface_mark_dirty(Target()); }

    // The count lets Restore refuse calls that have no matching Save.
    void Save() override {
        cairo_save(m_pCairo);
        ++m_nSaved;
    }
    // A Restore without its Save would put cairo into an error state in which
    // nothing draws any more: it is ignored.
    void Restore() override {
        if (m_nSaved == 0) return;
        --m_nSaved;
        cairo_restore(m_pCairo);
    }
    void Translate(double dx, double dy) override { cairo_translate(m_pCairo, dx, dy); }
    void ClipRect(const TRectF& rc) override {
        // Clears any path built with MoveTo/LineTo, which would otherwise become part of the clip.
        // Clips intersect with the current clip, and only Restore widens it again.
        cairo_new_path(m_pCairo);
        cairo_rectangle(m_pCairo, rc.left, rc.top, rc.Width(), rc.Height());
        cairo_clip(m_pCairo);
    }
    void ClipRoundRect(const TRectF& rc, double rx, double ry) override {
        cairo_new_path(m_pCairo);
        RoundRectPath(m_pCairo, rc, rx, ry);
        cairo_clip(m_pCairo);
    }

    // The CLEAR operator makes every pixel inside the current clip fully transparent, whatever the
    // source is; the restore puts the previous operator back.
    void Clear() override {
        cairo_save(m_pCairo);
        cairo_set_operator(m_pCairo, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_pCairo);
        cairo_restore(m_pCairo);
    }
    void FillRect(const TRectF& rc, ARGBCOLOR color) override {
        // With alpha 0 the default operator would leave every pixel as it was, so nothing is
        // drawn.
        if (IsTransparent(color)) return;
        cairo_save(m_pCairo);
        SetColor(m_pCairo, color);
        cairo_new_path(m_pCairo);
        cairo_rectangle(m_pCairo, rc.left, rc.top, rc.Width(), rc.Height());
        cairo_fill(m_pCairo);
        cairo_restore(m_pCairo);
    }
    void FillGradient(const TRectF& rc, ARGBCOLOR first, ARGBCOLOR second,
                      bool bVertical) override {
        // The pattern lives in user space: a vertical gradient runs from rc.top at stop 0 to
        // rc.bottom at stop 1, and its x is irrelevant. cairo_set_source takes its own reference
        // on the pattern, which is why it can be destroyed after the restore.
        cairo_pattern_t* p = bVertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                       : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
        auto stop = [p](double d, ARGBCOLOR c) {
            cairo_pattern_add_color_stop_rgba(p, d, ((c >> 16) & 0xFF) / 255.0,
                                              ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                              ((c >> 24) & 0xFF) / 255.0);
        };
        stop(0, first);
        stop(1, second);
        cairo_save(m_pCairo);
        cairo_set_source(m_pCairo, p);
        cairo_new_path(m_pCairo);
        cairo_rectangle(m_pCairo, rc.left, rc.top, rc.Width(), rc.Height());
        cairo_fill(m_pCairo);
        cairo_restore(m_pCairo);
        cairo_pattern_destroy(p);
    }
    void FillRoundRect(const TRectF& rc, double rx, double ry, ARGBCOLOR color) override {
        if (IsTransparent(color)) return;
        cairo_save(m_pCairo);
        SetColor(m_pCairo, color);
        cairo_new_path(m_pCairo);
        RoundRectPath(m_pCairo, rc, rx, ry);
        cairo_fill(m_pCairo);
        cairo_restore(m_pCairo);
    }
    void StrokeRoundRect(const TRectF& rc, double rx, double ry, double dWidth,
                         ARGBCOLOR color) override {
        // The stroke straddles the path, so half of the width falls outside rc.
        if (dWidth <= 0 || IsTransparent(color)) return;
        cairo_save(m_pCairo);
        SetColor(m_pCairo, color);
        cairo_set_line_width(m_pCairo, dWidth);
        cairo_new_path(m_pCairo);
        RoundRectPath(m_pCairo, rc, rx, ry);
        cairo_stroke(m_pCairo);
        cairo_restore(m_pCairo);
    }

    // These calls only build the current path. FillPath and StrokePath consume it, because
    // cairo_fill and cairo_stroke clear the path; the path is not part of the state that
    // save/restore keeps.
    void MoveTo(double x, double y) override { cairo_move_to(m_pCairo, x, y); }
    void LineTo(double x, double y) override { cairo_line_to(m_pCairo, x, y); }
    void Arc(double cx, double cy, double r, double a0, double a1) override {
        cairo_arc(m_pCairo, cx, cy, r, a0, a1);
    }
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override {
        cairo_curve_to(m_pCairo, x1, y1, x2, y2, x3, y3);
    }
    void ClosePath() override { cairo_close_path(m_pCairo); }
    void FillPath(ARGBCOLOR color) override {
        cairo_save(m_pCairo);
        SetColor(m_pCairo, color);
        cairo_fill(m_pCairo);
        cairo_restore(m_pCairo);
    }
    void StrokePath(double dWidth, ARGBCOLOR color, ELineStyle eStyle) override {
        cairo_save(m_pCairo);
        SetColor(m_pCairo, color);
        cairo_set_line_width(m_pCairo, dWidth);
        // Round gives round caps and joins; every other style gives butt caps and miter joins.
        const bool bRound = eStyle == ELineStyle::Round;
        cairo_set_line_cap(m_pCairo, bRound ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(m_pCairo, bRound ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        // When nothing would show, the path is still discarded, so the next MoveTo does not start
        // joined to this path.
        if (dWidth > 0 && !IsTransparent(color))
            cairo_stroke(m_pCairo);
        else
            cairo_new_path(m_pCairo);
        cairo_restore(m_pCairo);
    }

    void DrawImage(const IRenderImage& image, const TRectF& rcSource, const TRectF& rcDest,
                   double dAlpha) override {
        const double dw = rcDest.Width();
        const double dh = rcDest.Height();
        const double sw = rcSource.Width();
        const double sh = rcSource.Height();
        // Empty rectangles and zero alpha draw nothing. The check also keeps the sw / dw and sh /
        // dh divisions below away from zero.
        if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || dAlpha <= 0) return;
        cairo_save(m_pCairo);
        cairo_new_path(m_pCairo);
        // Painting is limited to rcDest. The PAD extend would otherwise spread the image's edge
        // pixels over the whole clip.
        cairo_rectangle(m_pCairo, rcDest.left, rcDest.top, dw, dh);
        cairo_clip(m_pCairo);
        cairo_pattern_t* pPattern = cairo_pattern_create_for_surface(GetImageSurface(image));
        // User space of the destination to the image's pixels.
        cairo_matrix_t m;
        // The pattern matrix maps user space to image pixels; the last step added is applied
        // first. For rcSource (10,0)-(30,20) and rcDest (100,50)-(110,60), the point (105,55)
        // becomes (5,5), then (10,10) after scaling by 2, then (20,10) in the image.
        cairo_matrix_init_translate(&m, rcSource.left, rcSource.top);
        cairo_matrix_scale(&m, sw / dw, sh / dh);
        cairo_matrix_translate(&m, -rcDest.left, -rcDest.top);
        cairo_pattern_set_matrix(pPattern, &m);
        // PAD makes filtered samples at the border repeat the edge pixels instead of mixing in
        // transparency, which would fade the edges.
        cairo_pattern_set_extend(pPattern, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(
            pPattern, MapsPixelToPixel(dw, dh, sw, sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
        cairo_set_source(m_pCairo, pPattern);
        // Alpha above 1 is treated as fully opaque.
        cairo_paint_with_alpha(m_pCairo, std::min(dAlpha, 1.0));
        cairo_pattern_destroy(pPattern);
        cairo_restore(m_pCairo);
    }

    bool DrawText(const TRectF& rc, const std::wstring& strText, HFONT hFont, ARGBCOLOR color,
                  UINT nFlags, SIZE* pNeeded) override {
        return DrawTextOnCairo(m_pCairo, rc, strText, hFont, color, nFlags, pNeeded);
    }

private:
    // Returns the target without adding a reference; the context keeps it alive.
    cairo_surface_t* Target() const { return cairo_get_target(m_pCairo); }
    bool IsImage() const { return cairo_surface_get_type(Target()) == CAIRO_SURFACE_TYPE_IMAGE; }

    // True when drawing sw x sh image pixels over dw x dh layout pixels puts each
    // image pixel on exactly one pixel of the target (a picture drawn for the display
    // scale, or 1x on 1x): then it is copied as it is; otherwise it is filtered.
    bool MapsPixelToPixel(double dw, double dh, double sw, double sh) const {
        // The context matrix leaves out the surface's device scale, so both are multiplied. For
        // example, dw 32 with m.xx 1 and device scale 2 gives 64 target pixels, which matches sw
        // 64 and picks NEAREST. Any rotation or skew gives false, and the 0.01 tolerance absorbs
        // floating-point error.
        double dTargetX = 1;
        double dTargetY = 1;
        cairo_surface_get_device_scale(Target(), &dTargetX, &dTargetY);
        cairo_matrix_t m;
        cairo_get_matrix(m_pCairo, &m);
        if (m.xy != 0 || m.yx != 0) return false;
        auto same = [](double a, double b) { return std::fabs(a - b) < 0.01; };
        return same(dw * m.xx * dTargetX, sw) && same(dh * m.yy * dTargetY, sh);
    }

    cairo_t* m_pCairo;
    int m_nSaved = 0;  // Saves not yet restored
    // True only for canvases made by CreatePixelCanvas; the destructor flushes only then.
    bool m_bOwnsTarget;
};

// Sides run from 1 to 32767, which also keeps nWidth * 4 (at most 131068) well within int.
bool IsValidSize(int nWidth, int nHeight) {
    return nWidth > 0 && nHeight > 0 && nWidth <= kMaxSide && nHeight <= kMaxSide;
}

// A new ARGB32 surface holding a copy of the pixels; null on failure.
cairo_surface_t* CopyToSurface(const uint8_t* pPixels, int nWidth, int nHeight, int nStride) {
    // A row stride shorter than nWidth * 4 bytes, or a negative one, is rejected before any copy.
    if (!pPixels || !IsValidSize(nWidth, nHeight) || nStride < nWidth * 4) return nullptr;
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, nWidth, nHeight);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    // Flushing before writing through the data pointer, and marking the surface dirty afterwards,
    // is cairo's rule for direct pixel access.
    cairo_surface_flush(pSurface);
    uint8_t* pData = cairo_image_surface_get_data(pSurface);
    // cairo picks its own stride, which may differ from nStride, so rows are copied one at a time.
    // The size_t arithmetic avoids int overflow on tall images.
    const size_t nOutStride = static_cast<size_t>(cairo_image_surface_get_stride(pSurface));
    for (int y = 0; y < nHeight; ++y)
        std::memcpy(pData + static_cast<size_t>(y) * nOutStride,
                    pPixels + static_cast<size_t>(y) * static_cast<size_t>(nStride),
                    static_cast<size_t>(nWidth) * 4);
    cairo_surface_mark_dirty(pSurface);
    return pSurface;
}

// Rejects NaN, infinity, zero and negatives; the scale later divides pixel sizes in CCairoImage.
bool IsValidScale(double dScale) { return std::isfinite(dScale) && dScale > 0; }

}  // namespace

std::unique_ptr<ICanvas> CreateCairoCanvas(cairo_t* cr) {
    // A context already in an error state gives no canvas. The canvas takes its own reference on
    // cr, but it is built with bOwnsTarget false, so it never flushes the caller's target.
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    return std::make_unique<CCairoCanvas>(cr, false);
}

cairo_surface_t* GetImageSurface(const IRenderImage& image) {
    // The image must come from this back end: the cast to CCairoImage is not checked.
    return static_cast<const CCairoImage&>(image).Surface();
}

std::unique_ptr<ICanvas> CreatePixelCanvas(uint8_t* pPixels, int nWidth, int nHeight, int nStride,
                                           double dScale) {
    // Besides the size and scale checks, the stride must hold a whole row and be a multiple of 4
    // bytes.
    if (!pPixels || !IsValidSize(nWidth, nHeight) || !IsValidScale(dScale) ||
        nStride < nWidth * 4 || nStride % 4 != 0)
        return nullptr;
    cairo_surface_t* pSurface =
        cairo_image_surface_create_for_data(pPixels, CAIRO_FORMAT_ARGB32, nWidth, nHeight, nStride);
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    // From here on one user unit is one layout pixel: at scale 2, a 10-unit rectangle covers 20
    // pixels.
    cairo_surface_set_device_scale(pSurface, dScale, dScale);
    cairo_t* cr = cairo_create(pSurface);
    // The context holds its own reference on the surface, so dropping this one leaves the surface
    // alive for as long as the context.
    cairo_surface_destroy(pSurface);
    std::unique_ptr<ICanvas> pCanvas;
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
        pCanvas = std::make_unique<CCairoCanvas>(cr, true);
    // Once the canvas has taken its reference, or when creation failed, this drops the last local
    // reference to cr.
    cairo_destroy(cr);
    return pCanvas;
}

std::unique_ptr<IRenderImage> LoadPngImage(const std::string& strHostPath, double dScale) {
    if (!IsValidScale(dScale)) return nullptr;
    cairo_surface_t* pSurface = cairo_image_surface_create_from_png(strHostPath.c_str());
    if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(pSurface);
        return nullptr;
    }
    // PNGs without alpha load as RGB24; the canvas' byte order wants every pixel's
    // alpha set.
    if (cairo_image_surface_get_format(pSurface) != CAIRO_FORMAT_ARGB32) {
        const int w = cairo_image_surface_get_width(pSurface);
        const int h = cairo_image_surface_get_height(pSurface);
        // With the SOURCE operator the RGB24 pixels are copied as they are and read as opaque, so
        // every alpha byte becomes 0xFF.
        cairo_surface_t* pArgb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(pArgb);
        cairo_set_source_surface(cr, pSurface, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(pSurface);
        pSurface = pArgb;
        // If the new surface failed, cairo treats drawing on it as a no-op. The failure is caught
        // here, after the PNG surface has already been released.
        if (cairo_surface_status(pSurface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pSurface);
            return nullptr;
        }
    }
    // The image takes over the only remaining reference to the surface.
    return std::make_unique<CCairoImage>(pSurface, dScale);
}

std::unique_ptr<IRenderImage> CreateImageFromPixels(const uint8_t* pPixels, int nWidth, int nHeight,
                                                    int nStride, double dScale) {
    if (!IsValidScale(dScale)) return nullptr;
    // The pixels are copied, so the caller's buffer may be freed as soon as this returns.
    cairo_surface_t* pSurface = CopyToSurface(pPixels, nWidth, nHeight, nStride);
    if (!pSurface) return nullptr;
    return std::make_unique<CCairoImage>(pSurface, dScale);
}

bool SavePixelsAsPng(const std::string& strHostPath, const uint8_t* pPixels, int nWidth,
                     int nHeight, int nStride) {
    // Writes through a private copy, so stride and scale never reach the PNG; a copy or write
    // failure gives false.
    cairo_surface_t* pSurface = CopyToSurface(pPixels, nWidth, nHeight, nStride);
    if (!pSurface) return false;
    const bool bOk =
        cairo_surface_write_to_png(pSurface, strHostPath.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pSurface);
    return bOk;
}

}  // namespace DuiLib
