#include "app/ProcessEnvironment.h"

#include <dlfcn.h>

#include "context/InstallPublic.h"
#include "engine/FStream.h"
#include "engine/MsgManager.h"
#include "platform/HttpTransfer.h"
#include "platform/Singleton.h"
#include "toolkit/PaintManager.h"

namespace {

thread_local int t_nComInitCount = 0;

// The DPI mode lives in a system library that only some systems have; where
// the library or its function is missing the step is skipped.
void SetDpiUnaware() {
    void* pLibrary = dlopen("Shcore.dll", RTLD_LAZY | RTLD_LOCAL);
    if (!pLibrary) return;
    using FnSetAwareness = long (*)(int);
    if (auto fn = reinterpret_cast<FnSetAwareness>(dlsym(pLibrary, "SetProcessDpiAwareness")))
        fn(0);
}

}  // namespace

void InitProcessEnvironment() {
    platform::InitHttpTransfer();
    std::wstring strFolder = DuiLib::CPaintManagerUI::GetInstancePath().Str();
    CSingleton<CInstallPublic>::GetInstance()->LoadConfig(strFolder);
    SetDpiUnaware();
}

void ReleaseProcessEnvironment() {
    // The orchestrator's threads (a manifest step still running after its
    // window closed, jobs, a merge) use the transfer layer and the context: they end
    // first, and the engine goes before what it uses.
    CSingleton<CMsgManager>::GetInstance()->Shutdown();
    CSingleton<CFStream>::DestroyInstance();
    CSingleton<CMsgManager>::DestroyInstance();
    UninitializeCom();
    platform::CleanupHttpTransfer();
    CSingleton<CInstallPublic>::DestroyInstance();
}

bool InitializeCom() {
    ++t_nComInitCount;
    return true;
}

void UninitializeCom() {
    if (t_nComInitCount > 0) --t_nComInitCount;
}

bool IsComInitialized() { return t_nComInitCount > 0; }
