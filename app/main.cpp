// The entry of the online installer: prepares the process, refuses to run
// twice, then runs the install-options window and, when the user chose to
// install, the download window, each with its own message loop on this thread.
// Takes no arguments; returns 0 on every path.
#include "app/Compatibility.h"
#include "app/ExceptionHandler.h"
#include "app/ProcessEnvironment.h"
#include "context/InstallPublic.h"
#include "context/InstallPublicPtr.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Win32.h"
#include "ui/DownloadFrame.h"
#include "ui/MainWindow.h"

namespace {

constexpr UINT TOP_LEVEL_STYLE =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

void RunOptionsWindow() {
    auto* pMain = new CMainWindow();
    pMain->Create(nullptr, L"Online installation", TOP_LEVEL_STYLE, 0, 0, 0, 650, 520);
    pMain->CenterWindow();
    pMain->ShowWindow(true, true);
    ::SetActiveWindow(pMain->GetHWND());
    DuiLib::CPaintManagerUI::MessageLoop();
}

void RunDownloadWindow() {
    // Kept for the life of the process: the orchestrator's threads may still
    // call the frame's slots after its window has gone.
    static CDownloadFrame* s_pFrame = nullptr;
    s_pFrame = new CDownloadFrame();
    CDownloadFrame* pFrame = s_pFrame;
    pFrame->Create(nullptr, L"Online Download", TOP_LEVEL_STYLE, 0, 0, 0, 650, 520);
    _tagPoint pt = CSingleton<CInstallPublic>::GetInstance()->GetWindowOrigin();
    ::SetWindowPos(pFrame->GetHWND(), nullptr, pt.x, pt.y, 650, 400,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(pFrame->GetHWND(), SW_SHOW);
    DuiLib::CPaintManagerUI::MessageLoop();
}

}  // namespace

int main() {
    DuiLib::CPaintManagerUI::SetInstance(nullptr);
    DuiLib::CPaintManagerUI::SetResourcePath(
        (std::wstring(DuiLib::CPaintManagerUI::GetInstancePath().Str()) + L"skin_anima\\").c_str());
    InstallUnhandledExceptionHandler();
    MarkCompatibilityAssistant();
    InitProcessEnvironment();
    if (InitializeCom()) {
        // Holds the single-instance mapping for the whole life of the process.
        static CInstallPublicPtr s_guard;
        if (!s_guard.IsAlreadyRunning(L"PullwayApp")) {
            CSingleton<CLanguageManager>::GetInstance()->LoadLanguageList();
            RunOptionsWindow();
            if (CSingleton<CInstallPublic>::GetInstance()->GetResult() == 1) RunDownloadWindow();
        }
    }
    ReleaseProcessEnvironment();
    return 0;
}
