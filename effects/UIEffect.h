// The runner interface of the effects engine and the callback its caller implements.
#pragma once

#include <cstdint>

#include "effects/EffectParam.h"

// Implemented by the caller. Called on the thread that runs RunEffects:
// OnUiEffectBegin after an entry's first frame, OnUiEffectDraw after every step that produced
// a frame (repaint pBits now), OnUiEffectEnd after an entry's last frame, just before the
// entry is dropped (its pBits then holds the final frame).
class IUIEffectCallBack {
public:
    virtual void OnUiEffectBegin(void* key, int nEffectId) = 0;
    virtual void OnUiEffectEnd(void* key, int nEffectId) = 0;
    virtual void OnUiEffectDraw() = 0;

protected:
    virtual ~IUIEffectCallBack() = default;
};

class IUIEffect {
public:
    virtual ~IUIEffect() = default;
    // Copies the request and the picture; false (nothing added) for a number outside 2..85, a
    // null or empty picture, a mode other than 0 or 1, or when memory is short.
    virtual bool AddEffect(const EffectParam* pParam) = 0;
    // Removes every entry of that key without the end callback; false when it had none.
    virtual bool RemoveEffect(void* key) = 0;
    // Removes every entry; true.
    virtual bool ClearEffects() = 0;
    // Runs every entry to its end on the calling thread; false (nothing runs) without callback.
    // nReserved is not read.
    virtual bool RunEffects(IUIEffectCallBack* pCallback, intptr_t nReserved) = 0;
};
