// The file operations of FileOps.h on a posix host.
#include "platform/FileOps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/Path.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

// Buffer of the copy used when the kernel cannot copy between the files.
constexpr size_t COPY_BUFFER = 1u << 20;

// Host path of a Windows path; false (and ENOENT in errno's place) when the
// path does not map.
bool Host(const std::wstring& strPath, std::string& strHost) {
    // Only a successful mapping touches strHost; on failure it keeps its old contents and every
    // caller returns at once with its own ENOENT error.
    std::optional<std::string> host = ToHostPath(strPath);
    if (!host) return false;
    strHost = std::move(*host);
    return true;
}

// The default argument reads errno at the moment of the call, so each caller calls Fail straight
// after the failing system call, before anything else can change errno. A code of 0 becomes EIO,
// so a returned failure never carries the zero code that GetReason treats as "no error".
CFileError Fail(const char* szOperation, const std::wstring& strPath, int nCode = errno) {
    return CFileError(szOperation, strPath, nCode != 0 ? nCode : EIO);
}

// The one write-all loop: every byte of the buffer reaches the file at
// nOffset, or the reason why not.
int WriteAllAt(int nFd, uint64_t nOffset, const char* pData, size_t nCount) {
    // pwrite may write fewer bytes than asked, so the loop advances by what was written. For
    // example, 10 bytes at offset 100 with a first return of 6 leaves 4 bytes, which go to offset
    // 106 on the next pass.
    while (nCount > 0) {
        // pwrite names its offset and leaves the descriptor's file position alone, so WriteAt and
        // ReadAt calls never depend on or move a shared position.
        ssize_t n = ::pwrite(nFd, pData, nCount, static_cast<off_t>(nOffset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // A zero-byte write with bytes still left would make no progress and loop forever, so it
        // ends as EIO.
        if (n == 0) return EIO;
        pData += n;
        nOffset += static_cast<uint64_t>(n);
        nCount -= static_cast<size_t>(n);
    }
    return 0;
}

// Only whole seconds of the modification time are kept. Anything that is not a directory, such as
// a device or a pipe, is reported as a file.
void FillInfo(const struct stat& st, _tagFileInfo& info) {
    info.nSize = static_cast<uint64_t>(st.st_size);
    info.nWriteTime = static_cast<int64_t>(st.st_mtim.tv_sec);
    info.bIsFolder = S_ISDIR(st.st_mode);
    info.bIsFile = !info.bIsFolder;
}

}  // namespace

// [SECTION] CFileError

std::string CFileError::GetReason() const {
    if (m_nCode == 0) return {};
    char buffer[256];
    // The GNU form returns the text, which may or may not be the buffer.
    return ::strerror_r(m_nCode, buffer, sizeof(buffer));
}

// EDQUOT, the user's quota being used up, is counted as no space, so callers treat a full quota
// like a full disk.
bool CFileError::IsNoSpace() const { return m_nCode == ENOSPC || m_nCode == EDQUOT; }

// ENOTDIR arises when a component of the path is a file, so the path cannot exist either.
bool CFileError::IsMissing() const { return m_nCode == ENOENT || m_nCode == ENOTDIR; }

// [SECTION] CFile

bool CFile::IsOpen() const { return m_nFd >= 0; }

// Errors from close are lost here; a caller who needs them calls Close first, which leaves -1
// behind so nothing is closed twice.
CFile::~CFile() {
    if (m_nFd >= 0) ::close(m_nFd);
}

// The source is left at -1, so only one object ever closes the descriptor.
CFile::CFile(CFile&& other) noexcept : m_nFd(other.m_nFd), m_strPath(std::move(other.m_strPath)) {
    other.m_nFd = -1;
}

CFile& CFile::operator=(CFile&& other) noexcept {
    // Without the self-check, the close below would close the very descriptor about to be taken
    // over.
    if (this != &other) {
        if (m_nFd >= 0) ::close(m_nFd);
        m_nFd = other.m_nFd;
        m_strPath = std::move(other.m_strPath);
        other.m_nFd = -1;
    }
    return *this;
}

// Close runs first so that reopening never leaks a descriptor. The path is stored before any
// failure, so this error and later ones name the file.
CFileError CFile::OpenForWrite(const std::wstring& strPath) {
    Close();
    m_strPath = strPath;
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("open", strPath, ENOENT);
    // O_CREAT without O_TRUNC keeps an existing file's bytes. The mode 0666 is still reduced by
    // the umask, and O_CLOEXEC keeps the descriptor out of programs started by exec.
    int nFd = ::open(strHost.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (nFd < 0) return Fail("open", strPath);
    m_nFd = nFd;
    return {};
}

CFileError CFile::OpenForRead(const std::wstring& strPath) {
    Close();
    m_strPath = strPath;
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("open", strPath, ENOENT);
    // There is no creation here: a missing file fails with ENOENT, which IsMissing reports.
    int nFd = ::open(strHost.c_str(), O_RDONLY | O_CLOEXEC);
    if (nFd < 0) return Fail("open", strPath);
    m_nFd = nFd;
    return {};
}

CFileError CFile::WriteAt(uint64_t nOffset, const void* pData, size_t nCount) {
    if (m_nFd < 0) return Fail("write", m_strPath, EBADF);
    int nCode = WriteAllAt(m_nFd, nOffset, static_cast<const char*>(pData), nCount);
    return nCode ? Fail("write", m_strPath, nCode) : CFileError();
}

// This is a single pread, not a loop, so nRead may be less than nCount. An nRead of 0 with no
// error means the offset is at or past the end of the file, and CopyFrom's loop stops on that.
CFileError CFile::ReadAt(uint64_t nOffset, void* pData, size_t nCount, size_t& nRead) {
    nRead = 0;
    if (m_nFd < 0) return Fail("read", m_strPath, EBADF);
    for (;;) {
        ssize_t n = ::pread(m_nFd, pData, nCount, static_cast<off_t>(nOffset));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Fail("read", m_strPath);
        nRead = static_cast<size_t>(n);
        return {};
    }
}

// The source is copied from its own offset 0 to its end, into this file starting at nOffset, and
// nCopied counts the bytes moved. The kernel copy is tried first, asking for up to 1 GiB per call;
// a return of 0 is the end of the source.
CFileError CFile::CopyFrom(CFile& source, uint64_t nOffset, uint64_t& nCopied) {
    nCopied = 0;
    if (m_nFd < 0) return Fail("write", m_strPath, EBADF);
    if (source.m_nFd < 0) return Fail("read", source.m_strPath, EBADF);
    loff_t nIn = 0;
    loff_t nOut = static_cast<loff_t>(nOffset);
    for (;;) {
        ssize_t n = ::copy_file_range(source.m_nFd, &nIn, m_nFd, &nOut, 1u << 30, 0);
        if (n == 0) return {};
        if (n > 0) {
            nCopied += static_cast<uint64_t>(n);
            continue;
        }
        // EXDEV, ENOSYS, EOPNOTSUPP and EINVAL mean the kernel cannot copy between these two
        // files, so those fall through to the buffered loop. The loop resumes at nIn and nOut,
        // which copy_file_range has already advanced, so bytes copied so far are not copied again.
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return Fail("copy to", m_strPath);
        break;
    }
    std::vector<char> buffer;
    try {
        // A failed 1 MiB allocation is reported as ENOMEM instead of letting bad_alloc escape.
        buffer.resize(COPY_BUFFER);
    } catch (const std::bad_alloc&) {
        return Fail("copy to", m_strPath, ENOMEM);
    }
    for (;;) {
        size_t nRead = 0;
        CFileError error =
            source.ReadAt(static_cast<uint64_t>(nIn), buffer.data(), buffer.size(), nRead);
        if (error) return error;
        if (nRead == 0) return {};
        error = WriteAt(static_cast<uint64_t>(nOut), buffer.data(), nRead);
        if (error) return error;
        nIn += static_cast<loff_t>(nRead);
        nOut += static_cast<loff_t>(nRead);
        nCopied += nRead;
    }
}

// ftruncate both shrinks and extends the file; an extended range reads back as zeros.
CFileError CFile::SetSize(uint64_t nSize) {
    if (m_nFd < 0) return Fail("resize", m_strPath, EBADF);
    while (::ftruncate(m_nFd, static_cast<off_t>(nSize)) != 0) {
        if (errno != EINTR) return Fail("resize", m_strPath);
    }
    return {};
}

CFileError CFile::Preallocate(uint64_t nSize) {
    if (m_nFd < 0) return Fail("reserve space for", m_strPath, EBADF);
    // posix_fallocate rejects a zero length with EINVAL, so a size of 0 goes to SetSize, which
    // truncates. For other sizes posix_fallocate never shrinks a file.
    if (nSize == 0) return SetSize(0);
    int nCode = 0;
    // posix_fallocate returns its error number instead of setting errno, so the code is kept in
    // nCode and passed to Fail explicitly.
    do {
        nCode = ::posix_fallocate(m_nFd, 0, static_cast<off_t>(nSize));
    } while (nCode == EINTR);
    // posix_fallocate emulates what the file system lacks by writing; only a
    // file system that refuses even that gets the plain size.
    if (nCode == EOPNOTSUPP || nCode == EINVAL) return SetSize(nSize);
    return nCode ? Fail("reserve space for", m_strPath, nCode) : CFileError();
}

CFileError CFile::Stat(_tagFileInfo& info) const {
    // The info is cleared first, so a failure leaves zeros and never the caller's stale values.
    info = {};
    if (m_nFd < 0) return Fail("look at", m_strPath, EBADF);
    struct stat st {};
    if (::fstat(m_nFd, &st) != 0) return Fail("look at", m_strPath);
    FillInfo(st, info);
    return {};
}

CFileError CFile::StartWriteBack(uint64_t nOffset, uint64_t nCount) {
    if (m_nFd < 0) return Fail("flush", m_strPath, EBADF);
    // For sync_file_range a count of 0 means "through the end of the file", so returning early
    // here keeps an empty range empty.
    if (nCount == 0) return {};
    // Only queues the dirty pages for writing; it does not wait for them.
    while (::sync_file_range(m_nFd, static_cast<off64_t>(nOffset), static_cast<off64_t>(nCount),
                             SYNC_FILE_RANGE_WRITE) != 0) {
        if (errno == EINTR) continue;
        // A file system or kernel without it gets the whole flush at the end.
        if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP) return {};
        return Fail("flush", m_strPath);
    }
    return {};
}

CFileError CFile::Flush() {
    if (m_nFd < 0) return Fail("flush", m_strPath, EBADF);
    // fdatasync writes the data and the metadata needed to read it back, but it may skip
    // timestamps.
    while (::fdatasync(m_nFd) != 0) {
        if (errno != EINTR) return Fail("flush", m_strPath);
    }
    return {};
}

CFileError CFile::Close() {
    if (m_nFd < 0) return {};
    int nFd = m_nFd;
    // m_nFd is cleared before close, so even a failed close leaves the object closed, and neither
    // a second Close nor the destructor touches the number again.
    m_nFd = -1;
    // Linux closes the descriptor even when close reports an error; a retry
    // could close someone else's.
    if (::close(nFd) != 0 && errno != EINTR) return Fail("close", m_strPath);
    return {};
}

// [SECTION] Paths

CFileError StatPath(const std::wstring& strPath, _tagFileInfo& info) {
    // stat follows symbolic links, so a link reports its target, and a dangling link fails as
    // missing.
    info = {};
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("look at", strPath, ENOENT);
    struct stat st {};
    if (::stat(strHost.c_str(), &st) != 0) return Fail("look at", strPath);
    FillInfo(st, info);
    return {};
}

bool PathExists(const std::wstring& strPath) {
    _tagFileInfo info;
    // Any failure, including a permission error, counts as "does not exist".
    return !StatPath(strPath, info);
}

CFileError SetWriteTime(const std::wstring& strPath, int64_t nTime) {
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("set the time of", strPath, ENOENT);
    struct timespec times[2];
    // times[0] is the access time, and UTIME_OMIT leaves it unchanged; times[1] sets the
    // modification time to whole seconds. Flags 0 follow a symbolic link to its target.
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(nTime);
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, strHost.c_str(), times, 0) != 0)
        return Fail("set the time of", strPath);
    return {};
}

