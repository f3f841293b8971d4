#include "app/ProcessEnvironment.h"

#include "context/InstallPublic.h"
#include "engine/FStream.h"
#include "engine/MsgManager.h"
#include "platform/HttpTransfer.h"
#include "platform/Singleton.h"
#include "toolkit/PaintManager.h"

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
