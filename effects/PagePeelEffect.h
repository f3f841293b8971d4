// CPagePeelEffect (76): a page is peeled off from the bottom-right corner toward the top-left,
// its curled-back flap drawn as shaded paper with a soft shadow; the picture is uncovered
// beneath it. A hide peels the picture itself off, leaving nothing behind. 12 frames on a
// picture whose larger side is 200 pixels or more, else 8. Shapes are drawn through
// the mask painter.
#pragma once

#include <vector>

#include "effects/Effect.h"
#include "effects/PixelOps.h"
#include "effects/ShapeMask.h"

class CPagePeelEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

private:
    CShapeMask m_mask;  // where the page has been peeled off
    CShapeMask m_flap;  // the folded-back flap
};
