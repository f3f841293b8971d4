// CWhirlPoolEffect (63): the picture appears twisted into a whirlpool about its centre, the
// twist strongest in the middle, and unwinds while it fades in. 10 frames for a show, 11 for
// a hide (which winds it up and fades it out).
#pragma once

#include <vector>

#include "effects/Effect.h"

class CWhirlPoolEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    std::vector<float> m_vecCos;  // per whole radius, for this frame's twist
    std::vector<float> m_vecSin;
};
