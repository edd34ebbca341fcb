// A key drawn at random for each run, for hashes that no file may be crafted to make collide.
#pragma once

#include <cstdint>

namespace keltrop {

std::uint64_t random_key();

} // namespace keltrop
