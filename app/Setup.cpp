#include "app/Setup.h"

#include <mutex>

#include "app/Compatibility.h"
#include "app/ExceptionHandler.h"
#include "app/ProcessEnvironment.h"
#include "context/InstallPublic.h"
#include "context/InstallPublicPtr.h"
#include "i18n/LanguageManager.h"
#include "platform/Singleton.h"
#include "platform/TerminationRequest.h"
#include "toolkit/PaintManager.h"
#include "toolkit/Win32.h"
#include "ui/DownloadFrame.h"
#include "ui/MainWindow.h"

namespace {

constexpr UINT TOP_LEVEL_STYLE =
    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// The window that a termination request goes to; null between the windows.
std::mutex g_mtxTarget;
HWND g_hTarget = nullptr;  // guarded by g_mtxTarget

void OnTerminationRequest() {
    std::lock_guard<std::mutex> lock(g_mtxTarget);
    if (g_hTarget) ::PostMessageW(g_hTarget, WM_ENDSESSION, TRUE, 0);
}

// Names the window of the moment; a request that came before it is passed on now.
void SetTerminationTarget(HWND hWnd) {
    std::lock_guard<std::mutex> lock(g_mtxTarget);
    g_hTarget = hWnd;
    if (hWnd && platform::IsTerminationRequested()) ::PostMessageW(hWnd, WM_ENDSESSION, TRUE, 0);
}

// A window that a termination request ended through its message loop is still
// there: it goes now.
void DestroyIfLeft(HWND hWnd) {
    SetTerminationTarget(nullptr);
    if (::IsWindow(hWnd)) ::DestroyWindow(hWnd);
}

void RunOptionsWindow() {
    auto* pMain = new CMainWindow();
    pMain->Create(nullptr, L"Corvanta Reelwright Setup", TOP_LEVEL_STYLE, 0, 0, 0, 650, 520);
    const HWND hWnd = pMain->GetHWND();
    pMain->CenterWindow();
    pMain->ShowWindow(true, true);
    ::SetActiveWindow(hWnd);
    SetTerminationTarget(hWnd);
    DuiLib::CPaintManagerUI::MessageLoop();
    DestroyIfLeft(hWnd);
}

void RunDownloadWindow() {
    // Kept for the life of the process: the orchestrator's threads may still
    // call the frame's slots after its window has gone.
    static CDownloadFrame* s_pFrame = nullptr;
    s_pFrame = new CDownloadFrame();
    CDownloadFrame* pFrame = s_pFrame;
    pFrame->Create(nullptr, L"Corvanta Reelwright Setup", TOP_LEVEL_STYLE, 0, 0, 0, 650, 520);
    _tagPoint pt = CSingleton<CInstallPublic>::GetInstance()->GetWindowOrigin();
    ::SetWindowPos(pFrame->GetHWND(), nullptr, pt.x, pt.y, 650, 400,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(pFrame->GetHWND(), SW_SHOW);
    SetTerminationTarget(pFrame->GetHWND());
    DuiLib::CPaintManagerUI::MessageLoop();
    DestroyIfLeft(pFrame->GetHWND());
}

}  // namespace

int RunSetup() {
    // Before any window or thread: the handlers must be ours, not the display library's.
    platform::WatchTerminationRequests(OnTerminationRequest);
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
            if (CSingleton<CInstallPublic>::GetInstance()->GetResult() == 1 &&
                !platform::IsTerminationRequested())
                RunDownloadWindow();
        }
    }
    ReleaseProcessEnvironment();
    platform::StopWatchingTerminationRequests();
    return 0;
}
