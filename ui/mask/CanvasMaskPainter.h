// The effects' mask painter (effects/MaskPainter.h) over the toolkit's drawing interface:
// each mask drawing is a canvas over its own pixel memory, whose alpha becomes the coverage.
// Whoever makes effects installs it once (UseCanvasMaskPainter). Any thread.
#pragma once

#include <memory>

#include "effects/MaskPainter.h"

namespace DuiLib {

std::shared_ptr<IMaskPainter> CreateCanvasMaskPainter();
// Makes it the effects' painter unless one is set already.
void UseCanvasMaskPainter();

}  // namespace DuiLib
