/*
 * Each fold frame redraws from a cleared frame. The panels already flat are copied straight from
 * the source, and the next panel is drawn turned about its left edge, in perspective and darkened
 * to 65%.
 */
#include "effects/FoldEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CFoldEffect::InitEffect(_tagEffectEntry& entry) {
    // One frame per panel, rounded up: w = 250 with 60-pixel panels gives 5 frames.
    m_nFrames = std::max(1, (entry.Width() + m_nPanel - 1) / m_nPanel);
}

void CFoldEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const int k = static_cast<int>(entry.nFrame);
    // Show frame k has k - 1 flat panels, so frame 1 shows only the turning first panel; a hide
    // counts the flat panels down from m_nFrames - 1.
    const int nFlat = entry.IsShow() ? k - 1 : m_nFrames - k;
    ClearPixels(entry.Bits(), w, h);
    const int nFlatWidth = std::min(w, nFlat * m_nPanel);
    CopyRectClipped(entry.Bits(), entry.Source(), w, h, 0, 0, nFlatWidth, h, 0, 0);
    // The moving panel turns about its left edge, half way between folded and flat; panels
    // alternate their fold like a screen's leaves.
    const int x0 = nFlatWidth, x1 = std::min(w, x0 + m_nPanel);
    // Once the flat part covers the whole width, no panel is left to turn.
    if (x1 <= x0) return;
    // 0.3 pi is 54 degrees; the sign alternates with the panel's parity.
    const double dAngle = (nFlat % 2 == 0 ? 1 : -1) * std::numbers::pi * 0.3;
    _tagPoint3 corners[4];
    RectCorners(x0, 0, x1, h, w, h, corners);
    // The hinge is given in coordinates centred on the picture, hence x0 - w / 2.
    const _tagPoint3 hinge{x0 - w / 2.0, 0, 0};
    for (auto& c : corners) c = RotateAboutY(c, dAngle, hinge);
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), x0, 0, x1, h, corners, 2.0 * std::max(w, h),
               static_cast<int>(256 * 0.65), 256, false);
}
