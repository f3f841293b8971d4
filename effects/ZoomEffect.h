// Scaling effects, 10 frames each: CZoomEffect (26) grows the picture from a small centred
// rectangle to full size; CShrinkEffect (27) brings it down from twice its size to its place
// while it fades in. A hide runs them backwards.
#pragma once

#include "effects/Effect.h"

class CZoomEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};

class CShrinkEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};

// Draws the picture scaled by dScale about its centre, alpha scaled by nAlpha (0..256), over
// a cleared frame.
void DrawScaled(_tagEffectEntry& entry, double dScale, int nAlpha);
