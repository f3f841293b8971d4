// CStackEffect (82 to 85): the picture, cut into strips, is stacked up piece by piece: the
// strips drop in from the top (82), rise from the bottom (83) or come in from the left (84)
// or the right (85), the farthest strip first, each landing on the ones before. 30 frames; a
// hide takes the stack apart the same way back.
#pragma once

#include "effects/Effect.h"
#include "effects/SlideEffect.h"

class CStackEffect : public CEffect {
public:
    explicit CStackEffect(E_SLIDE_FROM eFrom) : m_eFrom(eFrom) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    E_SLIDE_FROM m_eFrom;
    int m_nPieces = 1;
};
