#pragma once
// The special folders, as the shell reports them. Any thread. Failures give
// an empty string.
//
// Windows (KnownFoldersWin32.cpp): the shell's known folders (Profile,
// Program Files: the native one, as a 64-bit program sees it), the system's
// temporary folder (TMP, TEMP, ...; with its trailing backslash) and the
// module's own path.
//
// Linux (KnownFoldersPosix.cpp), the emulated machine:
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
// Test seam: the profile folder GetProfileFolder gives from now on in this
// process (empty: the system's again). Lets a test process keep its own
// Downloads folder where the profile cannot be moved by the environment
// (Windows). Any thread.
void SetProfileFolderForTests(const std::wstring& strFolder);
// The back end's own answer for the profile folder, without the test seam.
std::wstring SystemProfileFolder();
std::wstring GetTempFolder();
std::wstring GetProgramFilesFolder();
std::wstring GetExecutablePath();

}  // namespace platform
