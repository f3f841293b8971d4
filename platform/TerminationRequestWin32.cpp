// Termination requests on Windows. The session's end reaches the program's
// windows by itself (WM_QUERYENDSESSION, WM_ENDSESSION); what is left is a
// console the program may be attached to: Ctrl+C, Ctrl+Break and closing the
// console. The system calls the console handler on a thread of its own,
// which stands for the watcher thread of the contract: the callback runs
// there. See TerminationRequest.h for the contract.
#include "platform/TerminationRequest.h"

#include <atomic>
#include <mutex>

// The system's headers last: their macros take the names of the platform's
// constants.
#include <windows.h>

namespace platform {

namespace {

std::atomic<bool> g_bRequested{false};
std::mutex g_mtxCallback;
std::function<void()> g_fnOnRequest;  // guarded by g_mtxCallback; empty when not watching
bool g_bWatching = false;             // guarded by g_mtxCallback
bool g_bHandlerInstalled = false;     // guarded by g_mtxCallback

BOOL WINAPI OnConsoleEvent(DWORD nEvent) {
    switch (nEvent) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            break;
        default:
            return FALSE;
    }
    g_bRequested.store(true);
    std::lock_guard<std::mutex> lock(g_mtxCallback);
    if (g_fnOnRequest) g_fnOnRequest();
    return TRUE;
}

}  // namespace

bool WatchTerminationRequests(std::function<void()> fnOnRequest) {
    std::lock_guard<std::mutex> lock(g_mtxCallback);
    if (g_bWatching) return false;
    if (!g_bHandlerInstalled) {
        if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return false;
        g_bHandlerInstalled = true;
    }
    g_bRequested.store(false);
    g_fnOnRequest = std::move(fnOnRequest);
    g_bWatching = true;
    return true;
}

void StopWatchingTerminationRequests() {
    // A callback that runs now finishes before this returns; the handler
    // stays and later requests are only recorded.
    std::lock_guard<std::mutex> lock(g_mtxCallback);
    g_fnOnRequest = nullptr;
    g_bWatching = false;
}

bool IsTerminationRequested() { return g_bRequested.load(); }

}  // namespace platform
