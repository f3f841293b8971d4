/*
 * Both effects draw the source as a quad scaled about the centre over a cleared frame, unless
 * FinishOnLast has ended the run. Zoom scales by progress at full alpha; shrink scales by 2 minus
 * progress, with alpha following progress.
 */
#include "effects/ZoomEffect.h"

#include "effects/PixelOps.h"

void DrawScaled(_tagEffectEntry& entry, double dScale, int nAlpha) {
    const int w = entry.Width(), h = entry.Height();
    ClearPixels(entry.Bits(), w, h);
    const double cx = w / 2.0, cy = h / 2.0;
    const double hw = w * dScale / 2, hh = h * dScale / 2;
    const _tagPointF quad[4] = {
        {cx - hw, cy - hh}, {cx + hw, cy - hh}, {cx + hw, cy + hh}, {cx - hw, cy + hh}};
    DrawQuad(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, quad, 256, nAlpha);
}

void CZoomEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 10; }

void CZoomEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    DrawScaled(entry, Progress(entry), 256);
}

void CShrinkEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 10; }

void CShrinkEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const double p = Progress(entry);
    // At p 0.5 the picture is drawn at 1.5 times its size with alpha 128.
    DrawScaled(entry, 2.0 - p, static_cast<int>(p * 256));
}
