/*
 * Implements named segments on POSIX shared memory. Each handle maps the segment and holds a
 * shared flock on its own descriptor, and an exclusive flock on the machine's objects.lock file
 * puts every open, create and last close in one order. Open first checks an existing segment for
 * live holders and unlinks it when none are left. It then either maps and checks that segment, or
 * creates, sizes, stamps and initializes a new one. Close drops the holder lock and, still under
 * the guard, unlinks the name when no holder remains.
 */
#include "platform/NamedSegment.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/Machine.h"
#include "platform/Utf8.h"

namespace platform {
namespace {

constexpr size_t kHeaderSize = 64;
constexpr char kMagic[8] = {'R', 'W', 'N', 'A', 'M', 'E', 'D', '1'};

// The creator stamps this at the start of the segment and every later Open checks it: the magic
// marks a segment made by this code, the kind must equal the caller's, and the size counts the
// usable bytes after the header.
struct _tagSegmentHeader {
    char m_szMagic[8];
    uint32_t m_nKind;
    uint32_t m_nReserved;
    uint64_t m_nSize;
};
static_assert(sizeof(_tagSegmentHeader) <= kHeaderSize);

// Holds the exclusive lock on the machine's object guard file for a scope.
class CGuardLock {
public:
    // Any failure (the folder, the open, or a flock error other than EINTR) leaves the lock not
    // held, and callers then fail instead of going on.
    CGuardLock() {
        if (!EnsureMachineDir()) return;
        const std::string strFile = GetMachineDir() + "/objects.lock";
        m_nFd = open(strFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_nFd < 0) return;
        while (flock(m_nFd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                close(m_nFd);
                m_nFd = -1;
                return;
            }
        }
    }
    ~CGuardLock() {
        if (m_nFd >= 0) close(m_nFd);  // closing drops the lock
    }
    CGuardLock(const CGuardLock&) = delete;
    CGuardLock& operator=(const CGuardLock&) = delete;
    bool IsHeld() const { return m_nFd >= 0; }

private:
    int m_nFd = -1;
};

// True when no process holds the segment open (its holder locks are gone).
bool IsAbandoned(int nFd) {
    // Every live handle holds a shared flock, so a nonblocking exclusive lock succeeds only when
    // none is left. It is released at once because it serves only as a probe.
    if (flock(nFd, LOCK_EX | LOCK_NB) == 0) {
        flock(nFd, LOCK_UN);
        return true;
    }
    return false;
}

uint64_t HashOf(const std::string& str) {
    uint64_t nHash = 1469598103934665603ull;
    for (char c : str) {
        nHash ^= static_cast<unsigned char>(c);
        nHash *= 1099511628211ull;
    }
    return nHash;
}

}  // namespace

std::string CNamedSegment::SegmentNameOf(const std::wstring& strName) {
    std::wstring_view strView(strName);
    if (strView.starts_with(L"Local\\")) strView.remove_prefix(6);
    if (strView.empty() || strView.find(L'\0') != std::wstring_view::npos) return {};
    const std::string strUtf8 = ToUtf8(strView);
    if (strUtf8.empty()) return {};
    char szPrefix[64];
    // The low 48 bits of the folder hash print as 12 hex digits, so each user and machine folder
    // gets its own prefix.
    std::snprintf(szPrefix, sizeof szPrefix, "/rw-%u-%012llx-", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(HashOf(GetMachineDir()) & 0xFFFFFFFFFFFFull));
    std::string strOut = szPrefix;
    static const char* const kHex = "0123456789ABCDEF";
    for (char c : strUtf8) {
        const auto b = static_cast<unsigned char>(c);
        // Example: a/b becomes a%2Fb, so the name stays a single component; "%" is escaped too, so
        // escapes never collide with plain text.
        if (c == '/' || c == '%' || b < 0x20 || b == 0x7F) {
            strOut += '%';
            strOut += kHex[b >> 4];
            strOut += kHex[b & 15];
        } else {
            strOut += c;
        }
    }
    // The leading slash is not counted; the rest must fit in one file name of NAME_MAX bytes.
    if (strOut.size() - 1 > NAME_MAX) return {};
    return strOut;
}

CNamedSegment::~CNamedSegment() { Close(); }

CNamedSegment::CNamedSegment(CNamedSegment&& other) noexcept { *this = std::move(other); }

// The source is left empty, so its destructor's Close returns at once and cannot release the
// holder lock that was moved.
CNamedSegment& CNamedSegment::operator=(CNamedSegment&& other) noexcept {
    if (this != &other) {
        Close();
        m_pBase = std::exchange(other.m_pBase, nullptr);
        m_nMapped = std::exchange(other.m_nMapped, 0);
        m_nSize = std::exchange(other.m_nSize, 0);
        m_nFd = std::exchange(other.m_nFd, -1);
        m_strShmName = std::move(other.m_strShmName);
    }
    return *this;
}

void* CNamedSegment::GetData() const {
    return m_pBase ? static_cast<char*>(m_pBase) + kHeaderSize : nullptr;
}

E_SEGMENT_RESULT CNamedSegment::Open(const std::wstring& strName, E_NAMED_KIND eKind, size_t nSize,
                                     bool bCreate,
                                     const std::function<void(void*, size_t)>& fnInit) {
    Close();
    const std::string strShm = SegmentNameOf(strName);
    if (strShm.empty()) return E_SEGMENT_FAILED;
    CGuardLock guard;
    if (!guard.IsHeld()) return E_SEGMENT_FAILED;

    // The name is looked up without creating it. All of Open below runs under the guard, so no
    // other Open or Close of this machine folder runs at the same time.
    int nFd = shm_open(strShm.c_str(), O_RDWR, 0);
    if (nFd >= 0 && IsAbandoned(nFd)) {
        // Left behind by processes that died holding it: it no longer exists.
        shm_unlink(strShm.c_str());
        close(nFd);
        nFd = -1;
    } else if (nFd >= 0) {
        struct stat st {};
        // The shared lock registers this handle as a holder before the mapping is made. A segment
        // smaller than the header cannot be one of these.
        if (flock(nFd, LOCK_SH | LOCK_NB) != 0 || fstat(nFd, &st) != 0 ||
            st.st_size < static_cast<off_t>(kHeaderSize)) {
            close(nFd);
            return E_SEGMENT_FAILED;
        }
        void* pBase = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE,
                           MAP_SHARED, nFd, 0);
        if (pBase == MAP_FAILED) {
            close(nFd);
            return E_SEGMENT_FAILED;
        }
        _tagSegmentHeader header;
        std::memcpy(&header, pBase, sizeof header);
        // A recorded size that would reach past the mapping counts as foreign, so GetData() plus
        // GetSize() stays inside the mapped bytes.
        const bool bOurs = std::memcmp(header.m_szMagic, kMagic, sizeof kMagic) == 0 &&
                           header.m_nSize <= static_cast<uint64_t>(st.st_size) - kHeaderSize;
        if (!bOurs || header.m_nKind != eKind) {
            munmap(pBase, static_cast<size_t>(st.st_size));
            close(nFd);
            return bOurs ? E_SEGMENT_WRONG_KIND : E_SEGMENT_FAILED;
        }
        m_pBase = pBase;
        m_nMapped = static_cast<size_t>(st.st_size);
        m_nSize = static_cast<size_t>(header.m_nSize);
        m_nFd = nFd;
        m_strShmName = strShm;
        return E_SEGMENT_OPENED;
    } else if (errno != ENOENT) {
        return E_SEGMENT_FAILED;
    }

