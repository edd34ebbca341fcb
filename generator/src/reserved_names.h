// Identifiers a constant or namespace of the header must not take: the C++20 keywords and
// alternative tokens, and every object-like macro that a program may have defined before it
// includes the header, namely those that g++, clang++ and MinGW predefine without a leading '_'
// (linux, unix, i386, WIN32) and those of the standard C and C++ library headers, with what POSIX
// adds to them, as glibc, libstdc++ and MinGW-w64 define them (SEEK_SET, INT_MAX, EDOM, SIGINT,
// M_PI, stdin, errno, si_pid, popen...). Names with "__" or a leading '_' and a capital, which the
// implementation reserves, are never made and so are not listed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace keltrop {

// For each first byte, a bit for each length (up to 63) that some reserved name of that first
// byte has, and the same for each last byte: most names are ruled out by these without a search.
struct ReservedShapes {
    std::uint64_t by_first[128];
    std::uint64_t by_last[128];
};
extern const ReservedShapes reserved_shapes;
bool is_listed_reserved_name(std::string_view identifier);

inline bool is_reserved_name(std::string_view identifier) {
    if (identifier.empty()) {
        return false;
    }
    const unsigned char first = static_cast<unsigned char>(identifier.front());
    const unsigned char last = static_cast<unsigned char>(identifier.back());
    const std::uint64_t length = std::uint64_t{1} << std::min<std::size_t>(identifier.size(), 63);
    return (first | last) < 128 &&
           (reserved_shapes.by_first[first] & reserved_shapes.by_last[last] & length) != 0 &&
           is_listed_reserved_name(identifier);
}

} // namespace keltrop
