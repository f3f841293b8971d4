/*
 * Wraps the few X11 calls the SDL back end needs. Each function first finds the X11 display and
 * window behind an SDL window through SDL_GetWindowWMInfo, and does nothing, or answers false or
 * 0, when that lookup fails or when SDL was built without its X11 driver. SetRole, SetOwner and
 * SetModal write window-manager properties and flush them at once. ManagerMovesWindows checks that
 * a live EWMH window manager advertises _NET_WM_MOVERESIZE, reading a possibly vanished window
 * under TErrorTrap. QueryPointer and MotionOf give the pointer in root coordinates, and
 * ReadResources reads the display's resource string over a connection of its own.
 */
#include "toolkit/X11Desktop.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace DuiLib::Backend::X11Desktop {

#if defined(SDL_VIDEO_DRIVER_X11)

namespace {

// The X11 connection and window id behind an SDL window.
struct TX11Window {
    Display* pDisplay = nullptr;
    Window nWindow = 0;
};

// Fails for a null window, for a window not on X11 (for example under Wayland), or when the
// display or window id comes back as zero.
bool X11WindowOf(SDL_Window* pWindow, TX11Window* pOut) {
    if (!pWindow) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(pWindow, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    pOut->pDisplay = info.info.x11.display;
    pOut->nWindow = info.info.x11.window;
    return pOut->pDisplay && pOut->nWindow;
}

Atom AtomOf(Display* pDisplay, const char* pszName) {
    // With only_if_exists False, an atom missing from the server is created rather than answered
    // as None.
    return XInternAtom(pDisplay, pszName, False);
}

// The 32-bit items of a property (atoms, windows), empty when it is missing.
std::vector<unsigned long> ReadList(Display* pDisplay, Window nWindow, Atom nProperty, Atom nType) {
    std::vector<unsigned long> vecItems;
    Atom nActualType = 0;
    int nFormat = 0;
    unsigned long nItems = 0;
    unsigned long nAfter = 0;
    unsigned char* pData = nullptr;
    // Reads at most 4096 items, counted in 32-bit units; items past that are not returned. Xlib
    // hands format-32 data over as an array of long, hence the cast to unsigned long.
    if (XGetWindowProperty(pDisplay, nWindow, nProperty, 0, 4096, False, nType, &nActualType,
                           &nFormat, &nItems, &nAfter, &pData) == Success &&
        pData && nActualType == nType && nFormat == 32) {
        const auto* pItems = reinterpret_cast<const unsigned long*>(pData);
        vecItems.assign(pItems, pItems + nItems);
    }
    if (pData) XFree(pData);
    return vecItems;
}

bool IsMapped(const TX11Window& win) {
    // Mapped means viewable or unviewable. When the attributes cannot be read, the answer is
    // false.
    XWindowAttributes attrs;
    return XGetWindowAttributes(win.pDisplay, win.nWindow, &attrs) && attrs.map_state != IsUnmapped;
}

// Errors of the requests made while a trap is set, on the trap's display, are
// counted instead of reported: a window manager's check window may vanish at
// any moment. Errors of other displays go to the handler the trap replaced.
struct TErrorTrap {
    // The state is static, so only one trap can be active at a time.
    static inline Display* s_pDisplay = nullptr;
    static inline int s_nErrors = 0;
    static inline XErrorHandler s_pPrevious = nullptr;

    explicit TErrorTrap(Display* pDisplay) {
        // Syncing first lets errors of earlier requests reach the previous handler instead of
        // being counted here.
        XSync(pDisplay, False);
        s_pDisplay = pDisplay;
        s_nErrors = 0;
        s_pPrevious = XSetErrorHandler(&OnError);
    }
    ~TErrorTrap() {
        // Syncing before the handler is restored makes errors of the trapped requests arrive while
        // they are still counted.
        XSync(s_pDisplay, False);
        XSetErrorHandler(s_pPrevious);
        s_pDisplay = nullptr;
    }
    TErrorTrap(const TErrorTrap&) = delete;
    TErrorTrap& operator=(const TErrorTrap&) = delete;

    bool Failed() {
        XSync(s_pDisplay, False);
        return s_nErrors != 0;
    }

    static int OnError(Display* pDisplay, XErrorEvent* pEvent) {
        if (pDisplay == s_pDisplay) {
            ++s_nErrors;
            return 0;
        }
        return s_pPrevious ? s_pPrevious(pDisplay, pEvent) : 0;
    }
};

}  // namespace

void SetRole(SDL_Window* pWindow, const char* pszRole) {
    TX11Window win;
    if (!pszRole || !X11WindowOf(pWindow, &win)) return;
    // An 8-bit STRING property whose length leaves out the terminating null. A null role changes
    // nothing.
    XChangeProperty(win.pDisplay, win.nWindow, AtomOf(win.pDisplay, "WM_WINDOW_ROLE"), XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(pszRole),
                    static_cast<int>(std::strlen(pszRole)));
    XFlush(win.pDisplay);
}

void SetOwner(SDL_Window* pWindow, SDL_Window* pOwner) {
    TX11Window win;
    TX11Window owner;
    if (!X11WindowOf(pWindow, &win) || !X11WindowOf(pOwner, &owner)) return;
    // Marks the window as transient for its owner and types it as a dialog. Its window type is
    // replaced by the dialog type, and both windows must be X11 windows for anything to happen.
    XSetTransientForHint(win.pDisplay, win.nWindow, owner.nWindow);
    Atom nDialog = AtomOf(win.pDisplay, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(win.pDisplay, win.nWindow, AtomOf(win.pDisplay, "_NET_WM_WINDOW_TYPE"), XA_ATOM,
                    32, PropModeReplace, reinterpret_cast<const unsigned char*>(&nDialog), 1);
    XFlush(win.pDisplay);
}

void SetModal(SDL_Window* pWindow, bool bModal) {
    TX11Window win;
    if (!X11WindowOf(pWindow, &win)) return;
    Display* pDisplay = win.pDisplay;
    Atom nState = AtomOf(pDisplay, "_NET_WM_STATE");
    Atom nModal = AtomOf(pDisplay, "_NET_WM_STATE_MODAL");
    if (IsMapped(win)) {
        // A shown window's state belongs to the window manager: ask it.
        XEvent ev;
        std::memset(&ev, 0, sizeof(ev));
        ev.xclient.type = ClientMessage;
        ev.xclient.window = win.nWindow;
        ev.xclient.message_type = nState;
        ev.xclient.format = 32;
        // Per EWMH, l[0] is the action, l[1] the state atom to change and l[3] the source
        // indication.
        ev.xclient.data.l[0] = bModal ? 1 : 0;  // add, remove
        ev.xclient.data.l[1] = static_cast<long>(nModal);
        ev.xclient.data.l[3] = 1;  // asked by an application
        XSendEvent(pDisplay, DefaultRootWindow(pDisplay), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    } else {
        // Removing before adding keeps the state from holding a duplicate: [A, MODAL] with bModal
        // false becomes [A], and [A] with bModal true becomes [A, MODAL].
        std::vector<unsigned long> vecAtoms = ReadList(pDisplay, win.nWindow, nState, XA_ATOM);
        std::erase(vecAtoms, nModal);
        if (bModal) vecAtoms.push_back(nModal);
        XChangeProperty(pDisplay, win.nWindow, nState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(vecAtoms.data()),
                        static_cast<int>(vecAtoms.size()));
    }
    XFlush(pDisplay);
}

bool ManagerMovesWindows(SDL_Window* pWindow) {
    TX11Window win;
    if (!X11WindowOf(pWindow, &win)) return false;
    Display* pDisplay = win.pDisplay;
    Window nRoot = DefaultRootWindow(pDisplay);
    Atom nCheck = AtomOf(pDisplay, "_NET_SUPPORTING_WM_CHECK");
    std::vector<unsigned long> vecCheck = ReadList(pDisplay, nRoot, nCheck, XA_WINDOW);
    // The root property must hold exactly one window.
    if (vecCheck.size() != 1) return false;
    // A manager that has gone may leave its root property behind: its check
    // window must still exist and name itself.
    std::vector<unsigned long> vecSelf;
    {
        TErrorTrap trap(pDisplay);
        vecSelf = ReadList(pDisplay, vecCheck[0], nCheck, XA_WINDOW);
        if (trap.Failed()) return false;
    }
    if (vecSelf.size() != 1 || vecSelf[0] != vecCheck[0]) return false;
    std::vector<unsigned long> vecSupported =
        ReadList(pDisplay, nRoot, AtomOf(pDisplay, "_NET_SUPPORTED"), XA_ATOM);
    Atom nMoveResize = AtomOf(pDisplay, "_NET_WM_MOVERESIZE");
    // Support is judged only by _NET_WM_MOVERESIZE appearing in _NET_SUPPORTED.
    return std::find(vecSupported.begin(), vecSupported.end(), nMoveResize) != vecSupported.end();
}

bool QueryPointer(SDL_Window* pWindow, int* pX, int* pY) {
    TX11Window win;
    if (!X11WindowOf(pWindow, &win)) return false;
    Window nRoot = 0;
    Window nChild = 0;
    int nWinX = 0;
    int nWinY = 0;
    unsigned int nMask = 0;
    // Gives the pointer position relative to the default root window. XQueryPointer answers False
    // when the pointer is on another screen.
    return XQueryPointer(win.pDisplay, DefaultRootWindow(win.pDisplay), &nRoot, &nChild, pX, pY,
                         &nWinX, &nWinY, &nMask) != False;
}

unsigned long WindowIdOf(SDL_Window* pWindow) {
    TX11Window win;
    // Gives 0 when the window is not an X11 window, so a result of 0 matches no motion event's
    // window.
    return X11WindowOf(pWindow, &win) ? static_cast<unsigned long>(win.nWindow) : 0;
}

// Takes only MotionNotify events, giving the window id to compare with WindowIdOf and the
// pointer's root coordinates.
bool MotionOf(const SDL_SysWMmsg* pMsg, unsigned long* pWindowId, int* pRootX, int* pRootY) {
    if (!pMsg || pMsg->subsystem != SDL_SYSWM_X11) return false;
    const XEvent& ev = pMsg->msg.x11.event;
    if (ev.type != MotionNotify) return false;
    *pWindowId = static_cast<unsigned long>(ev.xmotion.window);
    *pRootX = ev.xmotion.x_root;
    *pRootY = ev.xmotion.y_root;
    return true;
}

bool ReadResources(std::string* pOut) {
    // The resources as the display holds them now (RESOURCE_MANAGER of the first
    // screen's root window), read once over a short connection of our own: SDL
    // keeps its display to itself until a window exists.
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) return false;
    const char* pszResources = XResourceManagerString(pDisplay);
    bool bFound = pszResources != nullptr;
    // The string belongs to the display, so it is copied before XCloseDisplay frees it.
    if (bFound) *pOut = pszResources;
    XCloseDisplay(pDisplay);
    return bFound;
}

#else

// Without the X11 driver, every query reports failure and every setter does nothing.
bool ReadResources(std::string*) { return false; }
void SetRole(SDL_Window*, const char*) {}
void SetOwner(SDL_Window*, SDL_Window*) {}
void SetModal(SDL_Window*, bool) {}
bool ManagerMovesWindows(SDL_Window*) { return false; }
bool QueryPointer(SDL_Window*, int*, int*) { return false; }
unsigned long WindowIdOf(SDL_Window*) { return 0; }
bool MotionOf(const SDL_SysWMmsg*, unsigned long*, int*, int*) { return false; }

#endif

}  // namespace DuiLib::Backend::X11Desktop
