// IEffect, the interface of one transition effect, and CEffect, the base of every effect class.
//
// The runner calls InitEffect once when the request is added, then ComputeFrame with
// entry.nFrame = 1, 2, ... until the effect sets entry.bFinished, then EndEffect. ComputeFrame
// writes frame nFrame into entry.Bits(), reading entry.Source(); it never writes outside the
// nWidth x nHeight picture. Every effect ends in a bounded number of frames: the last frame of a
// show is the source picture exactly, the last frame of a hide is fully transparent.
// Effects are used on the runner's thread only.
#pragma once

#include "effects/EffectParam.h"

class IEffect {
public:
    virtual void ComputeFrame(_tagEffectEntry& entry) = 0;
    virtual void InitEffect(_tagEffectEntry& entry) = 0;
    virtual void EndEffect(_tagEffectEntry& entry) = 0;
    // The frames the effect plans to produce (known after InitEffect); 0 when it cannot tell.
    virtual int GetFrames() const = 0;
    virtual ~IEffect() = default;
};

class CEffect : public IEffect {
public:
    void ComputeFrame(_tagEffectEntry& entry) override {}
    void InitEffect(_tagEffectEntry& entry) override {}
    void EndEffect(_tagEffectEntry& entry) override {}

    // Frames set by InitEffect; for the effects that run until a spring settles, the frames
    // that the settle takes (known after InitEffect).
    int GetFrames() const override { return m_nFrames; }

protected:
    // When nFrame has reached m_nFrames: writes the final frame (the source for a show, all
    // transparent for a hide), sets bFinished and returns true.
    bool FinishOnLast(_tagEffectEntry& entry) const;
    // Writes the final frame and sets bFinished.
    static void Finish(_tagEffectEntry& entry);
    // How much of the picture a frame shows: nFrame / m_nFrames for a show, 1 minus that for a
    // hide (a hide plays the show backwards).
    double Progress(const _tagEffectEntry& entry) const;

    int m_nFrames = 0;
};
