#pragma once
// The process-wide crash filter, the stand-in for an unhandled-exception
// filter and a minidump.
//
// SetUnhandledExceptionFilter installs handlers for the fatal signals
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) on an
// alternate stack and a terminate handler for uncaught C++ exceptions. On a
// crash the filter runs once (a second crashing thread waits for the
// process to end); afterwards the process ends: by the same signal with its
// default action, or by SIGABRT after an uncaught exception. The filter runs
// in signal context: it may only use async-signal-safe calls, such as
// WriteCrashDump with a path prepared in advance.
//
// WriteCrashDump creates (replaces) the file, mode 0600, and writes the
// reason, the signal and fault address, the back trace of the crashing
// thread and the memory map of the process (/proc/self/maps). It is
// async-signal-safe and returns false when the file cannot be created.

#include <signal.h>

namespace platform {

struct _tagCrashInfo {
    int m_nSignal = 0;                 // signal number; SIGABRT for an uncaught exception
    int m_nCode = 0;                   // si_code of the signal
    const void* m_pAddress = nullptr;  // fault address (si_addr), when there is one
    const char* m_szReason = nullptr;  // text such as "uncaught exception std::runtime_error: boom"
};

using CrashFilterFn = long (*)(const _tagCrashInfo* pInfo);

// Installs the filter (null removes the handlers); returns the previous one.
// Call from the main thread at start-up.
CrashFilterFn SetUnhandledExceptionFilter(CrashFilterFn fnFilter);

bool WriteCrashDump(const char* szHostPath, const _tagCrashInfo& info);

}  // namespace platform
