// The file operations of FileOps.h on Windows.
//
// Files are opened with every share mode, so that, as on posix, a file open
// here can still be read, written, renamed over or removed by others. Writes
// and reads name their offset (an OVERLAPPED position on a synchronous
// handle), so threads never share a file position.
#include "platform/FileOps.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/OwnerOnlyWin32.h"
#include "platform/Path.h"
#include "platform/Utf8.h"
#include "platform/WinError.h"

namespace platform {
namespace {

// Buffer of the copy between two files.
constexpr size_t COPY_BUFFER = 1u << 20;
// The most one ReadFile or WriteFile call moves.
constexpr size_t IO_CHUNK = 1u << 30;

// This mask is passed to every CreateFileW here.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A path the system can be given; false for one that names nothing (empty,
// embedded zero, not Unicode).
bool Usable(const std::wstring& strPath) { return ToHostPath(strPath).has_value(); }

// The default GetLastError() is evaluated at each call, so callers call Fail straight after the
// failing API. Both the errno-style code (used by IsNoSpace and IsMissing) and the system code
// (used for GetReason's text) are kept. ERROR_SUCCESS becomes ERROR_GEN_FAILURE, so a failure
// never carries a zero code.
CFileError Fail(const char* szOperation, const std::wstring& strPath,
                DWORD nError = GetLastError()) {
    if (nError == ERROR_SUCCESS) nError = ERROR_GEN_FAILURE;
    return CFileError(szOperation, strPath, ErrnoOfWinError(nError), nError);
}

// This is for failures found before any system call. With no system code, GetReason falls back to
// strerror.
CFileError FailErrno(const char* szOperation, const std::wstring& strPath, int nCode) {
    return CFileError(szOperation, strPath, nCode);
}

HANDLE Native(void* h) { return static_cast<HANDLE>(h); }

int64_t UnixTimeOf(const FILETIME& ft) {
    // The two 32-bit halves form one 64-bit count. Dividing by 10,000,000 drops the sub-second
    // part; for example, 116444736000000000 ticks give 11644473600 seconds, which the subtraction
    // turns into 0.
    const uint64_t n = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    // 100 ns steps since 1601-01-01.
    return static_cast<int64_t>(n / 10000000ull) - 11644473600ll;
}

FILETIME FileTimeOf(int64_t nTime) {
    // This is the inverse of UnixTimeOf. nTime 0 becomes 116444736000000000 ticks, which is then
    // split into its low and high 32 bits.
    const uint64_t n = static_cast<uint64_t>(nTime + 11644473600ll) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(n);
    ft.dwHighDateTime = static_cast<DWORD>(n >> 32);
    return ft;
}

void FillInfo(DWORD nAttributes, DWORD nSizeHigh, DWORD nSizeLow, const FILETIME& ftWrite,
              _tagFileInfo& info) {
    info.nSize = (static_cast<uint64_t>(nSizeHigh) << 32) | nSizeLow;
    info.nWriteTime = UnixTimeOf(ftWrite);
    info.bIsFolder = (nAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.bIsFile = !info.bIsFolder;
    // A folder gets size 0 whatever the system reports for it.
    if (info.bIsFolder) info.nSize = 0;
}

// On a synchronous handle, ReadFile and WriteFile take the OVERLAPPED offset as the position. For
// example, offset 0x100000010 gives OffsetHigh 1 and Offset 0x10.
OVERLAPPED At(uint64_t nOffset) {
    OVERLAPPED ov{};
    ov.Offset = static_cast<DWORD>(nOffset);
    ov.OffsetHigh = static_cast<DWORD>(nOffset >> 32);
    return ov;
}

// The one write-all loop: every byte reaches the file at nOffset, or the
// system's reason why not.
DWORD WriteAllAt(HANDLE h, uint64_t nOffset, const char* pData, size_t nCount) {
    while (nCount > 0) {
        // ReadFile and WriteFile count bytes in a DWORD, so each call moves at most IO_CHUNK. A 3
        // GiB write takes three calls of 1 GiB each.
        const DWORD nPart = static_cast<DWORD>(nCount < IO_CHUNK ? nCount : IO_CHUNK);
        OVERLAPPED ov = At(nOffset);
        DWORD nWritten = 0;
        if (!WriteFile(h, pData, nPart, &nWritten, &ov)) return GetLastError();
        // A write that reports 0 bytes would never finish the loop, so it ends as
        // ERROR_WRITE_FAULT.
        if (nWritten == 0) return ERROR_WRITE_FAULT;
        pData += nWritten;
        nOffset += nWritten;
        nCount -= nWritten;
    }
    return ERROR_SUCCESS;
}

}  // namespace

// [SECTION] CFileError

std::string CFileError::GetReason() const {
    if (m_nCode == 0) return {};
    // The system's own text is preferred whenever a system code was recorded.
    if (m_nSystemCode != 0) return WinErrorText(m_nSystemCode);
    return std::strerror(m_nCode);
}

// A full disk counts only as ErrnoOfWinError maps it to ENOSPC.
bool CFileError::IsNoSpace() const { return m_nCode == ENOSPC; }

bool CFileError::IsMissing() const { return m_nCode == ENOENT || m_nCode == ENOTDIR; }

// [SECTION] CFile

bool CFile::IsOpen() const { return m_hFile != nullptr; }

// A null handle means closed; INVALID_HANDLE_VALUE from a failed open is never stored.
CFile::~CFile() {
    if (m_hFile) CloseHandle(Native(m_hFile));
}

// The source is left null, so only one object ever closes the handle.
CFile::CFile(CFile&& other) noexcept
    : m_hFile(other.m_hFile), m_strPath(std::move(other.m_strPath)) {
    other.m_hFile = nullptr;
}

CFile& CFile::operator=(CFile&& other) noexcept {
    if (this != &other) {
        if (m_hFile) CloseHandle(Native(m_hFile));
        m_hFile = other.m_hFile;
        m_strPath = std::move(other.m_strPath);
        other.m_hFile = nullptr;
    }
    return *this;
}

CFileError CFile::OpenForWrite(const std::wstring& strPath) {
    Close();
    m_strPath = strPath;
    if (!Usable(strPath)) return FailErrno("open", strPath, ENOENT);
    // OPEN_ALWAYS creates a missing file and keeps an existing file's bytes, like O_CREAT without
    // O_TRUNC on posix.
    HANDLE h = CreateFileW(strPath.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("open", strPath);
    m_hFile = h;
    return {};
}

CFileError CFile::OpenForRead(const std::wstring& strPath) {
    Close();
    m_strPath = strPath;
    if (!Usable(strPath)) return FailErrno("open", strPath, ENOENT);
    // OPEN_EXISTING makes a missing file an error, which ErrnoOfWinError maps for IsMissing.
    HANDLE h = CreateFileW(strPath.c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("open", strPath);
    m_hFile = h;
    return {};
}

CFileError CFile::WriteAt(uint64_t nOffset, const void* pData, size_t nCount) {
    if (!m_hFile) return FailErrno("write", m_strPath, EBADF);
    const DWORD nError =
        WriteAllAt(Native(m_hFile), nOffset, static_cast<const char*>(pData), nCount);
    return nError != ERROR_SUCCESS ? Fail("write", m_strPath, nError) : CFileError();
}

// This is a single ReadFile of at most IO_CHUNK, so nRead may be less than nCount.
CFileError CFile::ReadAt(uint64_t nOffset, void* pData, size_t nCount, size_t& nRead) {
    nRead = 0;
    if (!m_hFile) return FailErrno("read", m_strPath, EBADF);
    const DWORD nPart = static_cast<DWORD>(nCount < IO_CHUNK ? nCount : IO_CHUNK);
    OVERLAPPED ov = At(nOffset);
    DWORD nDone = 0;
    if (!ReadFile(Native(m_hFile), pData, nPart, &nDone, &ov)) {
        const DWORD nError = GetLastError();
        // Reading at or past the end with an OVERLAPPED offset fails with ERROR_HANDLE_EOF. Here
        // that becomes success with nRead 0, the same end-of-file signal the posix ReadAt gives.
        if (nError == ERROR_HANDLE_EOF) return {};
        return Fail("read", m_strPath, nError);
    }
    nRead = nDone;
    return {};
}

// This has the same contract as on posix: the source is read from offset 0 to its end and written
// starting at nOffset. There is no kernel copy here, only the buffered loop.
CFileError CFile::CopyFrom(CFile& source, uint64_t nOffset, uint64_t& nCopied) {
    nCopied = 0;
    if (!m_hFile) return FailErrno("write", m_strPath, EBADF);
    if (!source.m_hFile) return FailErrno("read", source.m_strPath, EBADF);
    std::vector<char> buffer;
    try {
        buffer.resize(COPY_BUFFER);
    } catch (const std::bad_alloc&) {
        return FailErrno("copy to", m_strPath, ENOMEM);
    }
    uint64_t nIn = 0;
    for (;;) {
        size_t nRead = 0;
        CFileError error = source.ReadAt(nIn, buffer.data(), buffer.size(), nRead);
        if (error) return error;
        if (nRead == 0) return {};
        // The destination offset is derived from the bytes read so far. With nOffset 4096, the
        // second 1 MiB chunk goes to 4096 + 1048576.
        error = WriteAt(nOffset + nIn, buffer.data(), nRead);
        if (error) return error;
        nIn += nRead;
        nCopied += nRead;
    }
}

CFileError CFile::SetSize(uint64_t nSize) {
    if (!m_hFile) return FailErrno("resize", m_strPath, EBADF);
    FILE_END_OF_FILE_INFO eof{};
    eof.EndOfFile.QuadPart = static_cast<LONGLONG>(nSize);
    // FileEndOfFileInfo moves the end of the file in either direction.
    if (!SetFileInformationByHandle(Native(m_hFile), FileEndOfFileInfo, &eof, sizeof(eof)))
        return Fail("resize", m_strPath);
    return {};
}

CFileError CFile::Preallocate(uint64_t nSize) {
    if (!m_hFile) return FailErrno("reserve space for", m_strPath, EBADF);
    _tagFileInfo info;
    // The current size is read first, so that it can be compared with the requested size.
    if (CFileError error = Stat(info)) return error;
    // As on posix, a longer file keeps its bytes: only growth is reserved.
    if (info.nSize >= nSize) return {};
    // FileAllocationInfo asks the file system to reserve clusters without changing the logical
    // size. Failures other than no space are ignored, and SetSize below still gives the file its
    // length.
    FILE_ALLOCATION_INFO alloc{};
    alloc.AllocationSize.QuadPart = static_cast<LONGLONG>(nSize);
    if (!SetFileInformationByHandle(Native(m_hFile), FileAllocationInfo, &alloc, sizeof(alloc))) {
        const DWORD nError = GetLastError();
        // A file system that cannot reserve only gets the size; no room is
        // an answer.
        if (ErrnoOfWinError(nError) == ENOSPC) return Fail("reserve space for", m_strPath, nError);
    }
    // After this the file reads as nSize bytes whether or not the reservation succeeded.
    if (CFileError error = SetSize(nSize)) return error;
    return {};
}

CFileError CFile::Stat(_tagFileInfo& info) const {
    info = {};
    if (!m_hFile) return FailErrno("look at", m_strPath, EBADF);
    BY_HANDLE_FILE_INFORMATION data{};
    // This reads the open handle, so it describes this file even if its path was renamed or
    // removed meanwhile.
    if (!GetFileInformationByHandle(Native(m_hFile), &data)) return Fail("look at", m_strPath);
    FillInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime,
             info);
    return {};
}

CFileError CFile::StartWriteBack(uint64_t nOffset, uint64_t nCount) {
    if (!m_hFile) return FailErrno("flush", m_strPath, EBADF);
    // Windows has no call that only starts the write-back of a range; its
    // cache writes behind on its own, and Flush does the rest.
    (void)nOffset;
    (void)nCount;
    return {};
}

CFileError CFile::Flush() {
    if (!m_hFile) return FailErrno("flush", m_strPath, EBADF);
    // FlushFileBuffers writes both the cached data and the metadata.
    if (!FlushFileBuffers(Native(m_hFile))) return Fail("flush", m_strPath);
    return {};
}

CFileError CFile::Close() {
    if (!m_hFile) return {};
    HANDLE h = Native(m_hFile);
    // The handle is cleared before CloseHandle, so a failed close is not tried again by the
    // destructor.
    m_hFile = nullptr;
    if (!CloseHandle(h)) return Fail("close", m_strPath);
    return {};
}

// [SECTION] Paths

CFileError StatPath(const std::wstring& strPath, _tagFileInfo& info) {
    info = {};
    if (!Usable(strPath)) return FailErrno("look at", strPath, ENOENT);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // This reads attributes by path without opening the file.
    if (!GetFileAttributesExW(strPath.c_str(), GetFileExInfoStandard, &data))
        return Fail("look at", strPath);
    FillInfo(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow, data.ftLastWriteTime,
             info);
    return {};
}

// Any failure, including denied access, counts as "does not exist".
bool PathExists(const std::wstring& strPath) {
    _tagFileInfo info;
    return !StatPath(strPath, info);
}

CFileError SetWriteTime(const std::wstring& strPath, int64_t nTime) {
    if (!Usable(strPath)) return FailErrno("set the time of", strPath, ENOENT);
    // FILE_WRITE_ATTRIBUTES is enough for SetFileTime, and FILE_FLAG_BACKUP_SEMANTICS lets
    // CreateFileW open a folder too.
    HANDLE h = CreateFileW(strPath.c_str(), FILE_WRITE_ATTRIBUTES, SHARE_ALL, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return Fail("set the time of", strPath);
    const FILETIME ft = FileTimeOf(nTime);
    // Null pointers leave the creation and access times unchanged; only the last write time is
    // set.
    const BOOL bOk = SetFileTime(h, nullptr, nullptr, &ft);
    // The error is captured before CloseHandle, which could overwrite the thread's last error.
    const DWORD nError = GetLastError();
    CloseHandle(h);
    if (!bOk) return Fail("set the time of", strPath, nError);
    return {};
}

CFileError RenameOver(const std::wstring& strFrom, const std::wstring& strTo) {
    if (!Usable(strFrom)) return FailErrno("rename", strFrom, ENOENT);
    if (!Usable(strTo)) return FailErrno("rename to", strTo, ENOENT);
    // MOVEFILE_REPLACE_EXISTING makes this replace the target, as posix rename does.
    // MOVEFILE_WRITE_THROUGH makes the call return only after the move is flushed to disk.
    if (!MoveFileExW(strFrom.c_str(), strTo.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Fail("rename", strFrom);
    return {};
}

CFileError RemoveFile(const std::wstring& strPath) {
    if (!Usable(strPath)) return FailErrno("remove", strPath, ENOENT);
    // DeleteFileW removes files only; a folder path fails.
    if (!DeleteFileW(strPath.c_str())) return Fail("remove", strPath);
    return {};
}

CFileError CreateFolder(const std::wstring& strPath) {
    if (!Usable(strPath)) return FailErrno("create folder", strPath, ENOENT);
    // Another process creating the same folder meanwhile is as good as success.
    if (!CreateDirectoryW(strPath.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Fail("create folder", strPath);
    return {};
}

CFileError GetVolumeFreeBytes(const std::wstring& strFolder, uint64_t& nFree) {
    nFree = 0;
    if (!Usable(strFolder)) return FailErrno("measure the free space of", strFolder, ENOENT);
    ULARGE_INTEGER nAvailable{};
    // The first output is the space open to this caller, which honours quotas, as f_bavail does on
    // posix.
    if (!GetDiskFreeSpaceExW(strFolder.c_str(), &nAvailable, nullptr, nullptr))
        return Fail("measure the free space of", strFolder);
    nFree = nAvailable.QuadPart;
    return {};
}

std::string PathForLibrary(const std::wstring& strPath) {
    return ToHostPath(strPath).value_or(std::string());
}

CFileError CreatePrivateTempFile(const std::wstring& strFolder, const std::wstring& strPrefix,
                                 const std::wstring& strSuffix, CFile& file,
                                 std::wstring& strPath) {
    file.Close();
    strPath.clear();
    // The pattern is used only for the path check and for error messages; the names actually tried
    // put RandomName() where the X's are.
    const std::wstring strPattern = strFolder + strPrefix + L"XXXXXX" + strSuffix;
    if (!Usable(strPattern)) return FailErrno("create", strPattern, ENOENT);
    // If the owner-only attributes cannot be built, no file is created and the last system error
    // is reported.
    COwnerOnly owner;
    if (!owner.Get()) return Fail("create", strPattern);
    SECURITY_ATTRIBUTES sa = owner.Attributes();
    // Starting from ERROR_FILE_EXISTS makes the loop run its first try. The loop ends on any other
    // error, or after 100 collisions, which are then reported as ERROR_FILE_EXISTS.
    DWORD nError = ERROR_FILE_EXISTS;
    // A new name until one is free, as mkstemp does; another error ends it.
    for (int nTry = 0;
         nTry < 100 && (nError == ERROR_FILE_EXISTS || nError == ERROR_ALREADY_EXISTS); ++nTry) {
        const std::wstring strName = strFolder + strPrefix + RandomName() + strSuffix;
        // CREATE_NEW fails when the name already exists, so an existing file is never opened or
        // overwritten. The security attributes apply to the new file.
        HANDLE h = CreateFileW(strName.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL, &sa,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            strPath = strName;
            file.m_hFile = h;
            file.m_strPath = strPath;
            return {};
        }
        nError = GetLastError();
    }
    return Fail("create", strPattern, nError);
}

}  // namespace platform
