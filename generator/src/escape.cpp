#include "escape.h"

#include <cstdint>
#include <cstring>

namespace keltrop {

namespace {

// How each byte is spelt: 0 as it is, 1 after a backslash, 2 in octal; '?' is 3 (as it is, or
// after a backslash when it follows a '?').
struct Classes {
    unsigned char of[256];
    constexpr Classes() : of() {
        for (int b = 0; b < 256; ++b) {
            of[b] = (b >= 0x20 && b < 0x7F) ? 0 : 2;
        }
        of[static_cast<unsigned char>('"')] = 1;
        of[static_cast<unsigned char>('\\')] = 1;
        of[static_cast<unsigned char>('?')] = 3;
    }
};
constexpr Classes classes;

constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t high = 0x80 * ones;

// The eight bytes at `p`, the first in the lowest bits.
std::uint64_t load8(const char* p) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    return x;
}

// 0x80 in each byte of `x` that is not spelt as it is ('?' included), nothing elsewhere. Each
// test adds to the low seven bits of each byte only, so no sum carries into the next byte.
std::uint64_t needs_care(std::uint64_t x) {
    const std::uint64_t low = x & ~high;
    const std::uint64_t control = ~(low + 0x60 * ones); // below 0x20
    const std::uint64_t del = low + ones;               // 0x7F
    const std::uint64_t quote = ~((low ^ ('"' * ones)) + 0x7F * ones);
    const std::uint64_t backslash = ~((low ^ ('\\' * ones)) + 0x7F * ones);
    const std::uint64_t question = ~((low ^ ('?' * ones)) + 0x7F * ones);
    return (x | control | del | quote | backslash | question) & high;
}

// Which byte the lowest 0x80 of `m` (not 0) is in: its bit alone, shifted to the byte's lowest
// bit, times this constant has the byte's index in its top byte.
int first_byte(std::uint64_t m) {
    return static_cast<int>((((m & (~m + 1)) >> 7) * 0x0001020304050607u) >> 56);
}

// Spells the byte at `p`, one that is not spelt as it is (a '?' may be).
char* spell_byte(char* out, const char* p, const char* begin) {
    const char c = *p;
    const unsigned char b = static_cast<unsigned char>(c);
    const unsigned char cls = classes.of[b];
    if (cls == 0 || (cls == 3 && (p == begin || p[-1] != '?'))) {
        *out++ = c;
    } else if (cls != 2) {
        *out++ = '\\';
        *out++ = c;
    } else {
        *out++ = '\\';
        *out++ = static_cast<char>('0' + (b >> 6));
        *out++ = static_cast<char>('0' + ((b >> 3) & 7));
        *out++ = static_cast<char>('0' + (b & 7));
    }
    return out;
}

} // namespace

char* escape_to(char* out, std::string_view bytes) {
    const char* const begin = bytes.data();
    const char* const end = begin + bytes.size();
    const char* p = begin;
    // Eight bytes at a time: checked, copied whole, and if one needs care kept up to it.
    while (end - p >= 8) {
        const std::uint64_t m = needs_care(load8(p));
        std::memcpy(out, p, 8);
        if (m == 0) {
            out += 8;
            p += 8;
            continue;
        }
        const int n = first_byte(m);
        out = spell_byte(out + n, p + n, begin);
        p += n + 1;
    }
    for (; p != end; ++p) {
        out = spell_byte(out, p, begin);
    }
    return out;
}

void append_escaped(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    out.resize(start + max_escaped_size(bytes.size()));
    char* const end = escape_to(&out[start], bytes);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace keltrop
