// The engine's process-wide manager: it hands out effect runners. GetEffectManager may be
// called from any thread (the instance is a function-local static); each runner it creates
// belongs to the caller until ReleaseWndEffect.
#pragma once

#include "effects/WndEffect.h"

class IUiEffectManagerImpl {
public:
    virtual ~IUiEffectManagerImpl() = default;
    // A new runner, owned by the caller until released.
    CWndEffect* CreateWndEffect();
    // Deletes the runner (ending its entries without callbacks) and sets the pointer to null.
    void ReleaseWndEffect(CWndEffect*& pRunner);
};

IUiEffectManagerImpl& GetEffectManager();
