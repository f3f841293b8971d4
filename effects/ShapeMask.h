// CShapeMask: an 8-bit coverage mask, drawn with filled paths through the mask painter
// (MaskPainter.h), for the effects that uncover the picture through a shape (clock wipe,
// pinwheel, page peel). Owned by one effect; used on its thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/MaskPainter.h"

class CShapeMask {
public:
    CShapeMask() = default;
    CShapeMask(const CShapeMask&) = delete;
    CShapeMask& operator=(const CShapeMask&) = delete;

    // False when there is no mask painter or the size is empty.
    bool Create(int nWidth, int nHeight);
    void Release();
    bool IsValid() const { return m_pPainter != nullptr; }

    // Starts a drawing on a cleared mask: build paths and fill them to cover. Null when
    // the painter cannot draw (End then leaves the mask cleared).
    IMaskPath* Begin();
    // Ends the drawing begun by Begin; the mask's bytes are then up to date.
    void End();

    const uint8_t* Data() const { return m_vecBytes.data(); }
    int Stride() const { return m_nWidth; }

private:
    std::shared_ptr<IMaskPainter> m_pPainter;
    std::unique_ptr<IMaskDrawing> m_pDrawing;
    std::vector<uint8_t> m_vecBytes;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
