// What both drawing back ends share: which canvas a device context draws through.
#include "toolkit/Canvas.h"

#include <unordered_map>

namespace DuiLib {

namespace {

std::unordered_map<HDC, ICanvas*>& DCCanvases() {
    static std::unordered_map<HDC, ICanvas*> s_mapCanvases;  // UI thread only
    return s_mapCanvases;
}

}  // namespace

ICanvas* GetDCCanvas(HDC hDC) {
    auto it = DCCanvases().find(hDC);
    return it == DCCanvases().end() ? nullptr : it->second;
}

void SetDCCanvas(HDC hDC, ICanvas* pCanvas) {
    if (!hDC) return;
    if (pCanvas)
        DCCanvases()[hDC] = pCanvas;
    else
        DCCanvases().erase(hDC);
}

}  // namespace DuiLib
