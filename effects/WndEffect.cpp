#include "effects/WndEffect.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <thread>

#include "effects/Effect.h"
#include "effects/EffectFactory.h"
#include "effects/PixelOps.h"

namespace {

// Largest picture side accepted; larger requests are refused as "memory short".
constexpr int MAX_PICTURE_SIDE = 16384;

}  // namespace

// The engine draws its shapes through the mask painter, which needs no process-wide start-up,
// so the runner has nothing to start or stop.
CWndEffect::CWndEffect() = default;

CWndEffect::~CWndEffect() { ClearEffects(); }

bool CWndEffect::AddEffect(const EffectParam* pParam) {
    if (pParam == nullptr || pParam->nEffectId < EFFECT_ID_FIRST ||
        pParam->nEffectId > EFFECT_ID_LAST)
        return false;
    if (pParam->pBits == nullptr || pParam->nWidth <= 0 || pParam->nHeight <= 0 ||
        pParam->nWidth > MAX_PICTURE_SIDE || pParam->nHeight > MAX_PICTURE_SIDE)
        return false;
    if (pParam->nMode != EFFECT_MODE_SHOW && pParam->nMode != EFFECT_MODE_HIDE) return false;
    try {
        auto pEntry = std::make_unique<_tagEffectEntry>();
        pEntry->param = *pParam;
        if (pEntry->param.nFrameInterval < 1) pEntry->param.nFrameInterval = 1;
        const size_t nBytes = static_cast<size_t>(pParam->nWidth) * pParam->nHeight * 4;
        pEntry->pSource.reset(new (std::nothrow) uint8_t[nBytes]);
        if (!pEntry->pSource) return false;
        std::copy(pEntry->Bits(), pEntry->Bits() + nBytes, pEntry->pSource.get());
        pEntry->pEffect.reset(CreateEffect(pParam->nEffectId));
        if (!pEntry->pEffect) return false;
        pEntry->pEffect->InitEffect(*pEntry);
        PaceWithinLimit(*pEntry);
        m_vecEntries.push_back(std::move(pEntry));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CWndEffect::PaceWithinLimit(_tagEffectEntry& entry) {
    EffectParam& param = entry.param;
    if (param.nMaxDuration < 1) return;
    // The last of n frames is due (n - 1) intervals after the first; leave one interval of room
    // before the limit, so that a step that comes a little late still finds its frame due.
    const int nFrames = entry.pEffect->GetFrames();
    if (nFrames < 1) return;
    const int nPaced = param.nMaxDuration / nFrames;
    if (nPaced < param.nFrameInterval) param.nFrameInterval = nPaced < 1 ? 1 : nPaced;
}

bool CWndEffect::IsOutOfTime(const _tagEffectEntry& entry, uint32_t nElapsedMs) {
    return entry.param.nMaxDuration > 0 &&
           nElapsedMs - entry.nStartMs >= static_cast<uint32_t>(entry.param.nMaxDuration);
}

void CWndEffect::FinishNow(_tagEffectEntry& entry) {
    if (entry.IsShow())
        CopyPixels(entry.Bits(), entry.Source(), entry.Width(), entry.Height());
    else
        ClearPixels(entry.Bits(), entry.Width(), entry.Height());
    entry.nFrame += 1;
    entry.bFinished = true;
}

void CWndEffect::DestroyEntry(std::unique_ptr<_tagEffectEntry>& pEntry) {
    if (!pEntry) return;
    pEntry->pSource.reset();
    if (pEntry->pEffect) pEntry->pEffect->EndEffect(*pEntry);
    pEntry.reset();
}

bool CWndEffect::RemoveEffect(void* key) {
    bool bRemoved = false;
    for (size_t i = 0; i < m_vecEntries.size();) {
        if (m_vecEntries[i]->param.key != key) {
            ++i;
            continue;
        }
        auto pEntry = std::move(m_vecEntries[i]);
        m_vecEntries.erase(m_vecEntries.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_nCursor > i) --m_nCursor;
        DestroyEntry(pEntry);
        bRemoved = true;
    }
    return bRemoved;
}

bool CWndEffect::ClearEffects() {
    auto vecOld = std::move(m_vecEntries);
    m_vecEntries.clear();
    m_nCursor = 0;
    for (auto& pEntry : vecOld) DestroyEntry(pEntry);
    return true;
}

bool CWndEffect::Step(IUIEffectCallBack* pCallback, uint32_t nElapsedMs) {
    bool bProduced = false;
    // The callbacks may add or remove entries, so walk by index and re-read the size.
    for (m_nCursor = 0; m_nCursor < m_vecEntries.size(); ++m_nCursor) {
        _tagEffectEntry& entry = *m_vecEntries[m_nCursor];
        if (entry.bFinished) continue;
        if (entry.nFrame == 0) {
            entry.nFrame = 1;
            entry.nStartMs = nElapsedMs;
            entry.pEffect->ComputeFrame(entry);
            bProduced = true;
            if (pCallback) pCallback->OnUiEffectBegin(entry.param.key, entry.param.nEffectId);
        } else if (IsOutOfTime(entry, nElapsedMs)) {
            // Out of time (a slow machine, or an effect that settles later than it planned):
            // the rest of the run is skipped and the final frame shown.
            FinishNow(entry);
            bProduced = true;
        } else if ((nElapsedMs - entry.nStartMs) /
                       static_cast<uint32_t>(entry.param.nFrameInterval) >=
                   entry.nFrame) {
            entry.nFrame += 1;
            entry.pEffect->ComputeFrame(entry);
            bProduced = true;
        }
    }
    return bProduced;
}

void CWndEffect::FinishCheck(IUIEffectCallBack* pCallback) {
    for (m_nCursor = 0; m_nCursor < m_vecEntries.size();) {
        if (!m_vecEntries[m_nCursor]->bFinished) {
            ++m_nCursor;
            continue;
        }
        // Take the entry out before the callback runs, so that a callback that removes or adds
        // entries cannot pull it from under us.
        auto pEntry = std::move(m_vecEntries[m_nCursor]);
        m_vecEntries.erase(m_vecEntries.begin() + static_cast<std::ptrdiff_t>(m_nCursor));
        if (pCallback) pCallback->OnUiEffectEnd(pEntry->param.key, pEntry->param.nEffectId);
        DestroyEntry(pEntry);
    }
}

int CWndEffect::MsUntilNextFrame(uint32_t nElapsedMs) const {
    int nWait = -1;
    for (const auto& pEntry : m_vecEntries) {
        const _tagEffectEntry& entry = *pEntry;
        if (entry.bFinished || entry.nFrame == 0) return 0;
        // Frame k + 1 is due k intervals after the first; the limit ends the run earlier.
        uint64_t nDue =
            entry.nStartMs + static_cast<uint64_t>(entry.nFrame) * entry.param.nFrameInterval;
        if (entry.param.nMaxDuration > 0)
            nDue = std::min<uint64_t>(nDue, static_cast<uint64_t>(entry.nStartMs) +
                                                static_cast<uint32_t>(entry.param.nMaxDuration));
        const int nEntryWait =
            nDue <= nElapsedMs ? 0
                               : static_cast<int>(std::min<uint64_t>(nDue - nElapsedMs, 1u << 30));
        if (nWait < 0 || nEntryWait < nWait) nWait = nEntryWait;
    }
    return nWait;
}

bool CWndEffect::RunEffects(IUIEffectCallBack* pCallback, intptr_t nReserved) {
    if (pCallback == nullptr) return false;
    // A monotonic wall clock: the pacing is in real milliseconds, whatever the processor does.
    const auto tStart = std::chrono::steady_clock::now();
    uint32_t nElapsed = 0;
    while (!m_vecEntries.empty()) {
        // Repaint only after a step that changed a frame; the steps in between produce nothing
        // new and a repaint there would only burn the processor.
        if (Step(pCallback, nElapsed)) pCallback->OnUiEffectDraw();
        FinishCheck(pCallback);
        if (m_vecEntries.empty()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        nElapsed = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - tStart)
                                             .count());
    }
    return true;
}
