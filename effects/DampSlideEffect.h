// CDampSlideEffect (66 to 73): the picture slides in from a corner or an edge and slows to a
// stop on a critically damped spring (C0 = sqrt(width * height), beta 0.9, omega 2, a time
// step of pi / omega / 6 a frame) along the picture's diagonal angle. It runs until the
// offset is within a pixel of the place or the spring's value drops below 1; that frame shows
// the picture exactly in place. A hide plays the same motion backwards.
#pragma once

#include <utility>
#include <vector>

#include "effects/Effect.h"

class CDampSlideEffect : public CEffect {
public:
    // nSignX, nSignY (-1, 0 or 1): the side the picture comes from (-1 left or top).
    CDampSlideEffect(int nSignX, int nSignY) : m_nSignX(nSignX), m_nSignY(nSignY) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    int m_nSignX;
    int m_nSignY;
    std::vector<std::pair<int, int>> m_vecOffsets;  // per frame of the show
};
