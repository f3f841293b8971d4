/*
 * Precomputes the whole damped slide in InitEffect as a list of per-frame pixel offsets, and that
 * list's length fixes the frame count. ComputeFrame only looks up one offset and draws the source
 * shifted by it, reading the list forwards for a show and backwards for a hide.
 */
#include "effects/DampSlideEffect.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "effects/Damp.h"
#include "effects/PixelOps.h"

namespace {

// The motion is cut off after this many frames even if it has not come to rest.
constexpr int MAX_DAMP_FRAMES = 200;

}  // namespace

void CDampSlideEffect::InitEffect(_tagEffectEntry& entry) {
    const int w = entry.Width(), h = entry.Height();
    Motion::CCriticalDamp spring;
    // A 400 x 100 picture gives C0 = 200 along an angle of atan(4), so the first offset is about
    // 49 pixels across and 194 down, times the signs.
    spring.SetC0(std::sqrt(static_cast<float>(w) * static_cast<float>(h)));
    spring.SetC1(0.0f);
    spring.SetDamping(0.9f);
    spring.SetOmega(2.0f);
    const float fTheta = std::atan(static_cast<float>(w) / static_cast<float>(h));
    // CCriticalDamp::Value does not read omega, so omega here sets only the time step: pi / 2 / 6,
    // about 0.26 a frame.
    const float dt = std::numbers::pi_v<float> / spring.GetOmega() / 6.0f;
    m_vecOffsets.clear();
    float t = 0;
    for (int i = 0; i < MAX_DAMP_FRAMES; ++i, t += dt) {
        const float v = spring.Value(t);
        const int dx = m_nSignX * static_cast<int>(std::lround(v * std::cos(fTheta)));
        const int dy = m_nSignY * static_cast<int>(std::lround(v * std::sin(fTheta)));
        m_vecOffsets.emplace_back(dx, dy);
        // The offset that meets the stop test is kept, so the list always has at least one entry.
        if ((std::abs(dx) <= 1 && std::abs(dy) <= 1) || v < 1.0f) break;
    }
    m_nFrames = static_cast<int>(m_vecOffsets.size());
}

void CDampSlideEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    // FinishOnLast takes every nFrame from the list's size up, so k runs 1 to size - 1 and both
    // indices stay within 0 to size - 2.
    const size_t k = entry.nFrame;
    const auto& offset =
        entry.IsShow() ? m_vecOffsets[k - 1] : m_vecOffsets[m_vecOffsets.size() - 1 - k];
    DrawShifted(entry.Bits(), entry.Source(), entry.Width(), entry.Height(), offset.first,
                offset.second);
}
