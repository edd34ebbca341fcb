// Turns section and key names into C++ identifiers.
//
// ASCII letters, digits and '_' are kept; every other ASCII character becomes '_'; a run of '_'
// becomes one '_' (so that no "__" appears); a name that starts with a digit gets a '_' in front
// and one that starts with '_' and a capital letter an 'x'; a C++ keyword or a macro name that
// compilers or the standard library headers define (reserved_names.h) gets a '_' at its end. A
// name with non-ASCII bytes is an error. The namespace made from the file's name follows the same
// rules, except that each non-ASCII byte becomes 'x' and two hex digits, and that it is at global
// scope, where a leading '_' is reserved too: there both a digit and '_' at the start get an 'x'.
#pragma once

#include "reserved_names.h"

#include <cstddef>
#include <string>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keltrop {

// Identifier for a section or key name. False if the name has non-ASCII bytes.
bool name_to_identifier(std::string_view name, std::string& identifier);

// Whether `name` is already the identifier name_to_identifier() would make of it.
// `readable_end`: the bytes after the name up to there may be read too (a short name is then
// checked at once, with its next bytes), or nullptr.
// Inline: it is on the path of every key.
bool is_plain_identifier(std::string_view name, const char* readable_end = nullptr);

// The plain check of a name of any length, eight bytes at a time (the part of
// is_plain_identifier() that is kept out of line).
bool plain_words(const char* p, std::size_t n);

// Identifier of the namespace that holds the whole header, from the file's base name.
std::string file_to_identifier(std::string_view stem);

// Include guard for the header: "KELTROP_" and the file's identifier in capitals, then "_H".
std::string include_guard(std::string_view stem);

#ifdef __SSE2__
// Whether the first n (at most 16) of the 16 bytes at p are identifier characters with no "__".
inline bool plain_16(const char* p, std::size_t n) {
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

inline bool is_plain_identifier(std::string_view name, const char* readable_end) {
    const std::size_t n = name.size();
    if (n == 0 || (name[0] >= '0' && name[0] <= '9') ||
        (name[0] == '_' && n > 1 && (name[1] >= 'A' && name[1] <= 'Z'))) {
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

} // namespace keltrop
