// Waiting on a condition with a bound, for tests that watch another thread
// or process: never a fixed sleep.
#pragma once

#include <chrono>
#include <thread>

namespace rwtest {

// Polls pred() every 5 ms until it holds or limit has passed; returns whether
// it held (checked once more at the bound).
template <typename Pred>
bool WaitUntil(Pred pred, std::chrono::milliseconds limit) {
    const auto tpEnd = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= tpEnd) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// How many times slower than a normal build this test program runs: the
// sanitizer builds are several times slower, and a bound on how fast
// something is answered (never a bound on correctness) is multiplied by it.
constexpr int SlowBuildFactor() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 5;
#else
    return 1;
#endif
}

}  // namespace rwtest
