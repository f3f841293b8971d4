// Waiting on one or several objects at once, with a time-out in
// milliseconds, the way the system's multiple-object wait does: processes
// (signalled once ended), named auto-reset events and named mutexes.
//
// Results use the Windows values: WAIT_OBJECT_0 + i when object i was
// signalled (an auto-reset event is reset and a mutex taken by the wait),
// WAIT_ABANDONED_0 + i when mutex i was taken from an owner that died,
// WAIT_TIMEOUT when nothing was signalled in time, WAIT_FAILED when the
// list is empty or holds an unusable object. When several objects are
// signalled, the lowest index wins. Any thread may wait; objects must
// outlive the wait.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Where <windows.h> came first, its macros of these names (with the same
// values) stand for the constants.
#ifndef WAIT_OBJECT_0
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED_0 = 0x80;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFF;
constexpr uint32_t INFINITE = 0xFFFFFFFF;
#endif

// Something a thread can wait for.
class IWaitable {
public:
    virtual ~IWaitable() = default;
    // Takes the object if it is signalled within nTimeoutMs (0: only a test).
    // Returns WAIT_OBJECT_0, WAIT_ABANDONED_0, WAIT_TIMEOUT or WAIT_FAILED.
    virtual uint32_t Take(uint32_t nTimeoutMs) = 0;
#ifdef _WIN32
    // The object's handle, for the system's multiple-object wait.
    virtual void* GetWaitHandle() const = 0;
#else
    // A descriptor that poll() reports readable once the object is
    // signalled, or -1 when the object has none (it is then waited for in
    // short slices while other objects are watched too).
    virtual int GetPollFd() const { return -1; }
#endif
};

// Waits until one of the objects is signalled or the time-out passes.
uint32_t WaitForObjects(const std::vector<IWaitable*>& vecObjects, uint32_t nTimeoutMs);

// Single-object form.
uint32_t WaitForObject(IWaitable& object, uint32_t nTimeoutMs);

}  // namespace platform
