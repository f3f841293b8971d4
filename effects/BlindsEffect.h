// Venetian blinds: strips that open together. CBlindsEffect (13 horizontal, 14 vertical):
// strips of a tenth of the side, at most 20 pixels, one frame per pixel of the strip.
// CSepcialBlindsEffect (15, 16): strips that grow wider across the picture, 10 strips on a
// side below 210 pixels, else 20, one frame per strip. A hide closes them.
#pragma once

#include <vector>

#include "effects/Effect.h"

class CBlindsEffect : public CEffect {
public:
    explicit CBlindsEffect(bool bHorizontal) : m_bHorizontal(bHorizontal) {}
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;

protected:
    // Shows the first dOpen (0..1) of every strip.
    void DrawOpen(_tagEffectEntry& entry, double dOpen) const;

    bool m_bHorizontal;
    std::vector<int> m_vecEdges;  // strip boundaries along the side, first 0, last the side
};

class CSepcialBlindsEffect : public CBlindsEffect {
public:
    explicit CSepcialBlindsEffect(bool bHorizontal) : CBlindsEffect(bHorizontal) {}
    void InitEffect(_tagEffectEntry& entry) override;
};
