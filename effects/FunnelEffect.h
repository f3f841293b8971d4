// CFunnelEffect (29): the picture pours in through a funnel: its top edge spans the frame
// while the bottom is drawn narrow and short, in perspective, widening to the full picture.
// 11 frames; a hide drains it back.
#pragma once

#include "effects/Effect.h"

class CFunnelEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};
