/*
 * Makes runners with new, deletes them and nulls the caller's pointer; one manager is a
 * function-local static.
 */
#include "effects/UiEffectManagerImpl.h"

CWndEffect* IUiEffectManagerImpl::CreateWndEffect() { return new CWndEffect(); }

void IUiEffectManagerImpl::ReleaseWndEffect(CWndEffect*& pRunner) {
    delete pRunner;
    pRunner = nullptr;
}

IUiEffectManagerImpl& GetEffectManager() {
    static IUiEffectManagerImpl s_manager;
    return s_manager;
}
