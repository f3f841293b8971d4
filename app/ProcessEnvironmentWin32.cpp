// The per-target steps of the process environment on Windows: the DPI mode
// through Shcore.dll (Windows 8.1 and later), and COM for the calling thread.
//
// The program's manifest declares per-monitor DPI awareness; a system that
// read it has set the mode before the entry ran, and the request for the
// unaware mode is then refused (E_ACCESSDENIED) and changes nothing. It
// counts only where the manifest's setting is not read.
#include "app/ProcessEnvironment.h"

// The system's headers last: their macros would rename our declarations.
#include <objbase.h>
#include <windows.h>

namespace {

// Successful initialisations on this thread, each owed one CoUninitialize.
thread_local int t_nComInitCount = 0;

}  // namespace

void SetDpiUnaware() {
    HMODULE hLibrary = LoadLibraryW(L"Shcore.dll");
    if (!hLibrary) return;
    using FnSetAwareness = HRESULT(WINAPI*)(int);
    if (auto fn = reinterpret_cast<FnSetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(hLibrary, "SetProcessDpiAwareness"))))
        fn(0);
    // The library stays loaded: the mode belongs to the process.
}

bool InitializeCom() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(hr)) return false;
    ++t_nComInitCount;
    return true;
}

void UninitializeCom() {
    if (t_nComInitCount == 0) return;
    --t_nComInitCount;
    CoUninitialize();
}

bool IsComInitialized() { return t_nComInitCount > 0; }
