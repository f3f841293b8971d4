/*
 * Shared pacing and ending for every effect: the one count m_nFrames drives both the progress
 * fraction and the frame on which the exact final picture is written.
 */
#include "effects/Effect.h"

#include "effects/PixelOps.h"

bool CEffect::FinishOnLast(_tagEffectEntry& entry) const {
    // A count of 0 or less counts as 1, so an effect that set no count finishes on its first
    // frame.
    if (entry.nFrame < static_cast<uint32_t>(m_nFrames > 0 ? m_nFrames : 1)) return false;
    Finish(entry);
    return true;
}

void CEffect::Finish(_tagEffectEntry& entry) {
    if (entry.IsShow())
        CopyPixels(entry.Bits(), entry.Source(), entry.Width(), entry.Height());
    else
        ClearPixels(entry.Bits(), entry.Width(), entry.Height());
    entry.bFinished = true;
}

double CEffect::Progress(const _tagEffectEntry& entry) const {
    const double n = m_nFrames > 0 ? m_nFrames : 1;
    double p = entry.nFrame / n;
    // Frames past the count stay at full progress instead of overshooting.
    if (p > 1.0) p = 1.0;
    return entry.IsShow() ? p : 1.0 - p;
}
