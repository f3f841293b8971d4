// Flights through space, in perspective. CSpatialmotionEffect (53 to 56, 12 frames): the
// picture comes from far away on the left, the right, the top or the bottom, turned aside,
// and flies to its place. CSpatialRotateEffect (58 to 61, 25 frames): it approaches from far
// away spinning one full turn about its vertical (58, 59) or horizontal (60, 61) axis, one
// way or the other. A hide flies it away.
#pragma once

#include "effects/Effect.h"
#include "effects/SlideEffect.h"

class CSpatialmotionEffect : public CEffect {
public:
    explicit CSpatialmotionEffect(E_SLIDE_FROM eFrom) : m_eFrom(eFrom) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    E_SLIDE_FROM m_eFrom;
};

class CSpatialRotateEffect : public CEffect {
public:
    CSpatialRotateEffect(bool bVerticalAxis, int nSign)
        : m_bVerticalAxis(bVerticalAxis), m_nSign(nSign) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    bool m_bVerticalAxis;
    int m_nSign;
};
