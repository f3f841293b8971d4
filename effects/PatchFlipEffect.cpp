/*
 * Splits the frame into a grid of patches and redraws all of them on each frame onto a cleared
 * output. A patch whose turn is over is copied flat. A patch still turning is rotated about its
 * own vertical centre line, drawn in perspective and darkened the more edge-on it stands.
 */
#include "effects/PatchFlipEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/PixelOps.h"

void CPatchFlipEffect::InitEffect(_tagEffectEntry& entry) {
    m_nFrames = 24;
    m_nColumns = std::clamp(entry.Width() / 80, 1, 10);
    m_nRows = std::clamp(entry.Height() / 80, 1, 8);
}

void CPatchFlipEffect::ComputeFrame(_tagEffectEntry& entry) {
    if (FinishOnLast(entry)) return;
    const int w = entry.Width(), h = entry.Height();
    const double p = Progress(entry);
    const int nDiagonals = std::max(1, m_nColumns + m_nRows - 2);
    ClearPixels(entry.Bits(), w, h);
    for (int r = 0; r < m_nRows; ++r) {
        for (int c = 0; c < m_nColumns; ++c) {
            // Each patch turns during 40 % of the effect; the wave of starts takes the rest.
            const double dStart = 0.6 * (r + c) / nDiagonals;
            // Example: on a 10 x 8 grid nDiagonals is 16, so the bottom-right patch starts at 0.6
            // and lies flat exactly at p = 1; the max(1, ...) keeps a 1 x 1 grid from dividing by
            // zero.
            const double dLocal = std::clamp((p - dStart) / 0.4, 0.0, 1.0);
            if (dLocal <= 0) continue;
            const int x0 = c * w / m_nColumns, x1 = (c + 1) * w / m_nColumns;
            const int y0 = r * h / m_nRows, y1 = (r + 1) * h / m_nRows;
            if (dLocal >= 1) {
                CopyRectClipped(entry.Bits(), entry.Source(), w, h, x0, y0, x1 - x0, y1 - y0, x0,
                                y0);
                continue;
            }
            // The patch goes from edge-on at 90 degrees to flat, and its shade goes from 0.4 to
            // full.
            const double dAngle = (1.0 - dLocal) * std::numbers::pi / 2;
            _tagPoint3 corners[4];
            RectCorners(x0, y0, x1, y1, w, h, corners);
            const _tagPoint3 axis{(x0 + x1) / 2.0 - w / 2.0, 0, 0};
            for (auto& pt : corners) pt = RotateAboutY(pt, dAngle, axis);
            const int nShade = static_cast<int>((0.4 + 0.6 * std::cos(dAngle)) * 256);
            DrawQuad3D(entry.Bits(), w, h, entry.Source(), x0, y0, x1, y1, corners,
                       2.5 * std::max(w, h), nShade, 256, false);
        }
    }
}
