// Named auto-reset events, shared between processes of the same user.
//
// Windows: the system's named event (CreateEventW, auto-reset), in the
// session's namespace ("Local\" prefix optional).
//
// Linux: on the same machine folder, with the Windows lifetime of
// NamedSegment.h. The state is one futex word in the segment: 1 signalled, 0 not. Set
// stores 1 and wakes the waiters; a wait that finds 1 swaps it to 0, so
// exactly one waiter takes each signal (auto-reset). No condition variable
// is involved, so a waiter killed in the middle of a wait leaves nothing
// behind that could block the others.
//
// One CNamedEvent is one handle; one thread at a time may use it. Other
// handles (in this or another process) may wait and set concurrently.
#pragma once

#include <string>

#include "platform/Wait.h"
#ifdef _WIN32
#include "platform/WinHandle.h"
#else
#include "platform/NamedSegment.h"
#endif

namespace platform {

class CNamedEvent : public IWaitable {
public:
    // As CreateEvent with a name, auto-reset, initially not signalled: opens
    // the live event of that name or creates it. *pbExisted tells which.
    bool Create(const std::wstring& strName, bool* pbExisted = nullptr);
    // As OpenEvent: only an event that a live process holds.
    bool Open(const std::wstring& strName);
    void Close();
    bool IsOpen() const;

    bool Set();
    bool Reset();

    // Waits until signalled (and takes the signal) or the time-out passes.
    uint32_t Take(uint32_t nTimeoutMs) override;
#ifdef _WIN32
    void* GetWaitHandle() const override { return m_hEvent.Get(); }
#endif

private:
#ifdef _WIN32
    CWinHandle m_hEvent;
#else
    CNamedSegment m_segment;
#endif
};

}  // namespace platform
