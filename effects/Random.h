// CRandom: a small, fast pseudo-random generator for the effects that scatter pixels or
// blocks. Each effect owns its own, so the engine never reseeds or draws from the C library's
// process-wide generator that its callers may be using.
#pragma once

#include <chrono>
#include <cstdint>

class CRandom {
public:
    explicit CRandom(uint64_t nSeed = TimeSeed()) : m_nState(nSeed ^ 0x9E3779B97F4A7C15ull) {}

    static uint64_t TimeSeed() {
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    }

    uint32_t Next() {
        // xorshift64*
        m_nState ^= m_nState >> 12;
        m_nState ^= m_nState << 25;
        m_nState ^= m_nState >> 27;
        return static_cast<uint32_t>((m_nState * 0x2545F4914F6CDD1Dull) >> 32);
    }

    // 0 to 32767, the range the noise arithmetic was made for.
    uint32_t Next15() { return Next() >> 17; }

    // 0 to n - 1 (n > 0).
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>((uint64_t{Next()} * n) >> 32); }

private:
    uint64_t m_nState;
};
