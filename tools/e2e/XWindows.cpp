// rw-xwindows: what the X server and its window manager say about the shown
// top-level windows of the display named by $DISPLAY.
//
//   rw-xwindows stacking          one line per shown window, bottom to top of the
//                                 screen's stacking order: "ID ROLE" (ROLE "-"
//                                 when the window has none)
//   rw-xwindows find ROLE         the IDs of the shown windows whose
//                                 WM_WINDOW_ROLE is ROLE, bottom to top
//   rw-xwindows props ID          the window's owner and type as the window
//                                 manager reads them: "transient_for=ID",
//                                 "type=ATOM...", "state=ATOM..."
//   rw-xwindows focus             the ID of the window that has the keyboard
//                                 focus (the top-level window holding it)
//
// An ID is the client window (the one a program made, the one xdotool names),
// also when a window manager has put it into a frame of its own; the order is
// that of the frames, which is what the user sees. Exit code 0 on success, 1 on
// failure (no display, no such window), 2 on a usage error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: rw-xwindows stacking | find ROLE | props WINDOW-ID | focus\n");
    return 2;
}

// A window that vanishes between two requests is skipped, not fatal.
int OnXError(Display*, XErrorEvent*) { return 0; }

std::string Role(Display* pDisplay, Window nWindow) {
    XTextProperty prop;
    std::string strRole;
    Atom nRole = XInternAtom(pDisplay, "WM_WINDOW_ROLE", False);
    if (XGetTextProperty(pDisplay, nWindow, &prop, nRole) && prop.value) {
        strRole.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
        XFree(prop.value);
    }
    return strRole;
}

bool HasProperty(Display* pDisplay, Window nWindow, Atom nProperty) {
    int nCount = 0;
    Atom* pAtoms = XListProperties(pDisplay, nWindow, &nCount);
    bool bFound = false;
    for (int i = 0; i < nCount; ++i) bFound = bFound || pAtoms[i] == nProperty;
    if (pAtoms) XFree(pAtoms);
    return bFound;
}

// The client inside a top-level window: itself when it carries WM_STATE or a role,
// else the first such window among its descendants (a manager's frame).
Window ClientOf(Display* pDisplay, Window nWindow, int nDepth) {
    static const Atom nState = XInternAtom(pDisplay, "WM_STATE", False);
    static const Atom nRole = XInternAtom(pDisplay, "WM_WINDOW_ROLE", False);
    if (HasProperty(pDisplay, nWindow, nState) || HasProperty(pDisplay, nWindow, nRole))
        return nWindow;
    if (nDepth == 0) return 0;
    Window nRoot = 0, nParent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, nWindow, &nRoot, &nParent, &pChildren, &nChildren)) return 0;
    Window nFound = 0;
    for (unsigned int i = 0; i < nChildren && !nFound; ++i)
        nFound = ClientOf(pDisplay, pChildren[i], nDepth - 1);
    if (pChildren) XFree(pChildren);
    return nFound;
}

struct TShown {
    Window nTop;     // the child of the root (a frame or the client itself)
    Window nClient;  // the program's window
    std::string strRole;
};

// The shown top-level windows, bottom to top.
std::vector<TShown> ShownWindows(Display* pDisplay) {
    std::vector<TShown> vecShown;
    Window nRoot = 0, nParent = 0;
    Window* pChildren = nullptr;
    unsigned int nChildren = 0;
    if (!XQueryTree(pDisplay, DefaultRootWindow(pDisplay), &nRoot, &nParent, &pChildren,
                    &nChildren))
        return vecShown;
    for (unsigned int i = 0; i < nChildren; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(pDisplay, pChildren[i], &attrs) ||
            attrs.map_state != IsViewable || attrs.c_class == InputOnly)
            continue;
        Window nClient = ClientOf(pDisplay, pChildren[i], 3);
        if (!nClient) continue;
        vecShown.push_back(TShown{pChildren[i], nClient, Role(pDisplay, nClient)});
    }
    if (pChildren) XFree(pChildren);
    return vecShown;
}

