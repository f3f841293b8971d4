// What both drawing back ends share: which canvas a device context draws through.
#include "toolkit/Canvas.h"

#include <unordered_map>
#include <utility>

namespace DuiLib {

namespace {

std::unordered_map<HDC, ICanvas*>& DCCanvases() {
    static std::unordered_map<HDC, ICanvas*> s_mapCanvases;  // UI thread only
    return s_mapCanvases;
}

#ifdef _WIN32
// On Windows a memory context is the system's: with a 32-bit DIB section selected
// (CreateBitmap32; the system does not say which way its rows run, so they are taken
// top-down, as CreateBitmap32 makes them) it draws through a canvas over the section's pixels at
// scale 1, as the toolkit's memory contexts do on Linux. The canvas is made on first
// use and serves while that bitmap stays selected; canvases of contexts that are gone
// are dropped whenever a new one is made.
struct TMemoryCanvas {
    HBITMAP hBitmap = nullptr;
    void* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    std::unique_ptr<ICanvas> pCanvas;
};

std::unordered_map<HDC, TMemoryCanvas>& MemoryCanvases() {
    static std::unordered_map<HDC, TMemoryCanvas> s_mapCanvases;  // UI thread only
    return s_mapCanvases;
}

ICanvas* MemoryDCCanvas(HDC hDC) {
    auto& mapCanvases = MemoryCanvases();
    auto it = mapCanvases.find(hDC);
    DIBSECTION ds{};
    HBITMAP hBitmap = ::GetObjectType(hDC) == OBJ_MEMDC
                          ? static_cast<HBITMAP>(::GetCurrentObject(hDC, OBJ_BITMAP))
                          : nullptr;
    if (!hBitmap || ::GetObjectW(hBitmap, sizeof(ds), &ds) != sizeof(ds) ||
        ds.dsBm.bmBitsPixel != 32 || !ds.dsBm.bmBits) {
        if (it != mapCanvases.end()) mapCanvases.erase(it);
        return nullptr;
    }
    if (it != mapCanvases.end() && it->second.hBitmap == hBitmap &&
        it->second.pBits == ds.dsBm.bmBits && it->second.nWidth == ds.dsBm.bmWidth &&
        it->second.nHeight == ds.dsBm.bmHeight)
        return it->second.pCanvas.get();
    std::erase_if(mapCanvases, [hDC](const auto& entry) {
        return entry.first == hDC || ::GetObjectType(entry.first) != OBJ_MEMDC;
    });
    TMemoryCanvas canvas;
    canvas.hBitmap = hBitmap;
    canvas.pBits = ds.dsBm.bmBits;
    canvas.nWidth = ds.dsBm.bmWidth;
    canvas.nHeight = ds.dsBm.bmHeight;
    canvas.pCanvas = CreatePixelCanvas(static_cast<uint8_t*>(ds.dsBm.bmBits), ds.dsBm.bmWidth,
                                       ds.dsBm.bmHeight, ds.dsBm.bmWidthBytes, 1.0);
    if (!canvas.pCanvas) return nullptr;
    ICanvas* pCanvas = canvas.pCanvas.get();
    mapCanvases.emplace(hDC, std::move(canvas));
    return pCanvas;
}
#endif

}  // namespace

ICanvas* GetDCCanvas(HDC hDC) {
    if (!hDC) return nullptr;
    auto it = DCCanvases().find(hDC);
    if (it != DCCanvases().end()) return it->second;
#ifdef _WIN32
    return MemoryDCCanvas(hDC);
#else
    return nullptr;
#endif
}

void SetDCCanvas(HDC hDC, ICanvas* pCanvas) {
    if (!hDC) return;
    if (pCanvas)
        DCCanvases()[hDC] = pCanvas;
    else
        DCCanvases().erase(hDC);
}

}  // namespace DuiLib
