/*
 * Maps the dump path once, at start-up, into a static buffer, so the installed crash filter only
 * reads that buffer when a crash comes.
 */
#include "app/ExceptionHandler.h"

#include <limits.h>

#include <cstring>

#include "platform/Path.h"

namespace {

// Host path of the dump file, prepared before any crash can happen.
char g_szDumpPath[PATH_MAX];

}  // namespace

long UnhandledExceptionHandler(const platform::_tagCrashInfo* pInfo) {
    if (pInfo && g_szDumpPath[0]) platform::WriteCrashDump(g_szDumpPath, *pInfo);
    return 1;
}

bool InstallUnhandledExceptionHandler() {
    const auto host = platform::ToHostPath(kDumpFilePath);
    // A path with no room left for its terminating NUL counts as unmapped: the buffer is emptied
    // and the handler writes nothing.
    const bool bMapped = host && host->size() < sizeof g_szDumpPath;
    if (bMapped) {
        std::memcpy(g_szDumpPath, host->c_str(), host->size() + 1);
    } else {
        g_szDumpPath[0] = '\0';
    }
    platform::SetUnhandledExceptionFilter(UnhandledExceptionHandler);
    return bMapped;
}
