/*
 * Writes the X11 properties that name a window and give it an icon, calling Xlib through functions
 * looked up in the libX11 that SDL has already loaded. X11WindowOf gates both public calls: it
 * fails unless the lookup found every function and SDL reports an X11 window with a display and a
 * window id. Text properties go through SetStringProperty as 8-bit STRING data. Every write ends
 * with a flush.
 */
#include "toolkit/X11Properties.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>

namespace DuiLib::Backend {

namespace {

// SDL loads Xlib itself; the calls are taken from the library it uses.
struct TXlib {
    Atom (*pInternAtom)(Display*, const char*, Bool) = nullptr;
    int (*pChangeProperty)(Display*, Window, Atom, Atom, int, int, const unsigned char*,
                           int) = nullptr;
    int (*pDeleteProperty)(Display*, Window, Atom) = nullptr;
    int (*pFlush)(Display*) = nullptr;
    // True only when all four functions were found; callers reach the pointers only after
    // X11WindowOf has checked this.
    bool bLoaded = false;
};

const TXlib& Xlib() {
    // The lambda runs once, on the first call, so a failed lookup is never retried.
    static TXlib s_lib = [] {
        TXlib lib;
        // RTLD_NOLOAD returns null instead of loading the library when SDL has not loaded it (a
        // driver other than X11), leaving bLoaded false.
        void* pLib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!pLib) return lib;
        lib.pInternAtom = reinterpret_cast<decltype(lib.pInternAtom)>(dlsym(pLib, "XInternAtom"));
        lib.pChangeProperty =
            reinterpret_cast<decltype(lib.pChangeProperty)>(dlsym(pLib, "XChangeProperty"));
        lib.pDeleteProperty =
            reinterpret_cast<decltype(lib.pDeleteProperty)>(dlsym(pLib, "XDeleteProperty"));
        lib.pFlush = reinterpret_cast<decltype(lib.pFlush)>(dlsym(pLib, "XFlush"));
        lib.bLoaded = lib.pInternAtom && lib.pChangeProperty && lib.pDeleteProperty && lib.pFlush;
        // The library stays loaded by SDL; the handle is not needed to call it.
        dlclose(pLib);
        return lib;
    }();
    return s_lib;
}

bool X11WindowOf(SDL_Window* pWindow, Display** ppDisplay, Window* pXWindow) {
    if (!pWindow || !Xlib().bLoaded) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // SDL_VERSION must fill info.version before SDL_GetWindowWMInfo accepts the struct; any
    // subsystem other than X11 answers false.
    if (!SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *ppDisplay = info.info.x11.display;
    *pXWindow = info.info.x11.window;
    return *ppDisplay != nullptr && *pXWindow != 0;
}

void SetStringProperty(Display* pDisplay, Window xWindow, const char* szName,
                       const std::string& strValue) {
    const TXlib& x = Xlib();
    // Passing False creates the atom if the server lacks it; with format 8 the item count is the
    // byte count, so embedded zero bytes are written too.
    x.pChangeProperty(pDisplay, xWindow, x.pInternAtom(pDisplay, szName, False), XA_STRING, 8,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(strValue.data()),
                      static_cast<int>(strValue.size()));
}

}  // namespace

bool SetX11Identity(SDL_Window* pWindow, const std::string& strInstance,
                    const std::string& strClass, const std::string& strRole) {
    Display* pDisplay = nullptr;
    Window xWindow = 0;
    if (!X11WindowOf(pWindow, &pDisplay, &xWindow)) return false;
    // WM_CLASS is the instance and the class, each ended by a zero byte.
    std::string strPair = strInstance;
    // For instance "app" and class "App" the value is "app\0App\0", eight bytes.
    strPair.push_back('\0');
    strPair += strClass;
    strPair.push_back('\0');
    SetStringProperty(pDisplay, xWindow, "WM_CLASS", strPair);
    // An empty role leaves whatever role the window already has.
    if (!strRole.empty()) SetStringProperty(pDisplay, xWindow, "WM_WINDOW_ROLE", strRole);
    // Without the flush the requests could wait in Xlib's buffer until some later call sends them.
    Xlib().pFlush(pDisplay);
    return true;
}

bool SetX11Icon(SDL_Window* pWindow, const std::vector<TPixelBuffer>& vecImages) {
    Display* pDisplay = nullptr;
    Window xWindow = 0;
    if (!X11WindowOf(pWindow, &pDisplay, &xWindow)) return false;
    const TXlib& x = Xlib();
    const Atom atomIcon = x.pInternAtom(pDisplay, "_NET_WM_ICON", False);
    // Width, height, then the rows as straight-alpha ARGB, one image after the
    // other; Xlib takes 32-bit items in longs.
    std::vector<unsigned long> vecData;
    for (const TPixelBuffer& image : vecImages) {
        const int w = image.nWidth;
        const int h = image.nHeight;
        const int nStride = image.Stride();
        const unsigned char* pData = image.vecPixels.data();
        // An image whose buffer is shorter than stride times height is skipped whole, so its size
        // is not written either.
        if (image.IsEmpty() ||
            image.vecPixels.size() < static_cast<size_t>(nStride) * static_cast<size_t>(h))
            continue;
        vecData.push_back(static_cast<unsigned long>(w));
        vecData.push_back(static_cast<unsigned long>(h));
        for (int y = 0; y < h; ++y) {
            const auto* pRow = reinterpret_cast<const uint32_t*>(pData + y * nStride);
            for (int i = 0; i < w; ++i) {
                const uint32_t p = pRow[i];
                const uint32_t a = p >> 24;
                uint32_t r = (p >> 16) & 0xFF;
                uint32_t g = (p >> 8) & 0xFF;
                uint32_t b = p & 0xFF;
                // Undoes premultiplication; alpha 0 and 255 need none. For a = 128 and r = 64:
                // (64*255 + 64) / 128 = 128. The min keeps a channel above its alpha from
                // exceeding 255.
                if (a != 0 && a != 255) {
                    r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
                }
                vecData.push_back((a << 24) | (r << 16) | (g << 8) | b);
            }
        }
    }
    // When no image qualified, including an empty list, the property is removed rather than left
    // with an old icon.
    if (vecData.empty())
        x.pDeleteProperty(pDisplay, xWindow, atomIcon);
    else
        x.pChangeProperty(pDisplay, xWindow, atomIcon, XA_CARDINAL, 32, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(vecData.data()),
                          static_cast<int>(vecData.size()));
    x.pFlush(pDisplay);
    return true;
}

}  // namespace DuiLib::Backend
