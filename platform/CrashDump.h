#pragma once
// The process-wide crash filter: an unhandled-exception filter and a dump of
// the crashed process.
//
// Windows (CrashDumpWin32.cpp): SetUnhandledExceptionFilter installs the
// system's unhandled-exception filter and a terminate handler for uncaught
// C++ exceptions. On a crash the filter runs once, on the crashing thread (a
// second crashing thread waits for the process to end); afterwards the
// process ends with the exception's code (0xC0000005 for an access
// violation), or by abort() after an uncaught exception. WriteCrashDump
// writes a real minidump (MiniDumpWriteDump) of the process: its threads,
// with the exception record and context of the crash when
// m_pExceptionPointers is set, and the reason as its comment stream.
//
// Linux (CrashDumpPosix.cpp), the stand-in: SetUnhandledExceptionFilter installs handlers for the
// fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP) on an alternate stack
// and a terminate handler for uncaught C++ exceptions. On a crash the filter runs once (a second
// crashing thread waits for the process to end); afterwards the process ends: by the same signal
// with its default action, or by SIGABRT after an uncaught exception. The filter runs in signal
// context: it may only use async-signal-safe calls, such as WriteCrashDump with a path prepared in
// advance.
//
// WriteCrashDump creates (replaces) the file, mode 0600, and writes the
// reason, the signal and fault address, the back trace of the crashing
// thread and the memory map of the process (/proc/self/maps). It is
// async-signal-safe and returns false when the file cannot be created.

#include <signal.h>

#include <cstddef>
#include <cstdint>

namespace platform {

struct _tagCrashInfo {
    int m_nSignal = 0;                 // signal number; SIGABRT for an uncaught exception
    int m_nCode = 0;                   // si_code of the signal
    const void* m_pAddress = nullptr;  // fault address (si_addr), when there is one
    const char* m_szReason = nullptr;  // text such as "uncaught exception std::runtime_error: boom"
    // Windows: the exception's code (0 for an uncaught C++ exception) and its
    // EXCEPTION_POINTERS, valid while the filter runs.
    uint32_t m_nExceptionCode = 0;
    void* m_pExceptionPointers = nullptr;
};

using CrashFilterFn = long (*)(const _tagCrashInfo* pInfo);

// Installs the filter (null removes the handlers); returns the previous one.
// Call from the main thread at start-up.
CrashFilterFn SetUnhandledExceptionFilter(CrashFilterFn fnFilter);

bool WriteCrashDump(const char* szHostPath, const _tagCrashInfo& info);

// For the terminate handlers: "uncaught exception <type>: <what>" of the
// exception in flight, or "terminate called without an active exception".
void DescribeUncaughtException(char* szBuffer, size_t nSize);

}  // namespace platform
