// CPushEffect (39 to 42): the picture pushes in from one side, fast at first and slowing as it
// reaches its place; a hide pushes it back out. 11 frames.
#pragma once

#include "effects/Effect.h"
#include "effects/SlideEffect.h"

class CPushEffect : public CEffect {
public:
    explicit CPushEffect(E_SLIDE_FROM eFrom) : m_eFrom(eFrom) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    E_SLIDE_FROM m_eFrom;
};
