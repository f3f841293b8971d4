// CShapeMask: an 8-bit coverage mask, drawn with cairo paths, for the effects that uncover
// the picture through a shape (clock wipe, pinwheel, page peel). Owned by one effect; used on
// its thread only.
#pragma once

#include <cairo.h>

#include <cstdint>

class CShapeMask {
public:
    CShapeMask() = default;
    ~CShapeMask() { Release(); }
    CShapeMask(const CShapeMask&) = delete;
    CShapeMask& operator=(const CShapeMask&) = delete;

    // False when cairo cannot make a surface of that size.
    bool Create(int nWidth, int nHeight);
    void Release();
    bool IsValid() const { return m_pSurface != nullptr; }

    // A cleared mask and a context whose source is fully opaque: fill paths to cover.
    cairo_t* Begin();
    // Ends the drawing begun by Begin; the mask's bytes are then up to date.
    void End(cairo_t* pContext);

    const uint8_t* Data() const;
    int Stride() const;

private:
    cairo_surface_t* m_pSurface = nullptr;
};
