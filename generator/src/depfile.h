// The Make-style depfile that --depfile writes, for Ninja and CMake's DEPFILE: one rule, the
// header's path as the target and the settings file as its prerequisite.
#pragma once

#include <string>
#include <string_view>

namespace keltrop {

// "TARGET: PREREQUISITE\n", each path escaped as compilers' -MD files are: a blank or '#' gets a
// backslash (and backslashes right before it are doubled), '$' is "$$". False if a path has a
// line break, which no depfile can hold.
bool make_depfile(std::string_view target, std::string_view prerequisite, std::string& text);

} // namespace keltrop
