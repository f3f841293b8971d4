// Slides: the picture enters from one side (CSlideEffect, 7 to 10), in bands from alternating
// sides (CBandSlideEffect, 11 and 12), or enters and bounces about its place on an
// under-damped spring (CInertiaSlideEffect, 21 to 24). A hide moves the picture back out the
// way it came.
#pragma once

#include <vector>

#include "effects/Effect.h"

// Where the picture comes from.
enum E_SLIDE_FROM { E_FROM_RIGHT, E_FROM_LEFT, E_FROM_TOP, E_FROM_BOTTOM };

class CSlideEffect : public CEffect {
public:
    explicit CSlideEffect(E_SLIDE_FROM eFrom) : m_eFrom(eFrom) {}
    // distance = width (from right or left) or height; step = distance / 10; 11 frames when
    // the distance is a multiple of 10, else 12.
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

protected:
    // The amount of the distance already entered in frame nFrame: (nFrame - 1) * step.
    int Entered(const _tagEffectEntry& entry) const;
    // Draws the picture with nShown columns (or rows) of it in view.
    void DrawShown(_tagEffectEntry& entry, int nShown) const;

    E_SLIDE_FROM m_eFrom;
    int m_nDistance = 0;
    int m_nStep = 0;
};

class CBandSlideEffect : public CSlideEffect {
public:
    // 11: horizontal bands sliding in from the right and the left in turn; 12: vertical bands
    // from the top and the bottom in turn. Bands are a tenth of the picture's other side.
    explicit CBandSlideEffect(bool bHorizontalBands)
        : CSlideEffect(bHorizontalBands ? E_FROM_RIGHT : E_FROM_TOP) {}
    void ComputeFrame(_tagEffectEntry& entry) override;
};

class CInertiaSlideEffect : public CSlideEffect {
public:
    explicit CInertiaSlideEffect(E_SLIDE_FROM eFrom) : CSlideEffect(eFrom) {}
    // The slide's frames, then one frame per spring step until the spring has settled.
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    int m_nSlideFrames = 0;
    std::vector<int> m_vecBounce;  // offsets past the place, in the direction of travel
};
