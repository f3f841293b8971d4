// rw-screenshot: reads the screen of the X display named by $DISPLAY.
//
//   rw-screenshot save OUT.png [WINDOW-ID...]
//                                            the whole screen, or the smallest
//                                            rectangle that holds the windows
//                                            (a dialog over its owner) as it
//                                            shows on the screen
//   rw-screenshot pixel X Y [X Y...]         prints the colour at each screen
//                                            point (X, Y) as RRGGBB, one line
//                                            each (one call for many points
//                                            keeps a probe of a picture short)
// Exit code 0 on success, 1 on failure (no display, no such window,
// point off the screen), 2 on a usage error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: rw-screenshot save OUT.png [WINDOW-ID...] | rw-screenshot pixel X Y [X Y...]\n");
    return 2;
}

// Errors of requests about a window that vanished are reported, not fatal.
int OnXError(Display*, XErrorEvent* pEvent) {
    std::fprintf(stderr, "rw-screenshot: X error %d\n", pEvent->error_code);
    return 0;
}

// Screen rectangle of a window (the root's when nWindow is 0).
bool WindowRect(Display* pDisplay, Window nWindow, int& x, int& y, int& w, int& h) {
    const Window root = DefaultRootWindow(pDisplay);
    if (nWindow == 0) nWindow = root;
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(pDisplay, nWindow, &attrs)) return false;
    Window child;
    if (!XTranslateCoordinates(pDisplay, nWindow, root, 0, 0, &x, &y, &child)) return false;
    w = attrs.width;
    h = attrs.height;
    return w > 0 && h > 0;
}

uint32_t PixelAt(XImage* pImage, int x, int y) {
    const unsigned long p = XGetPixel(pImage, x, y);
    auto channel = [](unsigned long v, unsigned long mask) {
        if (!mask) return 0u;
        int shift = 0;
        while (!((mask >> shift) & 1)) ++shift;
        unsigned long bits = mask >> shift;
        return static_cast<unsigned>(((v & mask) >> shift) * 255 / bits);
    };
    return (channel(p, pImage->red_mask) << 16) | (channel(p, pImage->green_mask) << 8) |
           channel(p, pImage->blue_mask);
}

int Save(Display* pDisplay, const char* szOut, const std::vector<Window>& vecWindows) {
    int x = 0, y = 0, w = 0, h = 0;
    if (vecWindows.empty() && !WindowRect(pDisplay, 0, x, y, w, h)) {
        std::fprintf(stderr, "rw-screenshot: cannot read the screen size\n");
        return 1;
    }
    for (size_t i = 0; i < vecWindows.size(); ++i) {
        int wx, wy, ww, wh;
        if (!WindowRect(pDisplay, vecWindows[i], wx, wy, ww, wh)) {
            std::fprintf(stderr, "rw-screenshot: no such window\n");
            return 1;
        }
        if (i == 0) {
            x = wx, y = wy, w = ww, h = wh;
            continue;
        }
        const int nRight = std::max(x + w, wx + ww), nBottom = std::max(y + h, wy + wh);
        x = std::min(x, wx);
        y = std::min(y, wy);
        w = nRight - x;
        h = nBottom - y;
    }
    // Read from the root, clipped to the screen, so that the picture is what
    // the user sees (other windows on top included).
    const Screen* pScreen = DefaultScreenOfDisplay(pDisplay);
    const int x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    const int x1 = x + w > pScreen->width ? pScreen->width : x + w;
    const int y1 = y + h > pScreen->height ? pScreen->height : y + h;
    if (x1 <= x0 || y1 <= y0) {
        std::fprintf(stderr, "rw-screenshot: the window is off the screen\n");
        return 1;
    }
    XImage* pImage = XGetImage(pDisplay, DefaultRootWindow(pDisplay), x0, y0, x1 - x0, y1 - y0,
                               AllPlanes, ZPixmap);
    if (!pImage) {
        std::fprintf(stderr, "rw-screenshot: cannot read the screen\n");
        return 1;
    }
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, x1 - x0, y1 - y0);
    unsigned char* pData = cairo_image_surface_get_data(pSurface);
    const int nStride = cairo_image_surface_get_stride(pSurface);
    cairo_surface_flush(pSurface);
    for (int row = 0; row < y1 - y0; ++row) {
        auto* pRow = reinterpret_cast<uint32_t*>(pData + row * nStride);
        for (int col = 0; col < x1 - x0; ++col) pRow[col] = PixelAt(pImage, col, row);
    }
    cairo_surface_mark_dirty(pSurface);
    const cairo_status_t status = cairo_surface_write_to_png(pSurface, szOut);
    cairo_surface_destroy(pSurface);
    XDestroyImage(pImage);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "rw-screenshot: cannot write %s: %s\n", szOut,
                     cairo_status_to_string(status));
        return 1;
    }
    return 0;
}

int Pixel(Display* pDisplay, int x, int y) {
    const Screen* pScreen = DefaultScreenOfDisplay(pDisplay);
    if (x < 0 || y < 0 || x >= pScreen->width || y >= pScreen->height) {
        std::fprintf(stderr, "rw-screenshot: point off the screen\n");
        return 1;
    }
    XImage* pImage =
        XGetImage(pDisplay, DefaultRootWindow(pDisplay), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!pImage) return 1;
    std::printf("%06x\n", PixelAt(pImage, 0, 0));
    XDestroyImage(pImage);
    return 0;
}

bool ParseInt(const char* s, long& out) {
    char* end = nullptr;
    out = std::strtol(s, &end, 0);
    return end && end != s && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const std::string strCommand = argv[1];
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "rw-screenshot: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(OnXError);
    int nResult = 2;
    long a = 0, b = 0;
    std::vector<Window> vecWindows;
    bool bWindowsOk = true;
    for (int i = 3; strCommand == "save" && i < argc; ++i) {
        bWindowsOk = bWindowsOk && ParseInt(argv[i], a) && a > 0;
        vecWindows.push_back(static_cast<Window>(a));
    }
    if (strCommand == "save" && bWindowsOk) {
        nResult = Save(pDisplay, argv[2], vecWindows);
    } else if (strCommand == "pixel" && argc >= 4 && argc % 2 == 0) {
        nResult = 0;
        for (int i = 2; nResult == 0 && i < argc; i += 2) {
            if (!ParseInt(argv[i], a) || !ParseInt(argv[i + 1], b)) {
                nResult = Usage();
            } else {
                nResult = Pixel(pDisplay, static_cast<int>(a), static_cast<int>(b));
            }
        }
    } else {
        Usage();
    }
    XCloseDisplay(pDisplay);
    return nResult;
}
