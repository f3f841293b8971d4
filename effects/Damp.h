// Spring motions used by the bouncing and decelerating slides. Value (t) gives the spring's
// displacement at time t. Plain value objects, no shared state.
#pragma once

namespace Motion {

class CDamp {
public:
    virtual ~CDamp() = default;
    virtual float Value(float t) const = 0;

    void SetAmplitude(float a) { m_fAmplitude = a; }
    void SetDamping(float b) { m_fDamping = b; }
    void SetOmega(float w) { m_fOmega = w; }
    void SetPhase(float p) { m_fPhase = p; }
    float GetOmega() const { return m_fOmega; }

protected:
    float m_fAmplitude = 40.0f;  // A
    float m_fDamping = 0.8f;     // beta
    float m_fOmega = 2.0f;       // omega
    float m_fPhase = 0.0f;       // phi
};

// Under-damped: A * e^(-beta t) * cos(sqrt(omega^2 - beta^2) t + phi). With beta >= omega the
// spring does not oscillate and the value is the plain decay A * e^(-beta t).
class CUnderDamp : public CDamp {
public:
    float Value(float t) const override;
};

// Critically damped: (C1 t + C0) * e^(-beta t).
class CCriticalDamp : public CDamp {
public:
    CCriticalDamp();
    float Value(float t) const override;
    void SetC0(float c0) { m_fC0 = c0; }
    void SetC1(float c1) { m_fC1 = c1; }

private:
    float m_fC0;
    float m_fC1;
};

}  // namespace Motion
