// Shape wipes drawn as filled paths (MaskPainter.h). CClockWipeEffect (74, 11 frames): a clock hand
// sweeps once round from twelve o'clock and uncovers the picture behind it. CPinWheelEffect (75, 6
// frames): eight pinwheel blades open round the centre together until they meet. A hide sweeps the
// picture away the opposite way.
#pragma once

#include "effects/Effect.h"
#include "effects/ShapeMask.h"

class CClockWipeEffect : public CEffect {
public:
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
    void EndEffect(_tagEffectEntry& entry) override;

protected:
    // Draws the uncovered shape for the progress p into the mask's context.
    virtual void DrawShape(IMaskPath& path, double cx, double cy, double r, double p) const;
    int m_nFrameCount = 11;

private:
    CShapeMask m_mask;
};

class CPinWheelEffect : public CClockWipeEffect {
public:
    CPinWheelEffect() { m_nFrameCount = 6; }

protected:
    void DrawShape(IMaskPath& path, double cx, double cy, double r, double p) const override;
};
