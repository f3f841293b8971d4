#include "effects/ClockWipeEffect.h"

#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CClockWipeEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = m_nFrameCount;
    // Without a mask (no painter, or none of that size) the frames before the last stay empty.
    m_mask.Create(entry.Width(), entry.Height());
}

void CClockWipeEffect::EndEffect(_tagEffectEntry& entry) { m_mask.Release(); }

void CClockWipeEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    if (!m_mask.IsValid()) {
        ClearPixels(entry.Bits(), w, h);
        return;
    }
    if (IMaskPath* pPath = m_mask.Begin())
        DrawShape(*pPath, w / 2.0, h / 2.0, std::hypot(w, h) / 2 + 2, Progress(entry));
    m_mask.End();
    ApplyMask(entry.Bits(), entry.Source(), w, h, m_mask.Data(), m_mask.Stride(), false);
}

void CClockWipeEffect::DrawShape(IMaskPath& path, double cx, double cy, double r, double p) const {
    // y grows downward, so growing angles turn clockwise.
    const double dTop = -std::numbers::pi / 2;
    path.MoveTo(cx, cy);
    path.Arc(cx, cy, r, dTop, dTop + 2 * std::numbers::pi * p);
    path.ClosePath();
    path.Fill();
}

void CPinWheelEffect::DrawShape(IMaskPath& path, double cx, double cy, double r, double p) const {
    constexpr int BLADES = 8;
    const double dBlade = 2 * std::numbers::pi / BLADES;
    for (int i = 0; i < BLADES; ++i) {
        // Each blade is a sector whose leading edge bows forward like a pinwheel's vane.
        const double a0 = i * dBlade - std::numbers::pi / 2;
        const double a1 = a0 + dBlade * p;
        const double aBow = a1 + dBlade * 0.3 * p;
        path.MoveTo(cx, cy);
        path.LineTo(cx + r * std::cos(a0), cy + r * std::sin(a0));
        path.Arc(cx, cy, r, a0, a1);
        path.CurveTo(cx + r * 0.6 * std::cos(aBow), cy + r * 0.6 * std::sin(aBow),
                     cx + r * 0.2 * std::cos(aBow), cy + r * 0.2 * std::sin(aBow), cx, cy);
        path.ClosePath();
    }
    path.Fill();
}
