#include "platform/Wait.h"

// The system's headers come last: their macros take the names of the
// platform's constants (WAIT_OBJECT_0, REG_SZ, ...), declared above.
#include <windows.h>

namespace platform {

uint32_t WaitForObject(IWaitable& object, uint32_t nTimeoutMs) { return object.Take(nTimeoutMs); }

uint32_t WaitForObjects(const std::vector<IWaitable*>& vecObjects, uint32_t nTimeoutMs) {
    if (vecObjects.empty() || vecObjects.size() > MAXIMUM_WAIT_OBJECTS) return WAIT_FAILED;
    std::vector<HANDLE> vecHandles;
    for (IWaitable* p : vecObjects) {
        if (p == nullptr || p->GetWaitHandle() == nullptr) return WAIT_FAILED;
        vecHandles.push_back(p->GetWaitHandle());
    }
    // The system's wait takes an event's signal and a mutex as the objects'
    // own waits do, and its results are the platform's values.
    return WaitForMultipleObjects(static_cast<DWORD>(vecHandles.size()), vecHandles.data(), FALSE,
                                  nTimeoutMs);
}

}  // namespace platform
