// Named auto-reset events, shared between processes of the same user on
// the same machine folder, with the Windows lifetime of NamedSegment.h.
//
// The state is one futex word in the segment: 1 signalled, 0 not. Set
// stores 1 and wakes the waiters; a wait that finds 1 swaps it to 0, so
// exactly one waiter takes each signal (auto-reset). No condition variable
// is involved, so a waiter killed in the middle of a wait leaves nothing
// behind that could block the others.
//
// One CNamedEvent is one handle; one thread at a time may use it. Other
// handles (in this or another process) may wait and set concurrently.
#pragma once

#include <string>

#include "platform/NamedSegment.h"
#include "platform/Wait.h"

namespace platform {

class CNamedEvent : public IWaitable {
public:
    // As CreateEvent with a name, auto-reset, initially not signalled: opens
    // the live event of that name or creates it. *pbExisted tells which.
    bool Create(const std::wstring& strName, bool* pbExisted = nullptr);
    // As OpenEvent: only an event that a live process holds.
    bool Open(const std::wstring& strName);
    void Close() { m_segment.Close(); }
    bool IsOpen() const { return m_segment.IsOpen(); }

    bool Set();
    bool Reset();

    // Waits until signalled (and takes the signal) or the time-out passes.
    uint32_t Take(uint32_t nTimeoutMs) override;

private:
    CNamedSegment m_segment;
};

}  // namespace platform
