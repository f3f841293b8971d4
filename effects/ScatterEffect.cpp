/*
 * Cuts the picture into a grid of pieces and gives each one a random start offset, pointing
 * roughly away from the centre. Each frame clears the picture and draws every piece moved by its
 * offset times (1 - p)^2. It then fades the whole frame from 30% to full alpha.
 */
#include "effects/ScatterEffect.h"

#include <algorithm>
#include <cmath>

#include "effects/PixelOps.h"
#include "effects/Random.h"

void CScatterEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 6;
    const int w = entry.Width(), h = entry.Height();
    // For example, 640 x 480 gives 12 columns and 9 rows. Very small pictures still get one piece,
    // and large ones at most 16 x 12.
    const int nColumns = std::clamp(w / 50, 1, 16), nRows = std::clamp(h / 50, 1, 12);
    // The generator is seeded from the clock, so the layout differs between runs.
    CRandom random;
    m_vecPieces.clear();
    for (int r = 0; r < nRows; ++r) {
        for (int c = 0; c < nColumns; ++c) {
            _tagPiece piece;
            // Boundaries come from integer division of c * w, so pieces tile with no gaps or
            // overlaps even when w does not divide evenly.
            piece.x = c * w / nColumns;
            piece.y = r * h / nRows;
            piece.w = (c + 1) * w / nColumns - piece.x;
            piece.h = (r + 1) * h / nRows - piece.y;
            // Away from the centre, by up to the picture's size, with some sideways scatter.
            const double ox = piece.x + piece.w / 2.0 - w / 2.0;
            const double oy = piece.y + piece.h / 2.0 - h / 2.0;
            // Below(1001) / 1000 lies in 0..1, so the jitter lies within plus or minus 0.3 of the
            // width.
            const double dJitterX = (random.Below(1001) / 1000.0 - 0.5) * w * 0.6;
            const double dJitterY = (random.Below(1001) / 1000.0 - 0.5) * h * 0.6;
            piece.dx = static_cast<int>(ox * 1.2 + dJitterX);
            piece.dy = static_cast<int>(oy * 1.2 + dJitterY);
            m_vecPieces.push_back(piece);
        }
    }
}

void CScatterEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const double dAway = 1.0 - EaseOut(p);
    // Pieces are drawn in row order, so later pieces cover earlier ones where they overlap.
    ClearPixels(entry.Bits(), w, h);
    for (const _tagPiece& piece : m_vecPieces)
        CopyRectClipped(entry.Bits(), entry.Source(), w, h, piece.x, piece.y, piece.w, piece.h,
                        piece.x + static_cast<int>(std::lround(piece.dx * dAway)),
                        piece.y + static_cast<int>(std::lround(piece.dy * dAway)));
    // The factor runs from 0.3 at p = 0 to 1.0 at p = 1.
    ScaleAlpha(entry.Bits(), w, h, 0.3 + 0.7 * p);
}
