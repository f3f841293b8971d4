// CNoiseEffect (30): the picture emerges from random noise that weakens frame by frame (a
// hide drowns it in growing noise). 25 frames.
#pragma once

#include "effects/Effect.h"
#include "effects/Random.h"

class CNoiseEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    int m_nStrength = 0;
    CRandom m_random;
};
