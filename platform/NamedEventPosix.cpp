/*
 * Builds the posix named event on a shared segment that holds one 32-bit atomic word. Create and
 * Open attach through CNamedSegment, and the initialiser Create passes constructs the word as 0.
 * Set stores 1 and wakes every futex waiter on the word. Take tries to swap 1 to 0 and otherwise
 * sleeps on the futex until an absolute deadline on the monotonic clock. Reset stores 0 without
 * waking anyone.
 */
#include "platform/NamedEvent.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>

namespace platform {
namespace {

struct _tagEventState {
    std::atomic<uint32_t> nSignalled;
};
// The futex call treats the atomic's storage as a raw uint32_t, which holds only when the atomic
// is lock-free and has no hidden lock beside the word.
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the futex word must be a plain word");

std::atomic<uint32_t>* WordOf(const CNamedSegment& segment) {
    return &static_cast<_tagEventState*>(segment.GetData())->nSignalled;
}

long Futex(std::atomic<uint32_t>* pWord, int nOp, uint32_t nVal, const timespec* pTime,
           uint32_t nBits) {
    // Shared (not private) futex: the word lives in memory shared between processes.
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(pWord), nOp, nVal, pTime, nullptr, nBits);
}

}  // namespace

bool CNamedEvent::Create(const std::wstring& strName, bool* pbExisted) {
    // The lambda placement-constructs the state with the word at 0, which means not signalled.
    const E_SEGMENT_RESULT r = m_segment.Open(strName, E_NAMED_EVENT, sizeof(_tagEventState), true,
                                              [](void* p, size_t) { new (p) _tagEventState{{0}}; });
    // *pbExisted is true only when an existing segment was opened, so a failure also reports
    // false.
    if (pbExisted != nullptr) *pbExisted = r == E_SEGMENT_OPENED;
    return r == E_SEGMENT_CREATED || r == E_SEGMENT_OPENED;
}

void CNamedEvent::Close() { m_segment.Close(); }
bool CNamedEvent::IsOpen() const { return m_segment.IsOpen(); }

bool CNamedEvent::Open(const std::wstring& strName) {
    // Only E_SEGMENT_OPENED counts as success here, unlike Create.
    return m_segment.Open(strName, E_NAMED_EVENT, sizeof(_tagEventState), false) ==
           E_SEGMENT_OPENED;
}

bool CNamedEvent::Set() {
    if (!m_segment.IsOpen()) return false;
    std::atomic<uint32_t>* pWord = WordOf(m_segment);
    // The release store pairs with the acq_rel swap in Take, so writes made before Set are visible
    // to the waiter that takes the signal.
    pWord->store(1, std::memory_order_release);
    // Wake every waiter: one takes the signal, the others wait again. Waking
    // only one could lose the signal to a waiter that is killed right after.
    Futex(pWord, FUTEX_WAKE, INT_MAX, nullptr, 0);
    return true;
}

bool CNamedEvent::Reset() {
    if (!m_segment.IsOpen()) return false;
    WordOf(m_segment)->store(0, std::memory_order_release);
    return true;
}

uint32_t CNamedEvent::Take(uint32_t nTimeoutMs) {
    if (!m_segment.IsOpen()) return WAIT_FAILED;
    std::atomic<uint32_t>* pWord = WordOf(m_segment);
    timespec deadline{};
    if (nTimeoutMs != INFINITE) {
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        // For example, 2500 ms adds 2 s and 500000000 ns; if the clock read 0.7 s into its second,
        // tv_nsec reaches 1.2e9 and the carry below makes it one more second and 200000000 ns.
        deadline.tv_sec += nTimeoutMs / 1000;
        deadline.tv_nsec += static_cast<long>(nTimeoutMs % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
    }
    for (;;) {
        uint32_t nExpected = 1;
        // Only the waiter whose swap succeeds takes the signal; the others find 0 and go to sleep.
        if (pWord->compare_exchange_strong(nExpected, 0, std::memory_order_acq_rel))
            return WAIT_OBJECT_0;
        // A zero time-out polls once and never sleeps.
        if (nTimeoutMs == 0) return WAIT_TIMEOUT;
        // FUTEX_WAIT_BITSET takes an absolute CLOCK_MONOTONIC deadline, so
        // spurious wake-ups never stretch the wait.
        const long rc = Futex(pWord, FUTEX_WAIT_BITSET, 0,
                              nTimeoutMs == INFINITE ? nullptr : &deadline, FUTEX_BITSET_MATCH_ANY);
        // After a time-out the word is tried once more, so a Set that landed right at the deadline
        // still counts.
        if (rc != 0 && errno == ETIMEDOUT) {
            nExpected = 1;
            return pWord->compare_exchange_strong(nExpected, 0, std::memory_order_acq_rel)
                       ? WAIT_OBJECT_0
                       : WAIT_TIMEOUT;
        }
        // EAGAIN means the word was no longer 0 when the kernel checked it, and EINTR means a
        // signal arrived; both loop back to the swap with the same absolute deadline.
        if (rc != 0 && errno != EAGAIN && errno != EINTR) return WAIT_FAILED;
    }
}

}  // namespace platform
