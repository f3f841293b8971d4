#include "effects/CubeEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

CCubeEffect::CCubeEffect(E_SLIDE_FROM eFrom)
    : CTurningSolidEffect(eFrom, std::numbers::pi / 2, 0.5, 13) {}

CCubeInsideEffect::CCubeInsideEffect(E_SLIDE_FROM eFrom)
    : CTurningSolidEffect(eFrom, std::numbers::pi / 2, -0.5, 13) {}

// The axis of an equilateral prism lies at the inradius, side / (2 sqrt 3), behind a face.
CTriangularprismEffect::CTriangularprismEffect(E_SLIDE_FROM eFrom)
    : CTurningSolidEffect(eFrom, 2 * std::numbers::pi / 3, 0.5 / std::numbers::sqrt3, 17) {}

void CTurningSolidEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    const double dSide = bAcross ? w : h;
    const double dAxis = m_dAxisDepth * dSide;
    // A positive turn about the axis behind the face carries the face to the right (or down);
    // the face comes from there and turns back to the front.
    int nSign = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_BOTTOM ? 1 : -1;
    if (dAxis < 0) nSign = -nSign;
    const double dAngle = nSign * (1.0 - EaseOut(Progress(entry))) * m_dTurn;
    _tagPoint3 corners[4];
    RectCorners(0, 0, w, h, w, h, corners);
    const _tagPoint3 centre{0, 0, dAxis};
    for (auto& c : corners)
        c = bAcross ? RotateAboutY(c, dAngle, centre) : RotateAboutX(c, dAngle, centre);
    const double dFacing = std::max(0.0, std::cos(dAngle));
    const int nShade = static_cast<int>((0.35 + 0.65 * dFacing) * 256);
    const double dEye = (dAxis < 0 ? 3.0 : 2.0) * std::max(w, h);
    ClearPixels(entry.Bits(), w, h);
    DrawQuad3D(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, corners, dEye, nShade, 256, true);
}
