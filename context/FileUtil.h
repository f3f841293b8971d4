// File and folder operations on Windows-form wide paths ("C:\Temp\a.exe").
//
// Every path goes through the platform's drive table before the host file
// system sees it; a path that does not map (no drive, "\\server\share") behaves
// like a missing path. Nothing here throws: every failure ends in false, or 0
// for a time. All operations are static, keep no state and may be called from
// any thread.
//
// CFStream of the engine derives from CFileUtil, so the same operations are
// also reachable as CFStream::PathExists and so on.
#pragma once

#include <cstdint>
#include <string>

class CFileUtil {
public:
    // Size of the fixed path buffer of CreateFolderChain, terminator included.
    static constexpr size_t FOLDER_CHAIN_BUFFER = 260;

    // True when anything, file or folder, exists at the path.
    static bool PathExists(const std::wstring& path);

    // True when the path exists and is not a folder.
    static bool IsExistingFile(const std::wstring& path);

    // Last-write time in seconds since 1970-01-01 UTC; 0 when the path is not
    // an existing file or its time cannot be read.
    static int64_t GetFileWriteTime(const std::wstring& path);

    // Stamps an existing file with the given time (seconds since 1970 UTC).
    // A missing path or a folder gives false and nothing is created.
    static bool SetFileWriteTime(const std::wstring& path, int64_t time);

    // Removes a file; true only when a file existed and is gone now. Folders
    // are left alone (false).
    static bool RemoveFile(const std::wstring& path);

    // Creates the folder and every missing parent, from the top down; "/" counts
    // as "\". True when the whole chain exists afterwards (a level that names an
    // existing file counts as existing). A drive root or anything of three
    // characters or less gives false without touching the disk, and so does a
    // path too long for the 260-character buffer (258 characters, 259 when it
    // already ends with "\"): nothing is created for it.
    static bool CreateFolderChain(const std::wstring& path);
};
