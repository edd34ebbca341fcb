#include "naming.h"

#include "reserved_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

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

} // namespace

bool plain_words(const char* p, std::size_t n) {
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
