// Fades: of the alpha channel (CFadeEffect, 25) and of the colours from grey
// (CColorFadeEffect, 65).
#pragma once

#include "effects/Effect.h"

class CFadeEffect : public CEffect {
public:
    // 10 frames. Show: frame k is the picture with alpha * k / 10. Hide: each frame scales the
    // current frame's alpha by 1 - k / 10, so the tenth leaves nothing.
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};

class CColorFadeEffect : public CEffect {
public:
    // 13 frames. Show: the picture starts grey and regains its saturation in steps of
    // (13 - k); hide: it loses it in steps of k, and the last frame leaves nothing.
    void InitEffect(_tagEffectEntry& entry) override;
    void ComputeFrame(_tagEffectEntry& entry) override;
};
