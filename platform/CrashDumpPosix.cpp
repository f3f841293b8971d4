/*
 * Installs handlers for the fatal signals and a terminate handler; both build a _tagCrashInfo and
 * pass it to RunFilterOnce, which lets only the first crashing thread run the filter, and then
 * EndBySignal raises the signal again with its default action. The handlers share two atomics: the
 * filter pointer and the id of the crashing thread. SetUnhandledExceptionFilter must run before
 * any crash, since it sets up the unwinder and the alternate stack. WriteCrashDump writes its
 * report with raw write calls and stack buffers only.
 */
#include "platform/CrashDump.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

namespace platform {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

std::atomic<CrashFilterFn> g_fnFilter{nullptr};
// Thread id of the first thread to enter RunFilterOnce; 0 while no crash is in progress.
std::atomic<pid_t> g_nCrashingThread{0};
std::terminate_handler g_fnPreviousTerminate = nullptr;
// Static, so the pointer that OnTerminate puts in _tagCrashInfo stays valid while the filter runs.
char g_szReason[512];

// ---- Async-signal-safe writing -------------------------------------------

void WriteAll(int nFd, const char* p, size_t n) {
    // Loops because write may take fewer bytes than asked; EINTR retries, and any other failure or
    // a zero-byte write gives up without a report.
    while (n > 0) {
        const ssize_t nDone = write(nFd, p, n);
        if (nDone < 0 && errno == EINTR) continue;
        if (nDone <= 0) return;
        p += nDone;
        n -= static_cast<size_t>(nDone);
    }
}

void WriteText(int nFd, const char* sz) { WriteAll(nFd, sz, std::strlen(sz)); }

// Fills szBuf from its end backwards, so no reversal is needed: 255 in base 16 stores 'f','f', and
// with the prefix prints 0xff; the do-while still prints "0" for zero.
void WriteNumber(int nFd, unsigned long long n, unsigned nBase) {
    char szBuf[32];
    size_t nPos = sizeof szBuf;
    do {
        szBuf[--nPos] = "0123456789abcdef"[n % nBase];
        n /= nBase;
    } while (n && nPos);
    if (nBase == 16) WriteText(nFd, "0x");
    WriteAll(nFd, szBuf + nPos, sizeof szBuf - nPos);
}

const char* SignalName(int nSignal) {
    switch (nSignal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        case SIGABRT:
            return "SIGABRT";
        case SIGSYS:
            return "SIGSYS";
        case SIGTRAP:
            return "SIGTRAP";
        default:
            return "signal";
    }
}

void EndBySignal(int nSignal);

// Runs the filter once per process. A second crashing thread parks until
// the first one has ended the process; a crash inside the filter itself
// ends the process at once.
void RunFilterOnce(const _tagCrashInfo& info) {
    const pid_t nSelf = gettid();
    pid_t nExpected = 0;
    // On failure nExpected holds the owner's id: if it is this thread, the filter itself crashed
    // and the process ends at once; any other thread sits in pause() until the process dies.
    if (!g_nCrashingThread.compare_exchange_strong(nExpected, nSelf)) {
        if (nExpected == nSelf) EndBySignal(info.m_nSignal);
        for (;;) pause();
    }
    if (CrashFilterFn fn = g_fnFilter.load()) fn(&info);
}

void EndBySignal(int nSignal) {
    // Restores the default action and unblocks the signal so that raise kills the process with
    // that signal; _exit(128 + signal) runs only if raise returns.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(nSignal, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, nSignal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(nSignal);
    _exit(128 + nSignal);
}

void OnFatalSignal(int nSignal, siginfo_t* pInfo, void*) {
    _tagCrashInfo info;
    info.m_nSignal = nSignal;
    info.m_nCode = pInfo ? pInfo->si_code : 0;
    // SIGABRT has no fault address, so si_addr is not read for it.
    info.m_pAddress = pInfo && nSignal != SIGABRT ? pInfo->si_addr : nullptr;
    info.m_szReason = "fatal signal";
    RunFilterOnce(info);
    EndBySignal(nSignal);
}

void OnTerminate() {
    // Describe the exception that nobody caught, then end like abort().
    DescribeUncaughtException(g_szReason, sizeof g_szReason);
    _tagCrashInfo info;
    info.m_nSignal = SIGABRT;
    info.m_szReason = g_szReason;
    RunFilterOnce(info);
    EndBySignal(SIGABRT);
}

}  // namespace

bool WriteCrashDump(const char* szHostPath, const _tagCrashInfo& info) {
    if (!szHostPath || !*szHostPath) return false;
    // O_NOFOLLOW refuses a symbolic link at the path; O_TRUNC replaces an earlier dump.
    const int nFd = open(szHostPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (nFd < 0) return false;
    WriteText(nFd, "Corvanta Reelwright setup crash dump\nreason: ");
    WriteText(nFd, info.m_szReason ? info.m_szReason : "fatal signal");
    WriteText(nFd, "\nsignal: ");
    WriteNumber(nFd, static_cast<unsigned>(info.m_nSignal), 10);
    WriteText(nFd, " (");
    WriteText(nFd, SignalName(info.m_nSignal));
    WriteText(nFd, ")\ncode: ");
    WriteNumber(nFd, static_cast<unsigned>(info.m_nCode), 10);
    WriteText(nFd, "\naddress: ");
    WriteNumber(nFd, reinterpret_cast<uintptr_t>(info.m_pAddress), 16);
    WriteText(nFd, "\npid: ");
    WriteNumber(nFd, static_cast<unsigned>(getpid()), 10);
    WriteText(nFd, "\n\nback trace:\n");
    void* aFrames[128];
    const int nFrames = backtrace(aFrames, 128);
    backtrace_symbols_fd(aFrames, nFrames, nFd);
    WriteText(nFd, "\nmemory map:\n");
    const int nMaps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (nMaps >= 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(nMaps, buf, sizeof buf)) > 0) WriteAll(nFd, buf, static_cast<size_t>(n));
        close(nMaps);
    }
    return close(nFd) == 0;
}

CrashFilterFn SetUnhandledExceptionFilter(CrashFilterFn fnFilter) {
    const CrashFilterFn fnPrevious = g_fnFilter.exchange(fnFilter);
    if (fnFilter && !fnPrevious) {
        // backtrace() loads its unwinder on first use, which is not safe in a
        // signal handler: do it now.
        void* aFrame[2];
        backtrace(aFrame, 2);
        // A stack overflow needs a stack of its own to report on.
        static char s_aAltStack[64 * 1024];
        stack_t ss{};
        ss.ss_sp = s_aAltStack;
        ss.ss_size = sizeof s_aAltStack;
        sigaltstack(&ss, nullptr);
        struct sigaction sa {};
        sa.sa_sigaction = OnFatalSignal;
        // SA_ONSTACK runs the handler on the alternate stack; SA_NODEFER leaves the signal
        // unblocked inside it, so a fault in the filter re-enters OnFatalSignal and RunFilterOnce
        // ends the process.
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        for (int nSignal : kFatalSignals) sigaction(nSignal, &sa, nullptr);
        g_fnPreviousTerminate = std::set_terminate(OnTerminate);
    } else if (!fnFilter && fnPrevious) {
        // With null, the default actions and the earlier terminate handler come back; the
        // alternate stack stays registered.
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigemptyset(&sa.sa_mask);
        for (int nSignal : kFatalSignals) sigaction(nSignal, &sa, nullptr);
        std::set_terminate(g_fnPreviousTerminate);
    }
    return fnPrevious;
}

}  // namespace platform
