// CWndEffect: the effects runner. It keeps the added requests in the order added and, in
// RunEffects, produces their frames one per frame interval into each request's pBits until
// all have finished. Single-threaded: one runner must be used from one thread only, and the
// caller's pBits must stay valid until its entry has ended or been removed. The callbacks may
// add or remove entries.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "effects/UIEffect.h"

class CWndEffect : public IUIEffect {
public:
    CWndEffect();
    ~CWndEffect() override;
    CWndEffect(const CWndEffect&) = delete;
    CWndEffect& operator=(const CWndEffect&) = delete;

    bool AddEffect(const EffectParam* pParam) override;
    bool RemoveEffect(void* key) override;
    bool ClearEffects() override;
    bool RunEffects(IUIEffectCallBack* pCallback, intptr_t nReserved) override;

    // One pass of RunEffects, exposed so that a caller (or a test) can drive the frames with its
    // own clock: every entry whose next frame is due at nElapsedMs produces it (frame k is due
    // at (k - 1) * nFrameInterval ms; a late step produces one frame, never several). Returns
    // whether any frame was produced.
    bool Step(IUIEffectCallBack* pCallback, uint32_t nElapsedMs);
    // Ends every finished entry: OnUiEffectEnd, then the entry is dropped.
    void FinishCheck(IUIEffectCallBack* pCallback);

    size_t GetEffectCount() const { return m_vecEntries.size(); }

private:
    void DestroyEntry(std::unique_ptr<_tagEffectEntry>& pEntry);

    std::vector<std::unique_ptr<_tagEffectEntry>> m_vecEntries;  // in the order added
    size_t m_nCursor = 0;                                        // the entry the loops are at
};
