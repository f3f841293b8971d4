#include "platform/TerminationRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace platform {

namespace {

constexpr char REQUEST_BYTE = 'T';
constexpr char STOP_BYTE = 'S';

// The self-pipe: the handler writes a byte, the watcher reads it. Written by
// the handler only through write(2), which is safe in a signal handler.
int g_fdRead = -1;
int g_fdWrite = -1;
std::atomic<bool> g_bRequested{false};
std::thread g_watcher;

void OnSignal(int) {
    const int nSavedErrno = errno;
    g_bRequested.store(true);
    if (g_fdWrite >= 0) {
        // A full pipe already holds a request the watcher has not read yet.
        [[maybe_unused]] ssize_t n = ::write(g_fdWrite, &REQUEST_BYTE, 1);
    }
    errno = nSavedErrno;
}

void Watch(std::function<void()> fnOnRequest) {
    for (;;) {
        char c = 0;
        const ssize_t n = ::read(g_fdRead, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || c == STOP_BYTE) return;
        if (fnOnRequest) fnOnRequest();
    }
}

}  // namespace

bool WatchTerminationRequests(std::function<void()> fnOnRequest) {
    if (g_watcher.joinable()) return false;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    // The handler must never block on a full pipe.
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    g_fdRead = fds[0];
    g_fdWrite = fds[1];
    g_watcher = std::thread(Watch, std::move(fnOnRequest));
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int nSignal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(nSignal, &sa, nullptr);
    return true;
}

void StopWatchingTerminationRequests() {
    if (!g_watcher.joinable()) return;
    // Blocking write: the stop byte must arrive even behind unread requests.
    const int nFlags = ::fcntl(g_fdWrite, F_GETFL);
    ::fcntl(g_fdWrite, F_SETFL, nFlags & ~O_NONBLOCK);
    [[maybe_unused]] ssize_t n = ::write(g_fdWrite, &STOP_BYTE, 1);
    ::fcntl(g_fdWrite, F_SETFL, nFlags);
    g_watcher.join();
}

bool IsTerminationRequested() { return g_bRequested.load(); }

}  // namespace platform
