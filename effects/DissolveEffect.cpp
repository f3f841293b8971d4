/*
 * Both effects build a per-run record in InitEffect: a per-pixel flag array with a quota of pixels
 * per frame for the dissolve, and a shuffled list of block indices for the mosaic. Frame 1 starts
 * from an empty frame for a show or from the full source for a hide. Each later frame copies
 * pixels in or clears them without redrawing earlier ones, so the output buffer carries state from
 * frame to frame. EndEffect frees the records.
 */
#include "effects/DissolveEffect.h"

#include <algorithm>
#include <cstring>

#include "effects/PixelOps.h"

void CDissolveEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 8;
    const size_t nCount = static_cast<size_t>(entry.Width()) * entry.Height();
    m_vecMask.assign(nCount, 0);
    // For example, 100 x 100 gives 1250 pixels a frame. Frames 1 to 7 change 8750 pixels, and
    // frame 8 is the full final frame, which also covers the remainder lost to the division.
    m_nPerFrame = nCount / 8;
}

void CDissolveEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    if (entry.nFrame == 1) {
        if (entry.IsShow())
            ClearPixels(entry.Bits(), w, h);
        else
            CopyPixels(entry.Bits(), entry.Source(), w, h);
    }
    const size_t nCount = m_vecMask.size();
    const uint8_t* s = entry.Source();
    uint8_t* d = entry.Bits();
    for (size_t n = 0; n < m_nPerFrame; ++n) {
        // A random pixel; when it has been taken already, the next free one after it. Seven
        // frames take seven eighths of the pixels, so a free one is always found.
        size_t i = static_cast<size_t>(uint64_t{m_random.Next15()} * m_random.Next15() % nCount);
        size_t nTries = 0;
        while (m_vecMask[i] && nTries++ < nCount) i = i + 1 == nCount ? 0 : i + 1;
        // No free pixel was left, so the frame's remaining quota is dropped.
        if (m_vecMask[i]) break;
        m_vecMask[i] = 1;
        if (entry.IsShow())
            std::memcpy(d + i * 4, s + i * 4, 4);
        else
            std::memset(d + i * 4, 0, 4);
    }
}

void CDissolveEffect::EndEffect(_tagEffectEntry& entry) {
    m_vecMask.clear();
    m_vecMask.shrink_to_fit();
}

void CMosaicEffect::InitEffect(_tagEffectEntry& entry) {
    const int w = entry.Width(), h = entry.Height();
    // For example, 640 x 480 gives 48-pixel blocks, 14 columns (rounded up) and 10 rows, which is
    // 140 frames.
    m_nBlock = std::max(1, std::min(w, h) / 10);
    m_nColumns = (w + m_nBlock - 1) / m_nBlock;
    const int nRows = (h + m_nBlock - 1) / m_nBlock;
    m_vecOrder.resize(static_cast<size_t>(m_nColumns) * nRows);
    for (size_t i = 0; i < m_vecOrder.size(); ++i) m_vecOrder[i] = static_cast<int>(i);
    CRandom random;
    // A Fisher-Yates style pass from the last position down gives a random reveal order.
    for (size_t i = m_vecOrder.size(); i > 1; --i)
        std::swap(m_vecOrder[i - 1], m_vecOrder[random.Below(static_cast<uint32_t>(i))]);
    // One frame per block; the last block is never drawn singly, because the last frame goes to
    // FinishOnLast, which writes the whole picture.
    m_nFrames = static_cast<int>(m_vecOrder.size());
}

void CMosaicEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    if (entry.nFrame == 1) {
        if (entry.IsShow())
            ClearPixels(entry.Bits(), w, h);
        else
            CopyPixels(entry.Bits(), entry.Source(), w, h);
    }
    const int nBlock = m_vecOrder[entry.nFrame - 1];
    // Blocks in the last column or row may reach past the picture's edge when the block side does
    // not divide it.
    const int x = nBlock % m_nColumns * m_nBlock, y = nBlock / m_nColumns * m_nBlock;
    if (entry.IsShow())
        CopyRectClipped(entry.Bits(), entry.Source(), w, h, x, y, m_nBlock, m_nBlock, x, y);
    else
        ClearRect(entry.Bits(), w, h, x, y, x + m_nBlock, y + m_nBlock);
}

void CMosaicEffect::EndEffect(_tagEffectEntry& entry) { m_vecOrder.clear(); }
