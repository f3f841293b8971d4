#pragma once
// The emulated Windows machine lives in one host folder, the machine folder:
// its drives (drive_c, drive_d, ...), its registry hives (registry/) and a
// small machine.ini with settings such as the architecture it reports.
//
// The folder is named by the environment variable RW_MACHINE_DIR; without it
// the default is "corvanta-reelwright/machine" under the user's XDG data
// folder. The variable is read at every call, so a test that points it at its
// own temporary folder (before it starts threads) switches the whole layer,
// and child processes that inherit the environment see the same machine.
//
// Thread safety: all functions may be called from any thread as long as
// nobody changes the environment at the same time.

#include <string>

namespace platform {

// Name of the environment variable that names the machine folder.
inline constexpr const char* kMachineDirEnv = "RW_MACHINE_DIR";

// Absolute host path of the machine folder, without a trailing slash. Never
// empty (falls back to a folder under /tmp when no home is known).
std::string GetMachineDir();

// Creates the machine folder and its drive C: when they are missing.
// Returns false when they do not exist afterwards.
bool EnsureMachineDir();

// Reads a setting of machine.ini ([Machine] section); empty when missing.
std::wstring GetMachineSetting(const std::wstring& strKey);

}  // namespace platform
