// Random reveals: pixel by pixel (CDissolveEffect, 43, 8 frames) and block by block
// (CMosaicEffect, 6, one frame per block). A hide takes the pixels or blocks away in the
// same manner.
#pragma once

#include <vector>

#include "effects/Effect.h"
#include "effects/Random.h"

class CDissolveEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

private:
    std::vector<uint8_t> m_vecMask;  // 1 for a pixel already changed
    size_t m_nPerFrame = 0;
    CRandom m_random;
};

class CMosaicEffect : public CEffect {
public:
    // Block side: the smaller side / 10 (at least one pixel).
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

private:
    int m_nBlock = 1;
    int m_nColumns = 1;
    std::vector<int> m_vecOrder;  // block indices in reveal order
};
