// Hinged panels, in perspective, 12 frames each: CSwingEffect (28) swings the picture in
// about its left edge; CDoorEffect (62) carries its two halves on door wings hinged at the
// outer edges that swing into place. A hide swings them away.
#pragma once

#include "effects/Effect.h"

class CSwingEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};

class CDoorEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};
