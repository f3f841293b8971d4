// The request a caller hands to the effects engine, and the entry the engine keeps for it.
//
// Pixel memory (pBits, and the engine's copy pSource): nWidth x nHeight pixels of 4 bytes,
// rows of nWidth * 4 bytes that follow each other directly, top row first. In memory each
// pixel is B, G, R, A (a 32-bit value 0xAARRGGBB on a little-endian machine: the byte order of
// a 32-bit top-down DIB section), and the alpha is STRAIGHT, not premultiplied: the fades
// change only the alpha byte and leave the colour bytes as they are. A caller that draws the
// frames with premultiplied alpha must premultiply each frame first; a frame whose pixels are
// all opaque needs nothing.
#pragma once

#include <cstdint>
#include <memory>

class IEffect;

// Effect modes.
constexpr int EFFECT_MODE_HIDE = 0;
constexpr int EFFECT_MODE_SHOW = 1;

// The caller's request; AddEffect copies it. The engine never dereferences key, hBitmap or hDC:
// they travel back to the caller unchanged.
struct EffectParam {
    void* key = nullptr;      // the caller's identity, handed back in the callbacks
    void* hBitmap = nullptr;  // the caller's bitmap (not read)
    void* hDC = nullptr;      // the caller's device context (not read)
    int nWidth = 0;           // picture size in pixels
    int nHeight = 0;
    void* pBits = nullptr;         // the pixels the frames are written to (see above)
    int nEffectId = 0;             // catalogue number, 2 to 85
    int nFrameInterval = 0;        // milliseconds between two frames
    int nMode = EFFECT_MODE_SHOW;  // 1 show (animate in), 0 hide (animate out)
    // Longest run in milliseconds from the first frame to the last; 0 for no limit. An effect
    // whose frames would take longer is paced faster (down to 1 ms a frame), and one still
    // running when the time is up ends at once on its exact final frame.
    int nMaxDuration = 0;
};

// One running request, owned by its runner (CWndEffect).
struct _tagEffectEntry {
    EffectParam param;                   // the copied request
    std::unique_ptr<uint8_t[]> pSource;  // the picture as it was when the request was added
    uint32_t nFrame = 0;                 // frames produced so far
    uint32_t nStartMs = 0;               // the runner's clock at the first frame
    bool bFinished = false;              // set by the effect after its last frame
    std::unique_ptr<IEffect> pEffect;    // the effect object

    uint8_t* Bits() const { return static_cast<uint8_t*>(param.pBits); }
    const uint8_t* Source() const { return pSource.get(); }
    int Width() const { return param.nWidth; }
    int Height() const { return param.nHeight; }
    bool IsShow() const { return param.nMode != EFFECT_MODE_HIDE; }
};
