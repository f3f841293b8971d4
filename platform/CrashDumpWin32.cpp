// The crash filter of CrashDump.h on Windows: the system's unhandled-exception
// filter, a terminate handler, and minidumps.
#include "platform/CrashDump.h"

// clang-format off
#include <windows.h>
#include <dbghelp.h>
// clang-format on

#include <atomic>
#include <cstring>
#include <exception>
#include <string>

#include "platform/Utf8.h"

namespace platform {
namespace {

std::atomic<CrashFilterFn> g_fnFilter{nullptr};
// Set by the first thread to enter RunFilterOnce and never cleared, so the filter runs at most
// once per process.
std::atomic<bool> g_bCrashing{false};
LPTOP_LEVEL_EXCEPTION_FILTER g_fnPreviousSystemFilter = nullptr;
std::terminate_handler g_fnPreviousTerminate = nullptr;
char g_szReason[512];

// The filter runs once; a second thread that crashes meanwhile waits for the
// first to end the process.
void RunFilterOnce(const _tagCrashInfo& info) {
    // exchange returns the old value, so only the first caller sees false; every later caller
    // sleeps forever.
    if (g_bCrashing.exchange(true)) {
        for (;;) Sleep(INFINITE);
    }
    if (const CrashFilterFn fn = g_fnFilter.load()) fn(&info);
}

// Passes the exception record's code and address to the filter.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* pPointers) {
    _tagCrashInfo info;
    info.m_szReason = "unhandled exception";
    if (pPointers && pPointers->ExceptionRecord) {
        const EXCEPTION_RECORD& record = *pPointers->ExceptionRecord;
        info.m_nExceptionCode = record.ExceptionCode;
        info.m_pAddress = record.ExceptionAddress;
        // An access violation names the address it touched.
        if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2)
            info.m_pAddress = reinterpret_cast<const void*>(record.ExceptionInformation[1]);
    }
    info.m_pExceptionPointers = pPointers;
    RunFilterOnce(info);
    // The process ends with the exception's code.
    return EXCEPTION_EXECUTE_HANDLER;
}

void OnTerminate() {
    DescribeUncaughtException(g_szReason, sizeof g_szReason);
    _tagCrashInfo info;
    // SIGABRT marks the uncaught-exception case on both targets; m_nExceptionCode stays 0 and no
    // exception pointers are given.
    info.m_nSignal = SIGABRT;
    info.m_szReason = g_szReason;
    RunFilterOnce(info);
    // The terminate handler must not return, so abort ends the process after the filter.
    std::abort();
}

}  // namespace

bool WriteCrashDump(const char* szHostPath, const _tagCrashInfo& info) {
    if (!szHostPath || !*szHostPath) return false;
    const std::wstring strPath = FromUtf8(szHostPath);
    if (strPath.empty()) return false;
    // CREATE_ALWAYS replaces an existing dump; FILE_SHARE_READ lets others read it meanwhile.
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) return false;

    MINIDUMP_EXCEPTION_INFORMATION exception{};
    exception.ThreadId = GetCurrentThreadId();
    exception.ExceptionPointers = static_cast<EXCEPTION_POINTERS*>(info.m_pExceptionPointers);
    exception.ClientPointers = FALSE;

    // The reason travels as the dump's comment.
    std::string strComment = "Corvanta Reelwright setup crash dump; reason: ";
    strComment += info.m_szReason ? info.m_szReason : "unhandled exception";
    MINIDUMP_USER_STREAM comment{};
    comment.Type = CommentStreamA;
    // The size counts the terminating NUL, since CommentStreamA holds a C string.
    comment.BufferSize = static_cast<ULONG>(strComment.size() + 1);
    comment.Buffer = strComment.data();
    MINIDUMP_USER_STREAM_INFORMATION streams{};
    streams.UserStreamCount = 1;
    streams.UserStreamArray = &comment;

    // In the terminate case the exception information is null, so the dump has the threads but no
    // crash record; thread info and unloaded modules go beyond the minimal set.
    const BOOL bWritten = MiniDumpWriteDump(
        GetCurrentProcess(), GetCurrentProcessId(), hFile,
        static_cast<MINIDUMP_TYPE>(MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules),
        info.m_pExceptionPointers ? &exception : nullptr, &streams, nullptr);
    const BOOL bClosed = CloseHandle(hFile);
    return bWritten && bClosed;
}

CrashFilterFn SetUnhandledExceptionFilter(CrashFilterFn fnFilter) {
    const CrashFilterFn fnPrevious = g_fnFilter.exchange(fnFilter);
    if (fnFilter && !fnPrevious) {
        // The previous system filter and terminate handler are kept so that a later call with null
        // restores them.
        g_fnPreviousSystemFilter = ::SetUnhandledExceptionFilter(OnUnhandledException);
        g_fnPreviousTerminate = std::set_terminate(OnTerminate);
        // No error dialog in place of the filter's work.
        SetErrorMode(GetErrorMode() | SEM_NOGPFAULTERRORBOX);
    } else if (!fnFilter && fnPrevious) {
        ::SetUnhandledExceptionFilter(g_fnPreviousSystemFilter);
        std::set_terminate(g_fnPreviousTerminate);
    }
    return fnPrevious;
}

}  // namespace platform
