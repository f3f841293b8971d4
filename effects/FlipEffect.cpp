/*
 * Each flip frame rotates the picture's corners about its centre line by an angle easing from a
 * right angle to zero. It shades the picture by that angle's cosine and draws it in perspective
 * onto a cleared frame.
 */
#include "effects/FlipEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CFlipEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 25; }

void CFlipEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    // At progress 0 the angle is pi / 2, so the picture is edge on; at progress 1 it is zero and
    // flat. The sign picks which way it turns.
    const double dAngle = m_nSign * (1.0 - EaseOut(Progress(entry))) * std::numbers::pi / 2;
    _tagPoint3 corners[4];
    RectCorners(0, 0, w, h, w, h, corners);
    const _tagPoint3 centre{0, 0, 0};
    for (auto& c : corners)
        c = m_bVerticalAxis ? RotateAboutY(c, dAngle, centre) : RotateAboutX(c, dAngle, centre);
    // The shade runs from 0.45 of full brightness edge on to exactly 256 (full) when flat.
    const int nShade = static_cast<int>((0.45 + 0.55 * std::cos(dAngle)) * 256);
    ClearPixels(entry.Bits(), w, h);
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, corners, 2.0 * std::max(w, h),
               nShade, 256, false);
}
