#include "toolkit/X11ErrorFilter.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>

namespace DuiLib::Backend {

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

ErrorHandler g_pPrevious = nullptr;

int OnXError(Display* pDisplay, XErrorEvent* pEvent) {
    if (pEvent->error_code == BadWindow && pEvent->request_code == X_SendEvent)
        return 0;  // a wake-up that reached a window already gone
    return g_pPrevious ? g_pPrevious(pDisplay, pEvent) : 0;
}

}  // namespace

void InstallX11ErrorFilter() {
    static bool s_bInstalled = false;
    if (s_bInstalled) return;
    // SDL loads Xlib itself; take the library it uses rather than a second one.
    void* pLib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!pLib) return;
    auto pSet = reinterpret_cast<SetErrorHandler>(dlsym(pLib, "XSetErrorHandler"));
    if (pSet) {
        g_pPrevious = pSet(&OnXError);
        s_bInstalled = true;
    }
    dlclose(pLib);
}

}  // namespace DuiLib::Backend