CFileError RenameOver(const std::wstring& strFrom, const std::wstring& strTo) {
    std::string strHostFrom, strHostTo;
    if (!Host(strFrom, strHostFrom)) return Fail("rename", strFrom, ENOENT);
    if (!Host(strTo, strHostTo)) return Fail("rename to", strTo, ENOENT);
    // rename replaces an existing target in one step, but only within one file system (EXDEV
    // otherwise). The error names strFrom.
    if (::rename(strHostFrom.c_str(), strHostTo.c_str()) != 0) return Fail("rename", strFrom);
    return {};
}

CFileError RemoveFile(const std::wstring& strPath) {
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("remove", strPath, ENOENT);
    // unlink does not remove folders; a folder path fails.
    if (::unlink(strHost.c_str()) != 0) return Fail("remove", strPath);
    return {};
}

CFileError CreateFolder(const std::wstring& strPath) {
    std::string strHost;
    if (!Host(strPath, strHost)) return Fail("create folder", strPath, ENOENT);
    // Another process creating the same folder meanwhile is as good as success.
    if (::mkdir(strHost.c_str(), 0777) != 0 && errno != EEXIST)
        return Fail("create folder", strPath);
    return {};
}

CFileError GetVolumeFreeBytes(const std::wstring& strFolder, uint64_t& nFree) {
    nFree = 0;
    std::string strHost;
    if (!Host(strFolder, strHost)) return Fail("measure the free space of", strFolder, ENOENT);
    struct statvfs st {};
    if (::statvfs(strHost.c_str(), &st) != 0) return Fail("measure the free space of", strFolder);
    // f_bavail counts the blocks open to unprivileged users. For example, 1000 blocks of a
    // 4096-byte fragment size give 4,096,000 bytes.
    nFree = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return {};
}

