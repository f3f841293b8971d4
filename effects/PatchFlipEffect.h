// CPatchFlipEffect (57): the picture is cut into patches of about 80 pixels that flip over
// into view one after another, in a wave from the top-left corner. 24 frames; a hide flips
// them away in the same order.
#pragma once

#include "effects/Effect.h"

class CPatchFlipEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    int m_nColumns = 1;
    int m_nRows = 1;
};
