// The drawing that the shape effects (clock wipe, pinwheel, page peel) need: filled paths
// onto an 8-bit coverage mask. The effects kit draws no shapes itself; whoever makes effects
// gives it a painter once (SetMaskPainter), which the program's drawing back end implements.
// Without a painter a shape mask cannot be made and those effects show nothing until their
// last frame.
//
// Threads: SetMaskPainter and GetMaskPainter may be called from any thread; a painter's
// Begin may be called on several threads at once; each drawing is used on one thread.
#pragma once

#include <cstdint>
#include <memory>

// The paths of one mask drawing, in mask pixels (integer values fall on pixel edges).
class IMaskPath {
public:
    virtual ~IMaskPath() = default;
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    // A circular arc around (cx, cy) from angle a0 to a1 (radians, clockwise on screen,
    // 0 pointing right), joined to the current point by a line.
    virtual void Arc(double cx, double cy, double r, double a0, double a1) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void ClosePath() = 0;
    // Covers the inside of the paths built so far (non-zero winding, antialiased edges)
    // and starts new ones.
    virtual void Fill() = 0;
};

// One drawing: starts fully uncovered.
class IMaskDrawing : public IMaskPath {
public:
    // Writes the coverage (0 uncovered .. 255 covered) as nHeight rows of nWidth bytes,
    // nStride bytes apart; false when it could not be drawn (pMask is then cleared).
    virtual bool Finish(uint8_t* pMask, int nStride) = 0;
};

class IMaskPainter {
public:
    virtual ~IMaskPainter() = default;
    // A drawing of nWidth x nHeight mask pixels; null when it cannot be made.
    virtual std::unique_ptr<IMaskDrawing> Begin(int nWidth, int nHeight) = 0;
};

// The painter the shape masks draw with (null: none).
void SetMaskPainter(std::shared_ptr<IMaskPainter> pPainter);
std::shared_ptr<IMaskPainter> GetMaskPainter();
