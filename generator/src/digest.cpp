#include "digest.h"

#include <cstring>

namespace keltrop {
namespace {

// Odd constants with their bits well spread (the golden ratio's, and those of splitmix64).
constexpr std::uint64_t k0 = 0x9E3779B97F4A7C15u;
constexpr std::uint64_t k1 = 0xBF58476D1CE4E5B9u;
constexpr std::uint64_t k2 = 0x94D049BB133111EBu;
constexpr std::uint64_t k3 = 0xD6E8FEB86659FD93u;

inline std::uint64_t rotl(std::uint64_t x, int r) {
    return (x << r) | (x >> (64 - r));
}

// Little-endian on every system (a single load where the system is little-endian).
inline std::uint64_t load(const unsigned char* p) {
    std::uint64_t w = 0;
    for (int i = 7; i >= 0; --i) {
        w = (w << 8) | p[i];
    }
    return w;
}

inline std::uint64_t step(std::uint64_t lane, std::uint64_t word) {
    return rotl(lane + word * k1, 31) * k0;
}

// A bijection whose every output bit depends on every input bit.
inline std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= k1;
    x ^= x >> 27;
    x *= k2;
    return x ^ (x >> 31);
}

void blocks(std::uint64_t (&lanes)[4], const unsigned char* p, std::size_t count) {
    std::uint64_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    for (; count != 0; --count, p += 32) {
        a = step(a, load(p));
        b = step(b, load(p + 8));
        c = step(c, load(p + 16));
        d = step(d, load(p + 24));
    }
    lanes[0] = a;
    lanes[1] = b;
    lanes[2] = c;
    lanes[3] = d;
}

} // namespace

Digest::Digest() : lanes_{k0, k1, k2, k3} {}

void Digest::add(std::string_view bytes) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    length_ += n;
    if (tail_size_ != 0) {
        const std::size_t take = n < 32 - tail_size_ ? n : 32 - tail_size_;
        std::memcpy(tail_ + tail_size_, p, take);
        tail_size_ += take;
        p += take;
        n -= take;
        if (tail_size_ < 32) {
            return;
        }
        blocks(lanes_, tail_, 1);
        tail_size_ = 0;
    }
    blocks(lanes_, p, n / 32);
    std::memcpy(tail_, p + n / 32 * 32, n % 32);
    tail_size_ = n % 32;
}

void Digest::add_number(std::uint64_t n) {
    unsigned char bytes[8];
    for (unsigned char& b : bytes) {
        b = static_cast<unsigned char>(n);
        n >>= 8;
    }
    add(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

std::string Digest::hex() const {
    std::uint64_t lanes[4] = {lanes_[0], lanes_[1], lanes_[2], lanes_[3]};
    if (tail_size_ != 0) { // padded with zeros; the length tells them from real ones
        unsigned char last[32] = {};
        std::memcpy(last, tail_, tail_size_);
        blocks(lanes, last, 1);
    }
    // Two chains through all four lanes, in opposite orders.
    std::uint64_t low = mix(lanes[0] + length_ * k2);
    low = mix(low ^ lanes[1]);
    low = mix(low + lanes[2]);
    low = mix(low ^ lanes[3]);
    std::uint64_t high = mix(lanes[3] ^ rotl(length_, 32) ^ k3);
    high = mix(high + lanes[2]);
    high = mix(high ^ lanes[1]);
    high = mix(high + lanes[0]);
    static const char digits[] = "0123456789abcdef";
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[15 - i] = digits[(high >> (4 * i)) & 15];
        out[31 - i] = digits[(low >> (4 * i)) & 15];
    }
    return out;
}

} // namespace keltrop
