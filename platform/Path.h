#pragma once
// Host paths of Windows paths.
//
// Windows (PathWin32.cpp): a path is what it says; the host path is the
// Windows path itself in UTF-8, and the Windows path of a host path turns
// "/" into "\" and makes it absolute. Only an empty path, an embedded zero
// character or text that is not valid Unicode gives no host path.
//
// Linux (PathPosix.cpp): Windows paths on a Linux host, through a drive table
// in the way compatibility layers do it:
//   Z:\        is the host root:   Z:\home\ann\Downloads = /home/ann/Downloads
//   C:\ ... Y:\ are the folders drive_c ... drive_y of the machine folder.
// Both "\" and "/" separate components; "." and ".." are resolved lexically
// and never climb above the drive root; a drive-relative path "C:foo" counts
// from the drive's root; the prefix "\\?\" before a drive path is accepted.
// Drive letters compare without regard to case; the other components keep
// theirs, and the host's (case-sensitive) file system decides on them.
// Paths that do not map (no drive letter, "\\server\share", "\\.\device",
// relative paths, embedded zero characters, text that is not valid Unicode)
// give no host path, and callers must treat them like missing paths.
//
// Linux: pure apart from creating the machine folder and drive C: on first
// use.
// Thread safety: any thread (see Machine.h about the environment).

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Host path (UTF-8) of a Windows path; nullopt when it does not map. A
// trailing separator is kept, so "C:\file.txt\" names no file, as on Windows.
std::optional<std::string> ToHostPath(std::wstring_view strWindowsPath);

// Windows path of a host path: inside a drive folder of the machine folder it
// is that drive's path, elsewhere the Z: form. A relative host path is taken
// from the current folder. Empty when the host path is not valid UTF-8.
std::wstring ToWindowsPath(std::string_view strHostPath);

// A path as the user knows it on this system, for messages. Linux: the host
// path of a Windows path that maps, else the Windows path as given. Windows:
// the full path with "\" separators and without the long-path prefix
// ("\\?\C:\a" is "C:\a", "\\?\UNC\srv\share" is "\\srv\share"), relative
// paths taken from the current folder.
std::wstring ToDisplayPath(std::wstring_view strWindowsPath);

}  // namespace platform
