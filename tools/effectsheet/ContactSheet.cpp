#include "tools/effectsheet/ContactSheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "effects/PixelOps.h"
#include "effects/WndEffect.h"

namespace {

// What each number is, for the row labels.
const char* ClassOf(int n) {
    struct Range {
        int nFirst, nLast;
        const char* pName;
    };
    static const Range RANGES[] = {{2, 5, "Flip"},         {6, 6, "Mosaic"},
                                   {7, 10, "Slide"},       {11, 12, "BandSlide"},
                                   {13, 14, "Blinds"},     {15, 16, "SepcialBlinds"},
                                   {17, 20, "Scan"},       {21, 24, "InertiaSlide"},
                                   {25, 25, "Fade"},       {26, 26, "Zoom"},
                                   {27, 27, "Shrink"},     {28, 28, "Swing"},
                                   {29, 29, "Funnel"},     {30, 30, "Noise"},
                                   {31, 34, "Cube"},       {35, 38, "GradualErase"},
                                   {39, 42, "Push"},       {43, 43, "Dissolve"},
                                   {44, 44, "Curtain"},    {45, 48, "Triangularprism"},
                                   {49, 52, "CubeInside"}, {53, 56, "Spatialmotion"},
                                   {57, 57, "PatchFlip"},  {58, 61, "SpatialRotate"},
                                   {62, 62, "Door"},       {63, 63, "WhirlPool"},
                                   {64, 64, "Scatter"},    {65, 65, "ColorFade"},
                                   {66, 73, "DampSlide"},  {74, 74, "ClockWipe"},
                                   {75, 75, "PinWheel"},   {76, 76, "PagePeel"},
                                   {77, 77, "Blur"},       {78, 78, "Wave"},
                                   {79, 79, "ZoomBlur"},   {80, 81, "Fold"},
                                   {82, 85, "Stack"}};
    for (const Range& r : RANGES)
        if (n >= r.nFirst && n <= r.nLast) return r.pName;
    return "?";
}

// A picture with a sky, a sun, hills and a grid: easy to follow through every effect.
std::vector<uint8_t> GeneratedPicture(int w, int h) {
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(pSurface);
    cairo_pattern_t* pSky = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(pSky, 0, 0.18, 0.35, 0.75);
    cairo_pattern_add_color_stop_rgb(pSky, 1, 0.95, 0.70, 0.45);
    cairo_set_source(cr, pSky);
    cairo_paint(cr);
    cairo_pattern_destroy(pSky);
    cairo_set_source_rgb(cr, 1.0, 0.85, 0.2);
    cairo_arc(cr, w * 0.75, h * 0.35, std::min(w, h) * 0.15, 0, 2 * M_PI);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.15, 0.45, 0.2);
    cairo_move_to(cr, 0, h);
    cairo_curve_to(cr, w * 0.3, h * 0.45, w * 0.6, h * 0.95, w, h * 0.6);
    cairo_line_to(cr, w, h);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.35);
    cairo_set_line_width(cr, std::max(1.0, std::min(w, h) / 150.0));
    for (int i = 1; i < 8; ++i) {
        cairo_move_to(cr, w * i / 8.0, 0);
        cairo_line_to(cr, w * i / 8.0, h);
        cairo_move_to(cr, 0, h * i / 8.0);
        cairo_line_to(cr, w, h * i / 8.0);
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
    cairo_rectangle(cr, 0, 0, w / 8.0, h / 8.0);  // marks the top-left corner
    cairo_fill(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, h / 5.0);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, w * 0.06, h * 0.55);
    cairo_show_text(cr, "Reelwright");
    cairo_destroy(cr);
    cairo_surface_flush(pSurface);
    // Opaque everywhere, so the premultiplied surface is already straight alpha.
    std::vector<uint8_t> vec(static_cast<size_t>(w) * h * 4);
    const uint8_t* pData = cairo_image_surface_get_data(pSurface);
    const int nStride = cairo_image_surface_get_stride(pSurface);
    for (int y = 0; y < h; ++y)
        std::memcpy(&vec[static_cast<size_t>(y) * w * 4], pData + static_cast<size_t>(y) * nStride,
                    static_cast<size_t>(w) * 4);
    cairo_surface_destroy(pSurface);
    return vec;
}

