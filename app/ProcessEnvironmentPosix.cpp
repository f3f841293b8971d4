// The per-target steps of the process environment on Linux: the DPI library
// is absent (its step is skipped) and COM is only recorded.
#include "app/ProcessEnvironment.h"

#include <dlfcn.h>

namespace {

thread_local int t_nComInitCount = 0;

}  // namespace

void SetDpiUnaware() {
    void* pLibrary = dlopen("Shcore.dll", RTLD_LAZY | RTLD_LOCAL);
    if (!pLibrary) return;
    using FnSetAwareness = long (*)(int);
    if (auto fn = reinterpret_cast<FnSetAwareness>(dlsym(pLibrary, "SetProcessDpiAwareness")))
        fn(0);
}

bool InitializeCom() {
    ++t_nComInitCount;
    return true;
}

void UninitializeCom() {
    if (t_nComInitCount > 0) --t_nComInitCount;
}

bool IsComInitialized() { return t_nComInitCount > 0; }
