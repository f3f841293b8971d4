#include "platform/Wait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long one object without a descriptor is waited for while the others
// are watched: short enough that an ended process is seen at once.
constexpr uint32_t kSliceMs = 5;

}  // namespace

uint32_t WaitForObject(IWaitable& object, uint32_t nTimeoutMs) { return object.Take(nTimeoutMs); }

uint32_t WaitForObjects(const std::vector<IWaitable*>& vecObjects, uint32_t nTimeoutMs) {
    if (vecObjects.empty()) return WAIT_FAILED;
    for (IWaitable* p : vecObjects) {
        if (p == nullptr) return WAIT_FAILED;
    }
    if (vecObjects.size() == 1) return vecObjects[0]->Take(nTimeoutMs);

    const bool bForever = nTimeoutMs == INFINITE;
    const Clock::time_point tDeadline =
        Clock::now() + std::chrono::milliseconds(bForever ? 0 : nTimeoutMs);
    IWaitable* pSleeper = nullptr;  // the first object without a descriptor
    std::vector<pollfd> vecFds;
    for (IWaitable* p : vecObjects) {
        const int fd = p->GetPollFd();
        if (fd >= 0) {
            vecFds.push_back(pollfd{fd, POLLIN, 0});
        } else if (pSleeper == nullptr) {
            pSleeper = p;
        }
    }

    for (;;) {
        for (size_t i = 0; i < vecObjects.size(); ++i) {
            const uint32_t r = vecObjects[i]->Take(0);
            if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) return r + static_cast<uint32_t>(i);
            if (r == WAIT_FAILED) return WAIT_FAILED;
        }
        uint32_t nRemaining = INFINITE;
        if (!bForever) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(tDeadline - Clock::now())
                    .count();
            if (left <= 0) return WAIT_TIMEOUT;
            nRemaining = static_cast<uint32_t>(left);
        }
        if (pSleeper == nullptr) {
            // Every object has a descriptor: one poll covers them all.
            const int nPollMs =
                bForever ? -1 : static_cast<int>(std::min<uint32_t>(nRemaining, 1u << 30));
            for (pollfd& f : vecFds) f.revents = 0;
            if (poll(vecFds.data(), vecFds.size(), nPollMs) < 0 && errno != EINTR)
                return WAIT_FAILED;
            continue;
        }
        // Sleep on the first object without a descriptor for a short slice;
        // what the others did is seen by the test at the top of the loop.
        const uint32_t nSlice = std::min(nRemaining, kSliceMs);
        const uint32_t r = pSleeper->Take(nSlice);
        if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED_0) {
            for (size_t i = 0; i < vecObjects.size(); ++i) {
                if (vecObjects[i] == pSleeper) return r + static_cast<uint32_t>(i);
            }
        }
        if (r == WAIT_FAILED) return WAIT_FAILED;
    }
}

}  // namespace platform