// A cairo surface (premultiplied) holding a straight-alpha frame.
cairo_surface_t* SurfaceOfFrame(const uint8_t* pFrame, int w, int h) {
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(pSurface);
    PremultiplyFrame(cairo_image_surface_get_data(pSurface),
                     cairo_image_surface_get_stride(pSurface), pFrame, w, h);
    cairo_surface_mark_dirty(pSurface);
    return pSurface;
}

class CNoCallBack : public IUIEffectCallBack {
public:
    void OnUiEffectBegin(void*, int) override {}
    void OnUiEffectEnd(void*, int) override {}
    void OnUiEffectDraw() override {}
};

}  // namespace

int CContactSheet::ThumbWidth() const {
    return std::max(1, static_cast<int>(std::lround(m_options.nWidth * m_options.dScale)));
}

int CContactSheet::ThumbHeight() const {
    return std::max(1, static_cast<int>(std::lround(m_options.nHeight * m_options.dScale)));
}

int CContactSheet::Rows() const {
    const int nModes = (m_options.bShow ? 1 : 0) + (m_options.bHide ? 1 : 0);
    return std::max(0, m_options.nLast - m_options.nFirst + 1) * nModes;
}

int CContactSheet::SheetWidth() const {
    return LABEL_WIDTH + m_options.nFrames * (ThumbWidth() + GAP) + GAP;
}

int CContactSheet::SheetHeight() const {
    return Rows() * (std::max(ThumbHeight(), 24) + GAP) + GAP;
}

bool CContactSheet::LoadPicture(std::vector<uint8_t>& vecPixels, std::string& strError) const {
    const int w = m_options.nWidth, h = m_options.nHeight;
    if (m_options.strPicture.empty()) {
        vecPixels = GeneratedPicture(w, h);
        return true;
    }
    cairo_surface_t* pImage = cairo_image_surface_create_from_png(m_options.strPicture.c_str());
    if (cairo_surface_status(pImage) != CAIRO_STATUS_SUCCESS) {
        strError = "cannot read picture " + m_options.strPicture + ": " +
                   cairo_status_to_string(cairo_surface_status(pImage));
        cairo_surface_destroy(pImage);
        return false;
    }
    // Scale the picture to the requested size, then undo the premultiplication.
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(pSurface);
    cairo_scale(cr, static_cast<double>(w) / cairo_image_surface_get_width(pImage),
                static_cast<double>(h) / cairo_image_surface_get_height(pImage));
    cairo_set_source_surface(cr, pImage, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(pSurface);
    vecPixels.resize(static_cast<size_t>(w) * h * 4);
    const uint8_t* pData = cairo_image_surface_get_data(pSurface);
    const int nStride = cairo_image_surface_get_stride(pSurface);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s =
                pData + static_cast<size_t>(y) * nStride + static_cast<size_t>(x) * 4;
            uint8_t* d = &vecPixels[(static_cast<size_t>(y) * w + x) * 4];
            const int a = s[3];
            for (int c = 0; c < 3; ++c)
                d[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255, (s[c] * 255 + a / 2) / a));
            d[3] = static_cast<uint8_t>(a);
        }
    cairo_surface_destroy(pSurface);
    cairo_surface_destroy(pImage);
    return true;
}

