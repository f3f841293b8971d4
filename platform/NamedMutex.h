// Named mutexes shared between processes of the same user, with the
// Windows rules: the owning thread may take it again (recursion), and a
// wait that finds the owner dead (its process killed, or its thread ended
// while holding it) gets the mutex as abandoned (WAIT_ABANDONED_0).
//
// Windows: the system's named mutex (CreateMutexW), in the session's
// namespace. Linux: on the same machine folder, with the Windows lifetime
// of NamedSegment.h; the state is a robust, process-shared, recursive
// pthread mutex in the segment, made consistent again by the wait that
// finds it abandoned.
//
// One CNamedMutex is one handle; one thread at a time may use it. The
// thread that locked must unlock, through the same handle; any other
// Unlock is refused (false) and never reaches the shared mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/Wait.h"
#ifdef _WIN32
#include "platform/WinHandle.h"
#else
#include <sys/types.h>

#include "platform/NamedSegment.h"
#endif

namespace platform {

class CNamedMutex : public IWaitable {
public:
    // As CreateMutex with a name, not owned: opens or creates.
    bool Create(const std::wstring& strName, bool* pbExisted = nullptr);
    // As OpenMutex: only a mutex that a live process holds.
    bool Open(const std::wstring& strName);
    void Close();
    bool IsOpen() const;

    // Takes the mutex: WAIT_OBJECT_0, WAIT_ABANDONED_0 (taken from a dead
    // owner; the data it guards may be half written), WAIT_TIMEOUT or
    // WAIT_FAILED.
    uint32_t Lock(uint32_t nTimeoutMs) { return Take(nTimeoutMs); }
    // False when the calling thread does not own it.
    bool Unlock();

    uint32_t Take(uint32_t nTimeoutMs) override;
#ifdef _WIN32
    void* GetWaitHandle() const override { return m_hMutex.Get(); }
#endif

private:
#ifdef _WIN32
    CWinHandle m_hMutex;
#else
    CNamedSegment m_segment;
    std::atomic<pid_t> m_nOwner{0};  // thread that holds it through this handle
    uint32_t m_nDepth = 0;           // recursion depth; owner thread only
#endif
};

}  // namespace platform
