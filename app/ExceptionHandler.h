#pragma once
// The process's last word on a crash: a fatal signal or a C++ exception that
// nobody catches writes a dump (reason, signal, address, back trace, memory
// map) to the host file that "C:\Dropway_dmp.dmp" maps to, replacing an
// earlier one, and the process ends.
//
// InstallUnhandledExceptionHandler() maps the dump path once (a signal
// handler may not) and installs UnhandledExceptionHandler as the process's
// crash filter; call it from the main thread at start-up. It returns false
// when the dump path does not map (the filter is installed all the same and
// then writes nothing).
//
// UnhandledExceptionHandler runs in signal context and returns 1 (the
// handler executes and the process ends) on every path.

#include "platform/CrashDump.h"

inline constexpr const wchar_t* kDumpFilePath = L"C:\\Dropway_dmp.dmp";

long UnhandledExceptionHandler(const platform::_tagCrashInfo* pInfo);

bool InstallUnhandledExceptionHandler();
