#include "random_key.h"

#include <chrono>
#include <exception>
#include <random>

namespace keltrop {

std::uint64_t random_key() {
#ifdef KELTROP_PROFILE_TRAINING
    return 0x243F6A8885A308D3u; // a build that only counts what a training run does
#else
    // The time and an address (randomised where the system places programs at random) should
    // the system have no source of random numbers.
    std::uint64_t key = static_cast<std::uint64_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count());
    key ^= reinterpret_cast<std::uintptr_t>(&key) * 0x9E3779B97F4A7C15u;
    try {
        std::random_device random;
        key ^= (std::uint64_t(random()) << 32) ^ random();
    } catch (const std::exception&) {
    }
    return key;
#endif
}

} // namespace keltrop
