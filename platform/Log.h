#pragma once
// The program's log: one line per event, written to stderr and appended to
// "reelwright-setup.log" in the temporary folder (GetTempFolder, so a test
// that points $TMPDIR elsewhere gets a log of its own). Each line carries
// the local time with milliseconds, the thread's id, an area ("download",
// "merge", "install", ...) and the event's text with its context:
//   2026-12-16 20:41:07.512 [4711] download: counted failure 2/3 ...
// When the file would grow past LOG_ROTATE_BYTES it is renamed to
// "reelwright-setup.log.1" (replacing an older one) and a new file begins,
// so the two never hold much more than twice that.
//
// Safe from any thread: lines never interleave within the process, and each
// line is one append, so processes sharing the file do not cut each other's
// lines. A log that cannot be written is skipped silently (stderr still gets
// the line); logging never fails its caller.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t LOG_ROTATE_BYTES = 4u << 20;

// Writes one line; a line break inside the text is written as a space.
void WriteLog(std::string_view strArea, std::string_view strText);

// The C99 printf rules (%zu, %lld) on both targets: mingw-w64's C++ runtime
// formats with its own C99 printf, which the compiler knows as gnu_printf.
#ifdef __MINGW32__
#define RW_LOG_FORMAT __attribute__((format(gnu_printf, 2, 3)))
#else
#define RW_LOG_FORMAT __attribute__((format(printf, 2, 3)))
#endif

// printf-style form of WriteLog.
void LogF(const char* szArea, const char* szFormat, ...) RW_LOG_FORMAT;

// Windows path of the current log file (in the temporary folder of now).
std::wstring GetLogPath();

}  // namespace platform
