#include "naming.h"

#include "reserved_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keltrop {
namespace {

// Namespaces at global scope that a program must not add to.
const std::string_view avoided_global_names[] = {"posix", "std"};

struct IdentChars {
    bool of[256];
    constexpr IdentChars() : of() {
        for (int b = 0; b < 256; ++b) {
            of[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    b == '_';
        }
    }
};
constexpr IdentChars ident_chars;

bool is_ident_char(unsigned char b) {
    return ident_chars.of[b];
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

void append_mapped(std::string& out, char c) {
    if (c == '_' && !out.empty() && out.back() == '_') {
        return;
    }
    out += c;
}

std::string finish(std::string id, bool global) {
    if (is_digit(id[0]) || (global && id[0] == '_')) {
        id.insert(0, global ? "x" : "_");
    } else if (id[0] == '_' && id.size() > 1 && is_upper(id[1])) {
        id.insert(0, "x");
    }
    if (is_reserved_name(id) ||
        (global && std::find(std::begin(avoided_global_names), std::end(avoided_global_names),
                             id) != std::end(avoided_global_names))) {
        id += '_';
    }
    return id;
}

} // namespace

namespace {

// Eight bytes at a time: for each byte of a word, its high bit says whether it is of a kind.
// Exact for ASCII bytes (no sum carries into the next byte); words with other bytes are
// refused before.
constexpr std::uint64_t ones = 0x0101010101010101u;
constexpr std::uint64_t highs = 0x8080808080808080u;

constexpr std::uint64_t bytes_equal(std::uint64_t x, unsigned char c) {
    const std::uint64_t y = x ^ (ones * c);
    return ~((y & ~highs) + ~highs) & highs;
}

constexpr std::uint64_t bytes_between(std::uint64_t x, unsigned char low, unsigned char high) {
    return (x + ones * (0x80u - low)) & ~(x + ones * (0x7Fu - high)) & highs;
}

// Whether 8 bytes are all identifier characters with no "__" among them.
bool plain_word(std::uint64_t x) {
    const std::uint64_t underscores = bytes_equal(x, '_');
    return (x & highs) == 0 &&
           (bytes_between(x, '0', '9') | bytes_between(x, 'A', 'Z') | bytes_between(x, 'a', 'z') |
            underscores) == highs &&
           (underscores & (underscores << 8)) == 0;
}

#ifdef __SSE2__
// Whether the first n (at most 16) of the 16 bytes at p are identifier characters with no "__".
bool plain_16(const char* p, std::size_t n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Signed compares: bytes from 0x80 are negative, outside every range.
    const auto between = [v](char low, char high) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(low - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(high + 1))));
    };
    const __m128i underscores = _mm_cmpeq_epi8(v, _mm_set1_epi8('_'));
    const __m128i allowed = _mm_or_si128(_mm_or_si128(between('0', '9'), between('A', 'Z')),
                                         _mm_or_si128(between('a', 'z'), underscores));
    const unsigned in_name = (1u << n) - 1;
    const unsigned u = static_cast<unsigned>(_mm_movemask_epi8(underscores)) & in_name;
    return (static_cast<unsigned>(_mm_movemask_epi8(allowed)) & in_name) == in_name &&
           (u & (u >> 1)) == 0;
}
#endif

// The same as plain_16 for names of any length, eight bytes at a time. Kept out of line: the
// short names' path is then a leaf that saves no registers.
[[gnu::noinline]] bool plain_words(const char* p, std::size_t n) {
    std::uint64_t x;
    if (n < 8) {
        x = ones * 'a'; // a short name is padded with letters
        std::memcpy(&x, p, n);
        return plain_word(x);
    }
    // Words 7 bytes apart overlap by one, so that every two bytes side by side are in one of
    // them; the last word ends with the name.
    for (std::size_t at = 0; at + 8 < n; at += 7) {
        std::memcpy(&x, p + at, 8);
        if (!plain_word(x)) {
            return false;
        }
    }
    std::memcpy(&x, p + n - 8, 8);
    return plain_word(x);
}

} // namespace

bool is_plain_identifier(std::string_view name, const char* readable_end) {
    const std::size_t n = name.size();
    if (n == 0 || is_digit(name[0]) || (name[0] == '_' && n > 1 && is_upper(name[1]))) {
        return false;
    }
    const char* const p = name.data();
#ifdef __SSE2__
    if (n <= 16 && readable_end != nullptr && readable_end - p >= 16) {
        return plain_16(p, n) && !is_reserved_name(name);
    }
#else
    (void)readable_end;
#endif
    return plain_words(p, n) && !is_reserved_name(name);
}

bool name_to_identifier(std::string_view name, std::string& identifier) {
    std::string id;
    id.reserve(name.size() + 2);
    for (char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            return false;
        }
        append_mapped(id, is_ident_char(b) ? c : '_');
    }
    identifier = finish(id.empty() ? std::string("_") : std::move(id), false);
    return true;
}

std::string file_to_identifier(std::string_view stem) {
    static const char hex[] = "0123456789ABCDEF";
    std::string id;
    for (char c : stem) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            id += 'x';
            id += hex[b >> 4];
            id += hex[b & 15];
        } else {
            append_mapped(id, is_ident_char(b) ? c : '_');
        }
    }
    return finish(id.empty() ? std::string("x") : std::move(id), true);
}

std::string include_guard(std::string_view stem) {
    std::string guard = "KELTROP_";
    for (char c : file_to_identifier(stem)) {
        append_mapped(guard, (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    append_mapped(guard, '_');
    guard += 'H';
    return guard;
}

} // namespace keltrop
