// CCurtainEffect (44): the picture opens like a curtain parted in the middle: an opening
// grows from the centre line to both sides, its edges shaded like the curtain's folds.
// A hide closes it. 11 frames.
#pragma once

#include "effects/Effect.h"

class CCurtainEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};
