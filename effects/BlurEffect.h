// Blurs. CBlurEffect (77, 10 frames): the picture fades in blurred and sharpens as it
// becomes opaque. CZoomBlurEffect (79, 4 frames): a radial zoom blur about the centre that
// resolves into the picture while it fades in. A hide blurs and fades it away.
#pragma once

#include <vector>

#include "effects/Effect.h"

class CBlurEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

private:
    int m_nMaxRadius = 1;
    std::vector<uint8_t> m_vecRows;   // the picture blurred along its rows
    std::vector<uint32_t> m_vecSums;  // running sums down every column
};

class CZoomBlurEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

private:
    std::vector<int> m_vecMapX;  // per sample, the source column of every column
    std::vector<int> m_vecMapY;  // per sample, the source row offset of every row
    std::vector<uint32_t> m_vecSum;
};
