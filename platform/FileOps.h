#pragma once
// File operations on Windows-form wide paths ("C:\Temp\a.exe"), named after
// what the program needs of a file system: open for writing without a shared
// file position, write at an offset, size and reserve, flush to disk, look at,
// rename over, remove, and a private temporary file.
//
// Every path goes through Path.h (on Linux the drive table); a path that does
// not map fails like a missing path (ENOENT). Nothing here throws: every
// operation returns a CFileError that is empty on success and otherwise names
// the operation, the path and the system's reason. Free functions are safe from
// any thread. A CFile may be shared by threads that write disjoint byte ranges
// with WriteAt; opening, closing and moving it belong to one thread.
//
// Implementations: FileOpsPosix.cpp and FileOpsWin32.cpp; shared parts in
// FileOps.cpp.

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// What went wrong in one file operation; empty (no error) by default.
class CFileError {
public:
    CFileError() = default;
    // nCode is an errno value (ENOENT, ENOSPC, ...) on both targets, so that
    // callers test one set; 0 means success. nSystemCode is the system's own
    // error (GetLastError on Windows) whose text GetReason gives, or 0 when
    // nCode is the system's own (posix).
    CFileError(const char* szOperation, std::wstring strPath, int nCode, uint32_t nSystemCode = 0);

    bool IsError() const { return m_nCode != 0; }
    explicit operator bool() const { return IsError(); }
    int GetCode() const { return m_nCode; }
    uint32_t GetSystemCode() const { return m_nSystemCode; }
    // "write", "open", "rename", ...
    const char* GetOperation() const { return m_szOperation; }
    const std::wstring& GetPath() const { return m_strPath; }
    // The system's text for the code ("No space left on device").
    std::string GetReason() const;
    // "write Z:\home\ann\Downloads\a.exe: No space left on device"; empty
    // when there is no error.
    std::string Describe() const;

    // The file system has no room (or the user's quota is used up).
    bool IsNoSpace() const;
    // The path (or a folder on its way) does not exist.
    bool IsMissing() const;

private:
    const char* m_szOperation = "";
    std::wstring m_strPath;
    int m_nCode = 0;
    uint32_t m_nSystemCode = 0;
};

struct _tagFileInfo {
    uint64_t nSize = 0;
    int64_t nWriteTime = 0;  // seconds since 1970-01-01 UTC
    bool bIsFile = false;    // anything but a folder
    bool bIsFolder = false;
};

class CFile;
CFileError CreatePrivateTempFile(const std::wstring& strFolder, const std::wstring& strPrefix,
                                 const std::wstring& strSuffix, CFile& file, std::wstring& strPath);

// An open file. Closed by its destructor (errors of that close are lost:
// call Close to see them). Movable, not copyable.
class CFile {
public:
    CFile() = default;
    ~CFile();
    CFile(CFile&& other) noexcept;
    CFile& operator=(CFile&& other) noexcept;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens for reading and writing, creating the file (readable and
    // writable by this user, as the umask allows) when it is missing; an
    // existing file keeps its bytes. Closes a file open before.
    CFileError OpenForWrite(const std::wstring& strPath);
    // Opens an existing file for reading only.
    CFileError OpenForRead(const std::wstring& strPath);
    bool IsOpen() const;
    const std::wstring& GetPath() const { return m_strPath; }

    // Writes all nCount bytes at nOffset (no shared position: threads may
    // write disjoint ranges at once). On failure some bytes may be written.
    CFileError WriteAt(uint64_t nOffset, const void* pData, size_t nCount);
    // Reads up to nCount bytes at nOffset; nRead = bytes read (0 at the end).
    CFileError ReadAt(uint64_t nOffset, void* pData, size_t nCount, size_t& nRead);
    // Appends every byte of source (from its start) at nOffset of this file;
    // in the kernel where it can. nCopied = bytes written.
    CFileError CopyFrom(CFile& source, uint64_t nOffset, uint64_t& nCopied);
    // Cuts or extends (with zero bytes) the file to nSize.
    CFileError SetSize(uint64_t nSize);
    // Reserves the disk blocks of the first nSize bytes, so that later writes
    // into them cannot run out of space; extends the file to nSize. Fails
    // with no space when the disk cannot hold it. A file system that cannot
    // reserve only gets the size.
    CFileError Preallocate(uint64_t nSize);
    // Size and time of the open file.
    CFileError Stat(_tagFileInfo& info) const;
    // Starts writing the given bytes of the file to the disk and returns
    // without waiting for them, so that a later Flush finds little left to
    // do. A hint: where the system cannot do it, nothing happens and no
    // error is returned.
    CFileError StartWriteBack(uint64_t nOffset, uint64_t nCount);
    // Flushes the file's data to the disk.
    CFileError Flush();
    CFileError Close();

private:
    friend CFileError CreatePrivateTempFile(const std::wstring&, const std::wstring&,
                                            const std::wstring&, CFile&, std::wstring&);
#ifdef _WIN32
    void* m_hFile = nullptr;  // HANDLE; null when closed
#else
    int m_nFd = -1;
#endif
    std::wstring m_strPath;
};

// Size, time and kind of what is at the path (links followed).
CFileError StatPath(const std::wstring& strPath, _tagFileInfo& info);
// True when anything, file or folder, is at the path.
bool PathExists(const std::wstring& strPath);
// Stamps the last-write time (seconds since 1970 UTC).
CFileError SetWriteTime(const std::wstring& strPath, int64_t nTime);
// Renames strFrom to strTo in one step, replacing a file at strTo. Both must
// be on one volume.
CFileError RenameOver(const std::wstring& strFrom, const std::wstring& strTo);
// Removes a file (never a folder); a missing file is an error IsMissing.
CFileError RemoveFile(const std::wstring& strPath);
// Creates one folder; an existing folder (or file) of that name is success.
CFileError CreateFolder(const std::wstring& strPath);
// Bytes available to this user on the volume of the folder.
CFileError GetVolumeFreeBytes(const std::wstring& strFolder, uint64_t& nFree);
// Reads the whole file at the path into bytes when it is a file of at most
// nMaxSize bytes: a folder fails with EISDIR, a larger file with EFBIG. On
// any failure bytes is left empty.
CFileError ReadSmallFile(const std::wstring& strPath, uint64_t nMaxSize, std::string& bytes);
// The path in the form that C libraries (libcurl, OpenSSL) open; empty when
// it does not map.
std::string PathForLibrary(const std::wstring& strPath);
// Creates a new file of a unique name "<strFolder><strPrefix>XXXXXX<strSuffix>"
// that only this user can read or write, opens it for writing and gives its
// path. strFolder ends in a separator.
CFileError CreatePrivateTempFile(const std::wstring& strFolder, const std::wstring& strPrefix,
                                 const std::wstring& strSuffix, CFile& file, std::wstring& strPath);

}  // namespace platform
