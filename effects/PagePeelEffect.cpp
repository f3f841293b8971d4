#include "effects/PagePeelEffect.h"

#include <algorithm>
#include <cmath>

namespace {

// The part of the polygon where dot(corner - X, n) < dLimit (the side of the fold line
// nearer the peeled corner).
std::vector<_tagPointF> ClipNearCorner(const std::vector<_tagPointF>& vecPoly, _tagPointF corner,
                                       _tagPointF n, double dLimit)
{
    std::vector<_tagPointF> vecOut;
    auto Depth = [&](const _tagPointF& pt) {
        return (corner.x - pt.x) * n.x + (corner.y - pt.y) * n.y - dLimit;
    };
    for (size_t i = 0; i < vecPoly.size(); ++i) {
        const _tagPointF& a = vecPoly[i];
        const _tagPointF& b = vecPoly[(i + 1) % vecPoly.size()];
        const double da = Depth(a), db = Depth(b);
        if (da < 0)
            vecOut.push_back(a);
        if ((da < 0) != (db < 0)) {
            const double t = da / (da - db);
            vecOut.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return vecOut;
}

void AddPolygon(cairo_t* pContext, const std::vector<_tagPointF>& vecPoly)
{
    for (size_t i = 0; i < vecPoly.size(); ++i)
        (i == 0 ? cairo_move_to : cairo_line_to)(pContext, vecPoly[i].x, vecPoly[i].y);
    cairo_close_path(pContext);
}

}  // namespace

void CPagePeelEffect::InitEffect(_tagEffectEntry& entry)
{
    const int w = entry.Width(), h = entry.Height();
    m_nFrames = std::max(w, h) >= 200 ? 12 : 8;
    m_mask.Create(w, h);
    m_pLayer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(m_pLayer) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(m_pLayer);
        m_pLayer = nullptr;
    }
}

void CPagePeelEffect::EndEffect(_tagEffectEntry& entry)
{
    m_mask.Release();
    if (m_pLayer != nullptr)
        cairo_surface_destroy(m_pLayer);
    m_pLayer = nullptr;
}

void CPagePeelEffect::ComputeFrame(_tagEffectEntry& entry)
{
    if (FinishOnLast(entry))
        return;
    const int w = entry.Width(), h = entry.Height();
    if (!m_mask.IsValid() || m_pLayer == nullptr) {
        ClearPixels(entry.Bits(), w, h);
        return;
    }
    const bool bShow = entry.IsShow();
    // How far the fold line has moved from the corner, as a share of the diagonal.
    const double q = static_cast<double>(entry.nFrame) / m_nFrames;
    const double dDiagonal = std::hypot(w, h);
    const double dFold = q * dDiagonal;
    const _tagPointF corner{double(w), double(h)};
    const _tagPointF n{w / dDiagonal, h / dDiagonal};
    const std::vector<_tagPointF> vecPage{{0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    const std::vector<_tagPointF> vecPeeled = ClipNearCorner(vecPage, corner, n, dFold);
    // The flap is the peeled part folded over the fold line.
    std::vector<_tagPointF> vecFlap;
    for (const _tagPointF& pt : vecPeeled) {
        const double s = (corner.x - pt.x) * n.x + (corner.y - pt.y) * n.y;
        vecFlap.push_back({pt.x - 2 * (dFold - s) * n.x, pt.y - 2 * (dFold - s) * n.y});
    }

    // The picture shows where the page is gone (show) or where it still lies (hide).
    cairo_t* pMask = m_mask.Begin();
    if (!vecPeeled.empty())
        AddPolygon(pMask, vecPeeled);
    cairo_fill(pMask);
    m_mask.End(pMask);
    ApplyMask(entry.Bits(), entry.Source(), w, h, m_mask.Data(), m_mask.Stride(), !bShow);
    if (vecPeeled.empty())
        return;

    cairo_t* pLayer = cairo_create(m_pLayer);
    cairo_set_operator(pLayer, CAIRO_OPERATOR_CLEAR);
    cairo_paint(pLayer);
    cairo_set_operator(pLayer, CAIRO_OPERATOR_OVER);
    const _tagPointF foot{corner.x - dFold * n.x, corner.y - dFold * n.y};
    const double dShadow = std::max(4.0, dDiagonal / 30);
    if (bShow) {
        // The lifted page casts a shadow on the picture along the fold.
        AddPolygon(pLayer, vecPeeled);
        cairo_pattern_t* pShadow = cairo_pattern_create_linear(
            foot.x, foot.y, foot.x + dShadow * n.x, foot.y + dShadow * n.y);
        cairo_pattern_add_color_stop_rgba(pShadow, 0, 0, 0, 0, 0.45);
        cairo_pattern_add_color_stop_rgba(pShadow, 1, 0, 0, 0, 0);
        cairo_set_source(pLayer, pShadow);
        cairo_fill(pLayer);
        cairo_pattern_destroy(pShadow);
    }
    // The back of the page: paper, brightest where the curl faces the light.
    AddPolygon(pLayer, vecFlap);
    const double dReach = std::max(1.0, std::min(dFold, dDiagonal - dFold) + dShadow);
    cairo_pattern_t* pPaper = cairo_pattern_create_linear(
        foot.x, foot.y, foot.x - dReach * n.x, foot.y - dReach * n.y);
    cairo_pattern_add_color_stop_rgba(pPaper, 0, 0.70, 0.70, 0.72, 1);
    cairo_pattern_add_color_stop_rgba(pPaper, 0.35, 0.97, 0.97, 0.97, 1);
    cairo_pattern_add_color_stop_rgba(pPaper, 1, 0.86, 0.86, 0.88, 1);
    cairo_set_source(pLayer, pPaper);
    cairo_fill_preserve(pLayer);
    cairo_pattern_destroy(pPaper);
    cairo_set_source_rgba(pLayer, 0, 0, 0, 0.25);
    cairo_set_line_width(pLayer, 1.0);
    cairo_stroke(pLayer);
    cairo_destroy(pLayer);
    cairo_surface_flush(m_pLayer);
    CompositePremultipliedOver(entry.Bits(), w, h, cairo_image_surface_get_data(m_pLayer),
                               cairo_image_surface_get_stride(m_pLayer));
}
