// Termination requests from outside the program: SIGTERM (a plain kill, a
// service manager, the session manager at logout), SIGHUP (the end of the
// terminal or session) and SIGINT. They stand for what Windows tells a program
// with WM_QUERYENDSESSION and WM_ENDSESSION.
//
// WatchTerminationRequests installs the handlers and starts a watcher thread
// that calls fnOnRequest once for every request, on that thread (never in a
// signal handler), so the callback may lock and post window messages. A second
// call while watching does nothing and returns false. StopWatchingTerminationRequests
// ends and joins the watcher; the handlers stay, so a later request is only
// recorded. IsTerminationRequested tells whether any request came since the
// watch began. Watch and stop belong to the main thread; the query may be made
// from any thread.
#pragma once

#include <functional>

namespace platform {

bool WatchTerminationRequests(std::function<void()> fnOnRequest);
void StopWatchingTerminationRequests();
bool IsTerminationRequested();

}  // namespace platform
