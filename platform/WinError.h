#pragma once
// Windows system errors for the Win32 back ends: the errno value that the
// platform's interfaces report for one (so callers test one set on both
// targets), and the system's own text of it. Kept free of <windows.h>.
// Pure; any thread. Built for Windows only (WinErrorWin32.cpp).

#include <cstdint>
#include <string>

namespace platform {

// ENOENT for the "not found" family, EACCES, ENOSPC, EEXIST, EBADF, ENOMEM,
// ...; EIO for anything else. 0 for 0.
int ErrnoOfWinError(uint32_t nError);

// The system's message for the error, without the final line break; a
// "system error N" text when the system has none.
std::string WinErrorText(uint32_t nError);

}  // namespace platform
