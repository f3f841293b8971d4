/*
 * Evaluates the spring formulas declared in Damp.h from the parameters the base class holds,
 * computing each value afresh with no state kept between calls.
 */
#include "effects/Damp.h"

#include <cmath>

namespace Motion {

float CUnderDamp::Value(float t) const {
    const float fSquare = m_fOmega * m_fOmega - m_fDamping * m_fDamping;
    const float fDecay = m_fAmplitude * std::exp(-m_fDamping * t);
    if (fSquare <= 0.0f) return fDecay;
    return fDecay * std::cos(std::sqrt(fSquare) * t + m_fPhase);
}

// The base's m_fAmplitude is already set when these initialisers run, so both coefficients start
// at the amplitude (40 by default).
CCriticalDamp::CCriticalDamp() : m_fC0(m_fAmplitude), m_fC1(m_fAmplitude) {
    m_fDamping = 1.0f;
    m_fOmega = 1.0f;
    m_fPhase = 0.0f;
}

float CCriticalDamp::Value(float t) const {
    return (m_fC1 * t + m_fC0) * std::exp(-m_fDamping * t);
}

}  // namespace Motion