std::vector<unsigned long> ReadList(Display* pDisplay, Window nWindow, const char* pszProperty,
                                    Atom nType) {
    std::vector<unsigned long> vecItems;
    Atom nActual = 0;
    int nFormat = 0;
    unsigned long nItems = 0, nAfter = 0;
    unsigned char* pData = nullptr;
    if (XGetWindowProperty(pDisplay, nWindow, XInternAtom(pDisplay, pszProperty, False), 0, 1024,
                           False, nType, &nActual, &nFormat, &nItems, &nAfter, &pData) == Success &&
        pData && nActual == nType && nFormat == 32) {
        const auto* p = reinterpret_cast<const unsigned long*>(pData);
        vecItems.assign(p, p + nItems);
    }
    if (pData) XFree(pData);
    return vecItems;
}

void PrintAtoms(Display* pDisplay, const char* pszLabel, const std::vector<unsigned long>& vec) {
    std::printf("%s=", pszLabel);
    for (size_t i = 0; i < vec.size(); ++i) {
        char* pszName = XGetAtomName(pDisplay, static_cast<Atom>(vec[i]));
        std::printf("%s%s", i ? " " : "", pszName ? pszName : "?");
        if (pszName) XFree(pszName);
    }
    std::printf("\n");
}

int Props(Display* pDisplay, Window nWindow) {
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(pDisplay, nWindow, &attrs)) {
        std::fprintf(stderr, "rw-xwindows: no such window\n");
        return 1;
    }
    Window nOwner = 0;
    XGetTransientForHint(pDisplay, nWindow, &nOwner);
    std::printf("transient_for=%lu\n", static_cast<unsigned long>(nOwner));
    PrintAtoms(pDisplay, "type", ReadList(pDisplay, nWindow, "_NET_WM_WINDOW_TYPE", XA_ATOM));
    PrintAtoms(pDisplay, "state", ReadList(pDisplay, nWindow, "_NET_WM_STATE", XA_ATOM));
    return 0;
}

int Focus(Display* pDisplay) {
    Window nFocus = 0;
    int nRevert = 0;
    XGetInputFocus(pDisplay, &nFocus, &nRevert);
    if (nFocus == None || nFocus == PointerRoot) {
        std::printf("0\n");
        return 0;
    }
    // The focus may sit on a window inside a frame, or on a frame: name the client.
    for (const TShown& shown : ShownWindows(pDisplay)) {
        Window nWalk = nFocus;
        for (int i = 0; i < 8 && nWalk; ++i) {
            if (nWalk == shown.nTop || nWalk == shown.nClient) {
                std::printf("%lu\n", static_cast<unsigned long>(shown.nClient));
                return 0;
            }
            Window nRoot = 0, nParent = 0;
            Window* pChildren = nullptr;
            unsigned int nChildren = 0;
            if (!XQueryTree(pDisplay, nWalk, &nRoot, &nParent, &pChildren, &nChildren)) break;
            if (pChildren) XFree(pChildren);
            nWalk = nParent == nRoot ? 0 : nParent;
        }
    }
    std::printf("%lu\n", static_cast<unsigned long>(nFocus));
    return 0;
}

bool ParseId(const char* s, unsigned long& out) {
    char* end = nullptr;
    out = std::strtoul(s, &end, 0);
    return end && end != s && *end == 0 && out != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string strCommand = argv[1];
    Display* pDisplay = XOpenDisplay(nullptr);
    if (!pDisplay) {
        std::fprintf(stderr, "rw-xwindows: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(OnXError);
    int nResult = 2;
    unsigned long nId = 0;
    if (strCommand == "stacking" && argc == 2) {
        for (const TShown& shown : ShownWindows(pDisplay))
            std::printf("%lu %s\n", static_cast<unsigned long>(shown.nClient),
                        shown.strRole.empty() ? "-" : shown.strRole.c_str());
        nResult = 0;
    } else if (strCommand == "find" && argc == 3) {
        for (const TShown& shown : ShownWindows(pDisplay)) {
            if (shown.strRole == argv[2])
                std::printf("%lu\n", static_cast<unsigned long>(shown.nClient));
        }
        nResult = 0;
    } else if (strCommand == "props" && argc == 3 && ParseId(argv[2], nId)) {
        nResult = Props(pDisplay, static_cast<Window>(nId));
    } else if (strCommand == "focus" && argc == 2) {
        nResult = Focus(pDisplay);
    } else {
        Usage();
    }
    XCloseDisplay(pDisplay);
    return nResult;
}
