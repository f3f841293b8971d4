#pragma once
// Folders for one run's working files that no other user can open: a new
// folder with a unique name, made for this user alone (mode 0700 here; an
// access list naming only the user on Windows), and its removal with what it
// holds. Any thread. Paths are Windows paths (mapped through Path.h).

#include <string>

namespace platform {

// Makes a new folder inside strParent whose name starts with strPrefix.
// Returns its path without a trailing backslash, or an empty string when the
// parent does not map or the folder cannot be made.
std::wstring CreatePrivateFolder(const std::wstring& strParent, const std::wstring& strPrefix);

// Removes the folder and everything in it (links are removed, never
// followed). True when nothing of it is left.
bool RemovePrivateFolder(const std::wstring& strFolder);

}  // namespace platform
