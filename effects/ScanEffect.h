// Wipes that uncover the picture in place from one side: band by band (CScanEffect, 17 to 20)
// or behind a soft alpha gradient (CGradualEraseEffect, 35 to 38). 10 frames when the
// distance is a multiple of 10, else 11. A hide covers the picture again the same way.
#pragma once

#include <vector>

#include "effects/Effect.h"
#include "effects/SlideEffect.h"

class CScanEffect : public CEffect {
public:
    // eFrom: the side the uncovering starts from.
    explicit CScanEffect(E_SLIDE_FROM eFrom) : m_eFrom(eFrom) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

protected:
    E_SLIDE_FROM m_eFrom;
    int m_nDistance = 0;
    int m_nStep = 0;
};

class CGradualEraseEffect : public CScanEffect {
public:
    explicit CGradualEraseEffect(E_SLIDE_FROM eFrom) : CScanEffect(eFrom) {}
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    std::vector<int> m_vecAlpha;  // 0..256 along the wipe's axis
};
