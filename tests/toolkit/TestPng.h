// Pictures for the tests, drawn through the drawing interface so that both targets
// make the same files: opaque blocks of colour on a transparent ground, written as a
// PNG. Any thread.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <vector>

#include "toolkit/Canvas.h"

namespace rwtest {

struct TColourBlock {
    DuiLib::TRectF rc;  // pixels
    ARGBCOLOR color;    // 0xAARRGGBB
};

// Writes a w x h PNG with the blocks filled in order; false when it was not written.
inline bool WriteBlocksPng(const std::filesystem::path& path, int w, int h,
                           std::initializer_list<TColourBlock> blocks) {
    std::vector<uint8_t> vecPixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    std::unique_ptr<DuiLib::ICanvas> pCanvas =
        DuiLib::CreatePixelCanvas(vecPixels.data(), w, h, w * 4, 1.0);
    if (!pCanvas) return false;
    for (const TColourBlock& block : blocks) pCanvas->FillRect(block.rc, block.color);
    pCanvas->Flush();
    return DuiLib::SavePixelsAsPng(path.string(), vecPixels.data(), w, h, w * 4);
}

}  // namespace rwtest
