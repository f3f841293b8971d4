/*
 * Emulates a Windows named mutex with a robust, process-shared, recursive pthread mutex that lives
 * in a named segment. Create or Open attaches the segment, and InitMutex runs only on a segment
 * that was just created. Take locks the mutex and turns the pthread result into a Windows wait
 * code; Unlock releases it. The owning thread and recursion depth are kept per handle, so Unlock
 * can refuse a thread that did not lock through this handle.
 */
#include "platform/NamedMutex.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform {
namespace {

pthread_mutex_t* MutexOf(const CNamedSegment& segment) {
    return static_cast<pthread_mutex_t*>(segment.GetData());
}

void InitMutex(void* p, size_t) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(static_cast<pthread_mutex_t*>(p), &attr);
    pthread_mutexattr_destroy(&attr);
}

}  // namespace

// Only E_SEGMENT_CREATED runs InitMutex. An opened segment keeps the mutex its creator set up, and
// a name that lives as another kind of object gives false.
bool CNamedMutex::Create(const std::wstring& strName, bool* pbExisted) {
    const E_SEGMENT_RESULT r =
        m_segment.Open(strName, E_NAMED_MUTEX, sizeof(pthread_mutex_t), true, InitMutex);
    if (pbExisted != nullptr) *pbExisted = r == E_SEGMENT_OPENED;
    return r == E_SEGMENT_CREATED || r == E_SEGMENT_OPENED;
}

void CNamedMutex::Close() { m_segment.Close(); }
bool CNamedMutex::IsOpen() const { return m_segment.IsOpen(); }

bool CNamedMutex::Open(const std::wstring& strName) {
    return m_segment.Open(strName, E_NAMED_MUTEX, sizeof(pthread_mutex_t), false) ==
           E_SEGMENT_OPENED;
}

uint32_t CNamedMutex::Take(uint32_t nTimeoutMs) {
    if (!m_segment.IsOpen()) return WAIT_FAILED;
    pthread_mutex_t* pMutex = MutexOf(m_segment);
    int rc;
    if (nTimeoutMs == 0) {
        // A zero timeout never blocks: a busy mutex gives EBUSY, which is reported as
        // WAIT_TIMEOUT.
        rc = pthread_mutex_trylock(pMutex);
    } else if (nTimeoutMs == INFINITE) {
        rc = pthread_mutex_lock(pMutex);
    } else {
        // A robust mutex waits against the real-time clock.
        timespec deadline{};
        // Example: a clock of 5.9 s with 1500 ms gives 6 s plus 1.4e9 ns, which the carry turns
        // into 7 s plus 0.4e9 ns.
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += nTimeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(nTimeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        rc = pthread_mutex_timedlock(pMutex, &deadline);
    }
    const pid_t nSelf = gettid();
    // A relock by the thread that already owns it through this handle only deepens the count; any
    // other success starts a new ownership at depth 1.
    auto owned = [&] {
        if (m_nOwner.load() == nSelf) {
            ++m_nDepth;
        } else {
            m_nOwner = nSelf;
            m_nDepth = 1;
        }
    };
    switch (rc) {
        case 0:
            owned();
            return WAIT_OBJECT_0;
        case EOWNERDEAD:
            // Without this every later lock fails with ENOTRECOVERABLE.
            pthread_mutex_consistent(pMutex);
            owned();
            return WAIT_ABANDONED_0;
        case EBUSY:
        case ETIMEDOUT:
            return WAIT_TIMEOUT;
        default:
            return WAIT_FAILED;
    }
}

bool CNamedMutex::Unlock() {
    // Each successful Take is matched by one unlock of the recursive pthread mutex, and the owner
    // is cleared when the depth reaches zero.
    if (!m_segment.IsOpen() || m_nOwner.load() != gettid() || m_nDepth == 0) return false;
    if (--m_nDepth == 0) m_nOwner = 0;
    return pthread_mutex_unlock(MutexOf(m_segment)) == 0;
}

}  // namespace platform
