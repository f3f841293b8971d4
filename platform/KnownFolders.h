#pragma once
// The special folders of the emulated machine, as the shell would report
// them. Any thread. Failures give an empty string.
//  - profile: the Z: form of $HOME (the user's real home, so the profile's
//    "Downloads" is the user's ~/Downloads); no trailing backslash.
//  - temporary folder: the Z: form of $TMPDIR (when it names a folder) or
//    /tmp, ending in a backslash like the Windows call's answer.
//  - Program Files: "C:\Program Files" (the emulated program is 32-bit on a
//    machine whose Program Files folder is the native one; the shell's
//    32-bit folder "C:\Program Files (x86)" is not used by anyone here).
//  - executable: the Windows form of the running program's own path.

#include <string>

namespace platform {

std::wstring GetProfileFolder();
std::wstring GetTempFolder();
std::wstring GetProgramFilesFolder();
std::wstring GetExecutablePath();

}  // namespace platform
