// CFlipEffect (2 to 5): the picture turns in about its centre line, in perspective, from edge
// on to flat: 2 and 3 about the horizontal axis (top edge coming from behind or from the
// front), 4 and 5 about the vertical axis (left edge from behind or from the front).
// 25 frames; a hide turns it away.
#pragma once

#include "effects/Effect.h"

class CFlipEffect : public CEffect {
public:
    CFlipEffect(bool bVerticalAxis, int nSign) : m_bVerticalAxis(bVerticalAxis), m_nSign(nSign) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    bool m_bVerticalAxis;
    int m_nSign;
};
