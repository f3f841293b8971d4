// CWaveEffect (78): a water ripple spreads from the centre of the picture and calms down
// while the picture fades in (a hide stirs it up and fades it out). A drop of radius half the
// smaller side and strength 800 falls at the start; five ripple steps are computed ahead in
// InitEffect with 5 ms pauses between them. 51 frames.
#pragma once

#include <vector>

#include "effects/Effect.h"

class CWaveEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

    // The pause between the steps computed ahead, in milliseconds; tests may shorten it.
    static int s_nWarmUpPauseMs;

private:
    void Ripple();
    // Index of the picture point (x, y) in the height fields, which have a rim of one cell.
    size_t Cell(int x, int y) const {
        return static_cast<size_t>(y + 1) * (m_nWidth + 2) + static_cast<size_t>(x + 1);
    }

    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<int> m_vecNow;   // water height now, with the rim
    std::vector<int> m_vecLast;  // water height one step before
};
