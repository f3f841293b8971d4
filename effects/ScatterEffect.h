// CScatterEffect (64): the picture, cut into pieces of about 50 pixels, starts scattered
// around and faint; the pieces fly together into the picture. 6 frames; a hide scatters them.
#pragma once

#include <vector>

#include "effects/Effect.h"

class CScatterEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

private:
    struct _tagPiece {
        int x, y, w, h;  // place in the picture
        int dx, dy;      // where it starts, relative to its place
    };
    std::vector<_tagPiece> m_vecPieces;
};
