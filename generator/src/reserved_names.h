// Identifiers a constant or namespace of the header must not take: the C++20 keywords and
// alternative tokens, and every object-like macro that a program may have defined before it
// includes the header, namely those that g++, clang++ and MinGW predefine without a leading '_'
// (linux, unix, i386, WIN32) and those of the standard C and C++ library headers, with what POSIX
// adds to them, as glibc, libstdc++ and MinGW-w64 define them (SEEK_SET, INT_MAX, EDOM, SIGINT,
// M_PI, stdin, errno, si_pid, popen...). Names with "__" or a leading '_' and a capital, which the
// implementation reserves, are never made and so are not listed.
#pragma once

#include <string_view>

namespace keltrop {

bool is_reserved_name(std::string_view identifier);

} // namespace keltrop
