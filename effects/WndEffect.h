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

    // One pass of RunEffects, for a caller that drives the frames from its own clock (a window
    // timer, so that its messages are handled between frames): every entry whose next frame
    // is due at nElapsedMs produces it. An entry's first frame comes at the first step after it
    // was added; frame k is due (k - 1) * nFrameInterval ms after that (a late step produces
    // one frame, never several); a step at or past the entry's nMaxDuration produces its final
    // frame at once. nElapsedMs must not go backwards. Returns whether any frame was produced.
    bool Step(IUIEffectCallBack* pCallback, uint32_t nElapsedMs);
    // Ends every finished entry: OnUiEffectEnd, then the entry is dropped.
    void FinishCheck(IUIEffectCallBack* pCallback);
    // Milliseconds from nElapsedMs until the next step has a frame to produce (0 when one is
    // due now or an entry has finished and waits for FinishCheck); -1 without entries.
    int MsUntilNextFrame(uint32_t nElapsedMs) const;

    size_t GetEffectCount() const { return m_vecEntries.size(); }

private:
    // Shortens the entry's frame interval so that its planned frames fit in its nMaxDuration.
    static void PaceWithinLimit(_tagEffectEntry& entry);
    static bool IsOutOfTime(const _tagEffectEntry& entry, uint32_t nElapsedMs);
    // Writes the final frame (the picture for a show, transparent for a hide) and ends the run.
    static void FinishNow(_tagEffectEntry& entry);
    void DestroyEntry(std::unique_ptr<_tagEffectEntry>& pEntry);

    std::vector<std::unique_ptr<_tagEffectEntry>> m_vecEntries;  // in the order added
    size_t m_nCursor = 0;                                        // the entry the loops are at
};
