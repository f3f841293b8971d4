// Turning solids that carry the picture on one face into view, in perspective:
// CCubeEffect (31 to 34, a cube seen from outside, 13 frames), CCubeInsideEffect (49 to 52,
// a cube seen from inside, 13 frames) and CTriangularprismEffect (45 to 48, a prism with three
// faces, 17 frames). The four numbers of each choose where the face comes from: the right,
// the left, the bottom or the top. A hide turns the face away again.
#pragma once

#include "effects/Effect.h"
#include "effects/SlideEffect.h"

class CTurningSolidEffect : public CEffect {
public:
    void ComputeFrame(_tagEffectEntry& entry) override;

protected:
    // dTurn: the angle between two faces; dAxisDepth: the distance of the turning axis behind
    // the face, in face widths (negative: in front of it, as seen from inside).
    CTurningSolidEffect(E_SLIDE_FROM eFrom, double dTurn, double dAxisDepth, int nFrames)
        : m_eFrom(eFrom), m_dTurn(dTurn), m_dAxisDepth(dAxisDepth), m_nFrameCount(nFrames) {}
    void InitEffect(_tagEffectEntry& entry) override { m_nFrames = m_nFrameCount; }

private:
    E_SLIDE_FROM m_eFrom;
    double m_dTurn;
    double m_dAxisDepth;
    int m_nFrameCount;
};

class CCubeEffect : public CTurningSolidEffect {
public:
    explicit CCubeEffect(E_SLIDE_FROM eFrom);
};

class CCubeInsideEffect : public CTurningSolidEffect {
public:
    explicit CCubeInsideEffect(E_SLIDE_FROM eFrom);
};

class CTriangularprismEffect : public CTurningSolidEffect {
public:
    explicit CTriangularprismEffect(E_SLIDE_FROM eFrom);
};