void CContactSheet::DrawRow(cairo_t* cr, int nRow, int nEffectId, bool bShow,
                            const std::vector<uint8_t>& vecPicture) const {
    const int w = m_options.nWidth, h = m_options.nHeight;
    const int tw = ThumbWidth(), th = ThumbHeight();
    const double y0 = GAP + nRow * (std::max(th, 24) + GAP);

    // Run the effect and keep a thumbnail of every frame.
    std::vector<uint8_t> vecBits = vecPicture;
    CWndEffect runner;
    EffectParam param;
    param.nWidth = w;
    param.nHeight = h;
    param.pBits = vecBits.data();
    param.nEffectId = nEffectId;
    param.nFrameInterval = 50;
    param.nMode = bShow ? 1 : 0;
    std::vector<cairo_surface_t*> vecThumbs;
    if (runner.AddEffect(&param)) {
        CNoCallBack callback;
        for (uint32_t t = 0; runner.GetEffectCount() > 0 && vecThumbs.size() < 5000; t += 50) {
            if (runner.Step(&callback, t)) {
                cairo_surface_t* pFrame = SurfaceOfFrame(vecBits.data(), w, h);
                cairo_surface_t* pThumb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
                cairo_t* ct = cairo_create(pThumb);
                cairo_scale(ct, static_cast<double>(tw) / w, static_cast<double>(th) / h);
                cairo_set_source_surface(ct, pFrame, 0, 0);
                cairo_paint(ct);
                cairo_destroy(ct);
                cairo_surface_destroy(pFrame);
                vecThumbs.push_back(pThumb);
            }
            runner.FinishCheck(&callback);
        }
    }

    char szLabel[64];
    std::snprintf(szLabel, sizeof szLabel, "%d %s %s", nEffectId, ClassOf(nEffectId),
                  bShow ? "show" : "hide");
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, GAP, y0 + std::max(th, 24) / 2.0 - 2);
    cairo_show_text(cr, szLabel);
    std::snprintf(szLabel, sizeof szLabel, "%zu frames", vecThumbs.size());
    cairo_set_font_size(cr, 11);
    cairo_move_to(cr, GAP, y0 + std::max(th, 24) / 2.0 + 12);
    cairo_show_text(cr, szLabel);

    const int nCount = static_cast<int>(vecThumbs.size());
    for (int i = 0; i < m_options.nFrames && nCount > 0; ++i) {
        // Evenly from the first frame to the last.
        const int nIndex =
            m_options.nFrames == 1
                ? nCount - 1
                : static_cast<int>(
                      std::lround(static_cast<double>(i) * (nCount - 1) / (m_options.nFrames - 1)));
        const double x = LABEL_WIDTH + i * (tw + GAP);
        // A checkerboard under the frame shows where it is transparent.
        for (int cy = 0; cy < th; cy += 8)
            for (int cx = 0; cx < tw; cx += 8) {
                const bool bDark = ((cx / 8) + (cy / 8)) % 2 == 0;
                cairo_set_source_rgb(cr, bDark ? 0.78 : 0.92, bDark ? 0.78 : 0.92,
                                     bDark ? 0.78 : 0.92);
                cairo_rectangle(cr, x + cx, y0 + cy, std::min(8, tw - cx), std::min(8, th - cy));
                cairo_fill(cr);
            }
        cairo_set_source_surface(cr, vecThumbs[static_cast<size_t>(nIndex)], x, y0);
        cairo_paint(cr);
    }
    for (cairo_surface_t* pThumb : vecThumbs) cairo_surface_destroy(pThumb);
}

bool CContactSheet::Write(const std::string& strPath, std::string& strError) {
    std::vector<uint8_t> vecPicture;
    if (!LoadPicture(vecPicture, strError)) return false;
    cairo_surface_t* pSheet =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, SheetWidth(), SheetHeight());
    if (cairo_surface_status(pSheet) != CAIRO_STATUS_SUCCESS) {
        strError = "cannot make a sheet of " + std::to_string(SheetWidth()) + "x" +
                   std::to_string(SheetHeight()) + " pixels";
        cairo_surface_destroy(pSheet);
        return false;
    }
    cairo_t* cr = cairo_create(pSheet);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    int nRow = 0;
    for (int n = m_options.nFirst; n <= m_options.nLast; ++n) {
        if (m_options.bShow) DrawRow(cr, nRow++, n, true, vecPicture);
        if (m_options.bHide) DrawRow(cr, nRow++, n, false, vecPicture);
    }
    cairo_destroy(cr);
    const cairo_status_t status = cairo_surface_write_to_png(pSheet, strPath.c_str());
    cairo_surface_destroy(pSheet);
    if (status != CAIRO_STATUS_SUCCESS) {
        strError = "cannot write " + strPath + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}
