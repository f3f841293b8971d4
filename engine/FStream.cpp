#include "engine/FStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "platform/Path.h"
#include "platform/Utf8.h"

namespace {

constexpr size_t HEAD_BYTES = 128;
// Buffer of the copy used when the kernel cannot copy between the files.
constexpr size_t FALLBACK_BUFFER = 1u << 20;

std::string HostPath(const std::wstring& strPath) {
    std::optional<std::string> host = platform::ToHostPath(strPath);
    return host ? *host : std::string();
}

// Closes a descriptor when it goes out of scope.
struct _tagFd {
    int nFd = -1;
    explicit _tagFd(int fd) : nFd(fd) {}
    ~_tagFd() {
        if (nFd >= 0) ::close(nFd);
    }
    _tagFd(const _tagFd&) = delete;
    _tagFd& operator=(const _tagFd&) = delete;
};

bool WriteAll(int nFd, const char* pData, size_t nCount) {
    while (nCount > 0) {
        ssize_t n = ::write(nFd, pData, nCount);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pData += n;
        nCount -= static_cast<size_t>(n);
    }
    return true;
}

// Appends all of nSrc (from its current offset) to nDst at its current
// offset; in the kernel when it can, through a buffer otherwise.
bool AppendAll(int nDst, int nSrc) {
    for (;;) {
        ssize_t n = ::copy_file_range(nSrc, nullptr, nDst, nullptr, 1u << 30, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL)
            return false;
        break;
    }
    std::vector<char> buffer;
    try {
        buffer.resize(FALLBACK_BUFFER);
    } catch (const std::bad_alloc& e) {
        std::fprintf(stderr, "merge: cannot allocate the copy buffer: %s\n", e.what());
        return false;
    }
    for (;;) {
        ssize_t n = ::read(nSrc, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!WriteAll(nDst, buffer.data(), static_cast<size_t>(n))) return false;
    }
}

}  // namespace

CFStream::~CFStream() {
    if (m_thread.joinable()) m_thread.join();
}

bool CFStream::StartMerge(const std::multimap<std::wstring, std::wstring>& parts,
                          const MergeDoneFn& done) {
    // The earlier merge still reads the fields: let it end first.
    if (m_thread.joinable()) m_thread.join();
    m_mapParts = parts;
    m_fnDone = done;
    m_thread = std::thread(&CFStream::MergeThread, this);
    return true;
}

void CFStream::MergeThread() {
    std::map<std::wstring, std::wstring> result;
    for (auto it = m_mapParts.begin(); it != m_mapParts.end();) {
        auto range = m_mapParts.equal_range(it->first);
        m_strTarget = it->first;
        std::vector<std::wstring> parts;
        for (auto p = range.first; p != range.second; ++p) parts.push_back(p->second);
        it = range.second;
        if (!MergeGroup(m_strTarget, parts)) break;
        result[m_strTarget] = parts.back();
    }
    MergeDoneFn fnDone;
    fnDone.swap(m_fnDone);
    if (fnDone) fnDone(result);
}

bool CFStream::MergeGroup(const std::wstring& target, const std::vector<std::wstring>& parts) {
    std::string strTarget = HostPath(target);
    std::string strFirst = HostPath(parts.front());
    if (strTarget.empty() || strFirst.empty()) {
        std::fprintf(stderr, "merge: path of %s does not map\n", platform::ToUtf8(target).c_str());
        return false;
    }
    // The first part becomes the final file by a rename; on one file system
    // that copies nothing.
    RemoveFile(target);
    if (::rename(strFirst.c_str(), strTarget.c_str()) != 0) {
        std::fprintf(stderr, "merge: cannot rename %s to %s: %s\n", strFirst.c_str(),
                     strTarget.c_str(), std::strerror(errno));
        return false;
    }
    if (parts.size() == 1) return true;

    _tagFd out(::open(strTarget.c_str(), O_WRONLY | O_CLOEXEC));
    bool bOk = out.nFd >= 0 && ::lseek(out.nFd, 0, SEEK_END) >= 0;
    if (!bOk)
        std::fprintf(stderr, "merge: cannot open %s: %s\n", strTarget.c_str(),
                     std::strerror(errno));
    for (size_t i = 1; bOk && i < parts.size(); ++i) {
        std::string strPart = HostPath(parts[i]);
        _tagFd in(strPart.empty() ? -1 : ::open(strPart.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.nFd < 0 || !AppendAll(out.nFd, in.nFd)) {
            std::fprintf(stderr, "merge: cannot append %s to %s: %s\n", strPart.c_str(),
                         strTarget.c_str(), std::strerror(errno));
            bOk = false;
            break;
        }
        ::close(in.nFd);
        in.nFd = -1;
        RemoveFile(parts[i]);
    }
    if (out.nFd >= 0 && ::close(out.nFd) != 0) bOk = false;
    out.nFd = -1;
    // A half-written file must never be stamped, reused or installed.
    if (!bOk) ::unlink(strTarget.c_str());
    return bOk;
}

bool CFStream::Open(const std::string& path) {
    Close();
    std::optional<std::string> host = platform::ToHostPath(platform::FromUtf8(path));
    if (!host) return false;
    m_file.open(*host, std::ios::in | std::ios::binary);
    return m_file.is_open();
}

size_t CFStream::ReadHead(std::string& text) {
    if (!m_file.is_open()) return 0;
    m_file.clear();
    m_file.seekg(0, std::ios::beg);
    char buffer[HEAD_BYTES];
    m_file.read(buffer, sizeof(buffer));
    size_t nRead = static_cast<size_t>(m_file.gcount());
    m_file.clear();
    text.assign(buffer, strnlen(buffer, nRead));
    return nRead;
}

bool CFStream::Close() {
    if (!m_file.is_open()) return false;
    m_file.close();
    return true;
}

bool CFStream::IsOpen() { return m_file.is_open(); }
