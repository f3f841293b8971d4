#include "effects/SwingEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

namespace {

// Draws the part [x0, x1) of the picture turned by dAngle about the vertical line at dHinge
// (picture coordinates); positive angles turn it away from the viewer.
void DrawHinged(_tagEffectEntry& entry, double x0, double x1, double dHinge, double dAngle) {
    const int w = entry.Width(), h = entry.Height();
    _tagPoint3 corners[4];
    RectCorners(x0, 0, x1, h, w, h, corners);
    const _tagPoint3 hinge{dHinge - w / 2.0, 0, 0};
    for (auto& c : corners) c = RotateAboutY(c, dAngle, hinge);
    const int nShade = static_cast<int>((0.4 + 0.6 * std::cos(dAngle)) * 256);
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), x0, 0, x1, h, corners, 2.0 * std::max(w, h),
               nShade, 256, false);
}

}  // namespace

void CSwingEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 12; }

void CSwingEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const double p = Progress(entry);
    // The panel swings past its place, back a little and settles, like a hinged sign.
    const double dAngle = std::numbers::pi / 2 * (1.0 - p) * std::cos(1.5 * std::numbers::pi * p);
    ClearPixels(entry.Bits(), entry.Width(), entry.Height());
    DrawHinged(entry, 0, entry.Width(), 0, dAngle);
}

void CDoorEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 12; }

void CDoorEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width();
    const double dAngle = (1.0 - EaseOut(Progress(entry))) * std::numbers::pi / 2;
    ClearPixels(entry.Bits(), w, entry.Height());
    const double dMiddle = w / 2.0;
    DrawHinged(entry, 0, dMiddle, 0, dAngle);
    DrawHinged(entry, dMiddle, w, w, -dAngle);
}
