#pragma once
// Marks the running program for the compatibility assistant: under the key
// "Software\Microsoft\Windows NT\CurrentVersion\AppCompatFlags\Compatibility
// Assistant\Persisted" of HKEY_CURRENT_USER (which must exist; it is never
// created) a REG_DWORD value 1 named after the program's full path.
// Returns true when the value was written; false when the key is missing,
// the program's path is unknown or the hive cannot be written. Main thread
// at start-up; the caller may ignore the result.

bool MarkCompatibilityAssistant();
