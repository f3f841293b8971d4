/*
 * Each funnel frame maps the whole source onto a trapezoid whose top spans the frame. Its bottom
 * edge starts as a point at 35% of the height, then widens and drops as progress rises, and the
 * picture is darkened less as it opens.
 */
#include "effects/FunnelEffect.h"

#include "effects/PixelOps.h"

void CFunnelEffect::InitEffect(_tagEffectEntry& entry) { m_nFrames = 11; }

void CFunnelEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    // dNeck eases from 0 to w / 2, so the bottom edge grows from a point to the full width.
    const double dNeck = w / 2.0 * EaseOut(p);
    const double dBottom = h * (0.35 + 0.65 * p);
    const _tagPointF quad[4] = {
        {0, 0}, {double(w), 0}, {w / 2.0 + dNeck, dBottom}, {w / 2.0 - dNeck, dBottom}};
    ClearPixels(entry.Bits(), w, h);
    DrawQuad(entry.Bits(), w, h, entry.Source(), 0, 0, w, h, quad,
             static_cast<int>((0.6 + 0.4 * p) * 256));
}