    if (!bCreate) return E_SEGMENT_NOT_FOUND;
    if (nSize == 0 || nSize > (size_t{1} << 40)) return E_SEGMENT_FAILED;
    nFd = shm_open(strShm.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (nFd < 0) return E_SEGMENT_FAILED;
    const size_t nMapped = kHeaderSize + nSize;
    void* pBase = MAP_FAILED;
    if (flock(nFd, LOCK_SH | LOCK_NB) == 0 && ftruncate(nFd, static_cast<off_t>(nMapped)) == 0) {
        pBase = mmap(nullptr, nMapped, PROT_READ | PROT_WRITE, MAP_SHARED, nFd, 0);
    }
    if (pBase == MAP_FAILED) {
        // A failed setup unlinks the name, so the next Open does not find a segment without a
        // header.
        shm_unlink(strShm.c_str());
        close(nFd);
        return E_SEGMENT_FAILED;
    }
    _tagSegmentHeader header{};
    std::memcpy(header.m_szMagic, kMagic, sizeof kMagic);
    header.m_nKind = eKind;
    header.m_nSize = nSize;
    std::memcpy(pBase, &header, sizeof header);
    m_pBase = pBase;
    m_nMapped = nMapped;
    m_nSize = nSize;
    m_nFd = nFd;
    m_strShmName = strShm;
    // The guard is still held here, so no other Open can map the segment before fnInit has run on
    // its zero-filled bytes.
    if (fnInit) fnInit(GetData(), nSize);
    return E_SEGMENT_CREATED;
}

void CNamedSegment::Close() {
    if (!m_pBase) return;
    munmap(m_pBase, m_nMapped);
    m_pBase = nullptr;
    m_nMapped = m_nSize = 0;
    // The guard is taken before the descriptor is closed, so no Open can add a holder between this
    // release and the probe below. When the guard cannot be taken the name stays, and the next
    // Open that finds it without holders removes it.
    CGuardLock guard;
    close(m_nFd);  // drops this handle's holder lock
    m_nFd = -1;
    if (guard.IsHeld()) {
        // The last holder removes the name; under the guard nobody can be
        // opening it between the test and the removal.
        const int nProbe = shm_open(m_strShmName.c_str(), O_RDWR, 0);
        if (nProbe >= 0) {
            if (IsAbandoned(nProbe)) shm_unlink(m_strShmName.c_str());
            close(nProbe);
        }
    }
    m_strShmName.clear();
}

}  // namespace platform