// A path that does not map gives an empty string, not an error.
std::string PathForLibrary(const std::wstring& strPath) {
    return ToHostPath(strPath).value_or(std::string());
}

CFileError CreatePrivateTempFile(const std::wstring& strFolder, const std::wstring& strPrefix,
                                 const std::wstring& strSuffix, CFile& file,
                                 std::wstring& strPath) {
    // The output file and path are reset first, so a failure never leaves the caller holding an
    // old file or name.
    file.Close();
    strPath.clear();
    // mkostemps replaces the six X's just before the suffix, and its length argument says how many
    // trailing bytes to keep. For example, prefix "job" and suffix ".tmp" give "...jobXXXXXX.tmp"
    // with a suffix length of 4.
    std::wstring strPattern = strFolder + strPrefix + L"XXXXXX" + strSuffix;
    std::string strHost;
    if (!Host(strPattern, strHost)) return Fail("create", strPattern, ENOENT);
    // mkostemps rewrites the template in place, so it needs a writable, zero-ended copy rather
    // than strHost's buffer.
    std::vector<char> name(strHost.begin(), strHost.end());
    name.push_back('\0');
    std::string strSuffixHost = ToUtf8(strSuffix);
    int nFd = ::mkostemps(name.data(), static_cast<int>(strSuffixHost.size()), O_CLOEXEC);
    if (nFd < 0) return Fail("create", strPattern);
    // mkostemps makes the file 0600: only this user reads it.
    strPath = ToWindowsPath(name.data());
    file.m_nFd = nFd;
    file.m_strPath = strPath;
    return {};
}

}  // namespace platform
