// The speed of the header's digest (generator/src/digest.cpp) in memory, against a plain read of
// the same bytes (memchr for a byte that is not there): prints "DIGEST_SECONDS READ_SECONDS BYTES",
// each the best of several passes over a 64 MiB buffer that stays in memory.
#include "digest.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main() {
    const std::size_t size = std::size_t(64) << 20;
    std::string bytes(size, '\0');
    std::uint32_t x = 1;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(((x >> 24) % 255) + 1); // never 0: memchr reads it all
    }
    using Clock = std::chrono::steady_clock;
    double best_digest = 1e9;
    double best_read = 1e9;
    std::size_t sink = 0;
    for (int pass = 0; pass < 7; ++pass) {
        auto t0 = Clock::now();
        keltrop::Digest digest;
        digest.add(bytes);
        sink += static_cast<unsigned char>(digest.hex()[0]);
        auto t1 = Clock::now();
        sink += std::memchr(bytes.data(), 0, bytes.size()) == nullptr;
        auto t2 = Clock::now();
        best_digest = std::min(best_digest, std::chrono::duration<double>(t1 - t0).count());
        best_read = std::min(best_read, std::chrono::duration<double>(t2 - t1).count());
    }
    std::printf("%.6f %.6f %zu %zu\n", best_digest, best_read, size, sink % 2);
    return 0;
}
