/*
 * Slides move the whole picture along one axis by a fixed step per frame, using Entered for the
 * amount in and DrawShown for the drawing. The band slide splits the picture into stripes shifted
 * alternately. The inertia slide precomputes spring offsets in InitEffect, and ComputeFrame plays
 * them after the slide frames.
 */
#include "effects/SlideEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/Damp.h"
#include "effects/PixelOps.h"

namespace {

// The bounce is cut off after this many spring steps even if it has not settled.
constexpr int MAX_BOUNCE_FRAMES = 120;

// Unit direction of travel for a picture that enters from eFrom.
void TravelOf(E_SLIDE_FROM eFrom, int& dx, int& dy) {
    // A picture coming from the right travels left, so dx is -1; likewise from the bottom it
    // travels up.
    dx = eFrom == E_FROM_RIGHT ? -1 : eFrom == E_FROM_LEFT ? 1 : 0;
    dy = eFrom == E_FROM_BOTTOM ? -1 : eFrom == E_FROM_TOP ? 1 : 0;
}

}  // namespace

void CSlideEffect::InitEffect(_tagEffectEntry& entry) {
    const bool bAcross = m_eFrom == E_FROM_RIGHT || m_eFrom == E_FROM_LEFT;
    m_nDistance = bAcross ? entry.Width() : entry.Height();
    m_nStep = m_nDistance / 10;
    // For example, distance 400 gives a step of 40 and 11 frames; 95 gives a step of 9 and 12
    // frames.
    m_nFrames = m_nDistance % 10 == 0 ? 11 : 12;
}

int CSlideEffect::Entered(const _tagEffectEntry& entry) const {
    // Frame 1 has entered nothing. With a step of 40, frame 6 has entered 200. The min caps frames
    // past the distance.
    const long long a = static_cast<long long>(entry.nFrame - 1) * m_nStep;
    return static_cast<int>(std::min<long long>(a, m_nDistance));
}

void CSlideEffect::DrawShown(_tagEffectEntry& entry, int nShown) const {
    int tx, ty;
    TravelOf(m_eFrom, tx, ty);
    // The picture is shifted against the travel direction by the hidden amount. From the right
    // with 100 hidden, it is drawn 100 pixels right of its place.
    const int nHidden = m_nDistance - nShown;
    DrawShifted(entry.Bits(), entry.Source(), entry.Width(), entry.Height(), -tx * nHidden,
                -ty * nHidden);
}

void CSlideEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int a = Entered(entry);
    DrawShown(entry, entry.IsShow() ? a : m_nDistance - a);
}

void CBandSlideEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const bool bRows = m_eFrom == E_FROM_RIGHT;
    const int a = Entered(entry);
    // A hide reverses the amount entered, so nHidden grows instead of shrinking.
    const int nHidden = m_nDistance - (entry.IsShow() ? a : m_nDistance - a);
    const int nSide = bRows ? h : w;
    // Bands are a tenth of the other side, at least 1. With h = 105 there are 11 bands, and the
    // last, rows 100 to 109, is clipped to the picture.
    const int nBand = std::max(1, nSide / 10);
    ClearPixels(entry.Bits(), w, h);
    for (int nStart = 0, i = 0; nStart < nSide; nStart += nBand, ++i) {
        // Even bands come from one side and odd bands from the other: right versus left for rows,
        // top versus bottom for columns.
        const int nSign = i % 2 == 0 ? 1 : -1;
        if (bRows)
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, 0, nStart, w, nBand,
                            nSign * nHidden, nStart);
        else
            CopyRectClipped(entry.Bits(), entry.Source(), w, h, nStart, 0, nBand, h, nStart,
                            -nSign * nHidden);
    }
}

void CInertiaSlideEffect::InitEffect(_tagEffectEntry& entry) {
    CSlideEffect::InitEffect(entry);
    // The slide's frame count is kept so ComputeFrame knows where the bounce frames begin.
    m_nSlideFrames = m_nFrames;
    m_vecBounce.clear();
    // A hide has no bounce, only the slide frames.
    if (!entry.IsShow()) return;
    Motion::CUnderDamp spring;
    spring.SetAmplitude(static_cast<float>(m_nStep));
    spring.SetDamping(0.9f);
    spring.SetOmega(2.0f);
    // Samples are taken a sixth of pi / omega apart.
    const float dt = std::numbers::pi_v<float> / spring.GetOmega() / 6.0f;
    // The picture arrives at its place moving one step a frame, runs on past it and swings
    // back. It has settled when the rounded offset stops changing within a pixel of the place;
    // that frame shows it exactly in place.
    int nPrevious = 0;
    float t = 0;
    for (int i = 0; i < MAX_BOUNCE_FRAMES; ++i, t += dt) {
        const int nOffset = static_cast<int>(std::lround(spring.Value(t)));
        m_vecBounce.push_back(nOffset);
        // The settling sample is pushed before the loop breaks, so it is the last bounce frame.
        if (nOffset == nPrevious && std::abs(nOffset) <= 1) break;
        nPrevious = nOffset;
    }
    m_nFrames = m_nSlideFrames + static_cast<int>(m_vecBounce.size());
}

void CInertiaSlideEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    // Hides, and shows before the last slide frame, use the plain slide.
    if (!entry.IsShow() || entry.nFrame < static_cast<uint32_t>(m_nSlideFrames)) {
        const int a = Entered(entry);
        DrawShown(entry, entry.IsShow() ? a : m_nDistance - a);
        return;
    }
    if (entry.nFrame == static_cast<uint32_t>(m_nSlideFrames)) {
        DrawShown(entry, m_nDistance);
        return;
    }
    // Frame m_nSlideFrames + 1 reads m_vecBounce[0], and the last frame reads the last settled
    // sample.
    const int nOffset = m_vecBounce[entry.nFrame - m_nSlideFrames - 1];
    int tx, ty;
    TravelOf(m_eFrom, tx, ty);
    // A positive offset moves the picture along the travel direction, past its place.
    DrawShifted(entry.Bits(), entry.Source(), entry.Width(), entry.Height(), tx * nOffset,
                ty * nOffset);
}
