#include "effects/PagePeelEffect.h"

#include <algorithm>
#include <cmath>

namespace {

// The part of the polygon where dot(corner - X, n) < dLimit (the side of the fold line
// nearer the peeled corner).
std::vector<_tagPointF> ClipNearCorner(const std::vector<_tagPointF>& vecPoly, _tagPointF corner,
                                       _tagPointF n, double dLimit) {
    std::vector<_tagPointF> vecOut;
    auto Depth = [&](const _tagPointF& pt) {
        return (corner.x - pt.x) * n.x + (corner.y - pt.y) * n.y - dLimit;
    };
    for (size_t i = 0; i < vecPoly.size(); ++i) {
        const _tagPointF& a = vecPoly[i];
        const _tagPointF& b = vecPoly[(i + 1) % vecPoly.size()];
        const double da = Depth(a), db = Depth(b);
        if (da < 0) vecOut.push_back(a);
        if ((da < 0) != (db < 0)) {
            const double t = da / (da - db);
            vecOut.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return vecOut;
}

void AddPolygon(IMaskPath& path, const std::vector<_tagPointF>& vecPoly) {
    for (size_t i = 0; i < vecPoly.size(); ++i) {
        if (i == 0)
            path.MoveTo(vecPoly[i].x, vecPoly[i].y);
        else
            path.LineTo(vecPoly[i].x, vecPoly[i].y);
    }
    path.ClosePath();
}

// Draws the polygon (none: nothing) as the whole of the mask's cover.
void DrawPolygonMask(CShapeMask& mask, const std::vector<_tagPointF>& vecPoly) {
    if (IMaskPath* pPath = mask.Begin()) {
        if (!vecPoly.empty()) AddPolygon(*pPath, vecPoly);
        pPath->Fill();
    }
    mask.End();
}

}  // namespace

void CPagePeelEffect::InitEffect(_tagEffectEntry& entry) {
    const int w = entry.Width(), h = entry.Height();
    m_nFrames = std::max(w, h) >= 200 ? 12 : 8;
    m_mask.Create(w, h);
    m_flap.Create(w, h);
}

void CPagePeelEffect::EndEffect(_tagEffectEntry& entry) {
    m_mask.Release();
    m_flap.Release();
}

void CPagePeelEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    if (!m_mask.IsValid() || !m_flap.IsValid()) {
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
    const std::vector<_tagPointF> vecPage{
        {0, 0}, {double(w), 0}, {double(w), double(h)}, {0, double(h)}};
    const std::vector<_tagPointF> vecPeeled = ClipNearCorner(vecPage, corner, n, dFold);
    // The flap is the peeled part folded over the fold line.
    std::vector<_tagPointF> vecFlap;
    for (const _tagPointF& pt : vecPeeled) {
        const double s = (corner.x - pt.x) * n.x + (corner.y - pt.y) * n.y;
        vecFlap.push_back({pt.x - 2 * (dFold - s) * n.x, pt.y - 2 * (dFold - s) * n.y});
    }

    // The picture shows where the page is gone (show) or where it still lies (hide); the flap
    // covers part of the rest. Both shapes are drawn as coverage masks.
    DrawPolygonMask(m_mask, vecPeeled);
    DrawPolygonMask(m_flap, vecFlap);

    // Per pixel, the distance from the fold line (negative on the peeled side) gives the
    // shadow the lifted page casts on the picture along the fold (show only) and the shading
    // of the paper on the flap: grey at the fold, bright where the curl faces the light.
    const double dShadow = std::max(4.0, dDiagonal / 30);
    const double dReach = std::max(1.0, std::min(dFold, dDiagonal - dFold) + dShadow);
    const float fStepX = static_cast<float>(-n.x), fStepY = static_cast<float>(-n.y);
    const float fBase = static_cast<float>(corner.x * n.x + corner.y * n.y - dFold);
    const float fShadow = static_cast<float>(dShadow), fReach = static_cast<float>(dReach);
    const uint8_t* pSrc = entry.Source();
    uint8_t* pDst = entry.Bits();
    for (int y = 0; y < h; ++y) {
        const uint8_t* pM = m_mask.Data() + static_cast<size_t>(y) * m_mask.Stride();
        const uint8_t* pF = m_flap.Data() + static_cast<size_t>(y) * m_flap.Stride();
        float fDist = fBase + fStepY * (y + 0.5f) + fStepX * 0.5f;
        for (int x = 0; x < w; ++x, fDist += fStepX) {
            const size_t i = (static_cast<size_t>(y) * w + x) * 4;
            const int nCover = bShow ? pM[x] : 255 - pM[x];
            int b = pSrc[i], g = pSrc[i + 1], r = pSrc[i + 2];
            int a = (pSrc[i + 3] * nCover + 127) / 255;
            if (bShow && fDist < 0 && fDist > -fShadow && a > 0) {
                const int nKeep = static_cast<int>(256 * (1.0f - 0.45f * (1.0f + fDist / fShadow)));
                b = b * nKeep >> 8;
                g = g * nKeep >> 8;
                r = r * nKeep >> 8;
            }
            const int nFlap = pF[x];
            if (nFlap > 0) {
                const float t = std::clamp(fDist / fReach, 0.0f, 1.0f);
                const float fGrey = t < 0.35f ? 0.70f + (0.97f - 0.70f) * t / 0.35f
                                              : 0.97f - (0.97f - 0.86f) * (t - 0.35f) / 0.65f;
                const int nPaper = static_cast<int>(fGrey * 255);
                // The paper over what is already there, in straight alpha.
                const int nBack = a * (255 - nFlap) / 255;
                const int nOut = nFlap + nBack;
                b = (nPaper * nFlap + b * nBack) / nOut;
                g = (nPaper * nFlap + g * nBack) / nOut;
                r = (nPaper * nFlap + r * nBack) / nOut;
                a = nOut;
            }
            pDst[i] = static_cast<uint8_t>(b);
            pDst[i + 1] = static_cast<uint8_t>(g);
            pDst[i + 2] = static_cast<uint8_t>(r);
            pDst[i + 3] = static_cast<uint8_t>(a);
        }
    }
}
