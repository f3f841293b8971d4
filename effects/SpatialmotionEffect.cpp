/*
 * Both effects build the picture's corners in 3-D, rotate and push them back by amounts that
 * shrink as (1 - p)^2. They then clear the frame and draw the projected quad without culling, so a
 * turned-away face is still drawn. The eye sits at twice the larger side, and shade and alpha rise
 * with progress.
 */
#include "effects/SpatialmotionEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CSpatialmotionEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 12; }

void CSpatialmotionEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const double dAway = 1.0 - EaseOut(p);
    // The larger side scales both the depth and the eye distance, so the look does not depend on
    // the aspect ratio.
    const double dSide = std::max(w, h);
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    // nSign is +1 from the right or the bottom and -1 from the left or the top. It sets both the
    // turn and the side of the start position.
    const int nSign = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_BOTTOM ? 1 : -1;
    _tagPoint3 corners[4];
    RectCorners(0, 0, w, h, w, h, corners);
    const _tagPoint3 centre{0, 0, 0};
    // At the start the picture is turned by a third of pi, 60 degrees, and the turn falls to 0 on
    // arrival.
    const double dAngle = -nSign * dAway * std::numbers::pi / 3;
    for (auto& c : corners) {
        c = bAcross ? RotateAboutY(c, dAngle, centre) : RotateAboutX(c, dAngle, centre);
        // At the start it sits 4 sides behind the picture plane, while the eye is 2 sides in
        // front.
        c.z += dAway * 4 * dSide;
        (bAcross ? c.x : c.y) += nSign * dAway * 2.5 * (bAcross ? w : h);
    }
    // Alpha reaches full at p = 0.5. For example, p = 0.25 gives 128.
    const int nAlpha = static_cast<int>(std::min(1.0, 2 * p) * 256);
    ClearPixels(entry.Bits(), w, h);
    // Shade runs from 153 at the start to 256.
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, corners, 2.0 * dSide,
               static_cast<int>((0.6 + 0.4 * p) * 256), nAlpha, false);
}

void CSpatialRotateEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 25; }

void CSpatialRotateEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const double dAway = 1.0 - EaseOut(p);
    // The angle starts at a full turn, 2 pi, and unwinds to 0, turning one way or the other by
    // m_nSign.
    const double dAngle = m_nSign * dAway * 2 * std::numbers::pi;
    _tagPoint3 corners[4];
    RectCorners(0, 0, w, h, w, h, corners);
    const _tagPoint3 centre{0, 0, 0};
    for (auto& c : corners) {
        c = m_bVerticalAxis ? RotateAboutY(c, dAngle, centre) : RotateAboutX(c, dAngle, centre);
        c.z += dAway * 3 * std::max(w, h);
    }
    // The back of the picture shows mirrored and darker while it faces away.
    const int nShade = static_cast<int>((0.4 + 0.6 * std::fabs(std::cos(dAngle))) * 256);
    ClearPixels(entry.Bits(), w, h);
    // Alpha reaches full at p = 1/3.
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, corners, 2.0 * std::max(w, h),
               nShade, static_cast<int>(std::min(1.0, 3 * p) * 256), false);
}
