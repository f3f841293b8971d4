/*
 * Pushes the source picture in from the side m_eFrom names over 11 frames. Each frame is redrawn
 * whole by DrawShifted, whose offset shrinks with the square of what is left of the progress.
 */
#include "effects/PushEffect.h"

#include <cmath>

#include "effects/PixelOps.h"

void CPushEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 11; }

void CPushEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // For example, p = 0.5 leaves 0.25, so a picture 400 pixels wide is still 100 pixels from its
    // place.
    const double dLeft = (1.0 - p) * (1.0 - p);  // what is left to travel, eased out
    const int nOffsetX = static_cast<int>(std::lround(dLeft * w));
    const int nOffsetY = static_cast<int>(std::lround(dLeft * h));
    int dx = 0, dy = 0;
    switch (m_eFrom) {
        case E_FROM_LEFT:
            // A negative dx puts the picture to the left of its place, on the side it comes from.
            dx = -nOffsetX;
            break;
        case E_FROM_RIGHT:
            dx = nOffsetX;
            break;
        case E_FROM_TOP:
            dy = -nOffsetY;
            break;
        case E_FROM_BOTTOM:
            dy = nOffsetY;
            break;
    }
    DrawShifted(entry.Bits(), entry.Source(), w, h, dx, dy);
}
