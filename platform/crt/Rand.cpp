#include "platform/crt/Rand.h"

#include <atomic>
#include <cstdint>

namespace {

// A linear congruential generator modulo 2^32; the answer is bits 16..30 of the new state.
constexpr std::uint32_t kMultiplier = 214013u;
constexpr std::uint32_t kIncrement = 2531011u;

// Constant-initialised, so no constructor runs at load time. Atomic so that two threads
// calling at once get distinct steps of the one sequence rather than a torn state.
std::atomic<std::uint32_t>& State()
{
    static std::atomic<std::uint32_t> state{1u};
    return state;
}

}  // namespace

int CrtRand()
{
    std::atomic<std::uint32_t>& state = State();
    std::uint32_t old = state.load(std::memory_order_relaxed);
    std::uint32_t next = 0;
    do {
        next = old * kMultiplier + kIncrement;
    } while (!state.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7fffu);
}

void CrtSrand(unsigned seed)
{
    State().store(static_cast<std::uint32_t>(seed), std::memory_order_relaxed);
}
