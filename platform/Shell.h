// Starting programs the way the shell and the process-creation call do,
// and opening web addresses in the user's browser.
//
// Windows (ShellWin32.cpp): programs start through the process-creation
// call (CProcess) with the arguments quoted for the C runtime; web addresses
// open with the shell's "open" verb, and only http and https addresses
// without blanks, quotes or control characters (they must come
// percent-encoded) are opened.
//
// Linux (ShellPosix.cpp): paths are Windows paths mapped through the drive
// table (Path.h); a path that does not map fails like a missing file. An
// installer is started as a program: downloaded files carry no execute bit,
// so the file is made executable for its owner first. Every child gets
// RW_MACHINE_DIR in its environment, so it maps the Windows paths it is
// given onto the same machine.
//
// The show command (hidden or normal) is accepted for the callers' sake; the
// children started here have no window of their own to show. Any thread.
#pragma once

#include <string>

#include "platform/Process.h"

namespace platform {

// Where <windows.h> came first, its macros of these names (with the same
// values) stand for the constants.
#ifndef SW_HIDE
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
#endif

// The default action on a program file ("no verb"): runs strFile with the
// parameters text split by the Windows rules, in the folder strDir (empty:
// this process's folder). False (and no child) when it cannot be started.
bool ShellStartFile(const std::wstring& strFile, const std::wstring& strParams,
                    const std::wstring& strDir, int nShow, CProcess& process,
                    std::string* pstrReason = nullptr);

// The process-creation form: the first item of the command line is the
// program (Windows path), the rest are its arguments.
bool StartCommandLine(const std::wstring& strCommandLine, const std::wstring& strDir,
                      CProcess& process, std::string* pstrReason = nullptr);

// Opens an http or https address with the first browser of $BROWSER
// (colon-separated) or the desktop's opener, without waiting for the
// browser. Any other kind of target is refused.
bool OpenWebAddress(const std::wstring& strUrl);

}  // namespace platform
