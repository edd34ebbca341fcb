// Compares texts of any size. On a difference it says where, instead of EXPECT_EQ's diff, whose
// memory grows with the product of the two texts' line counts: megabytes of header would exhaust
// the machine rather than fail the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

inline ::testing::AssertionResult same_text(std::string_view actual, std::string_view expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    const std::size_t common = std::min(actual.size(), expected.size());
    std::size_t at = 0;
    while (at < common && actual[at] == expected[at]) {
        ++at;
    }
    const std::size_t line =
        static_cast<std::size_t>(std::count(actual.begin(), actual.begin() + at, '\n')) + 1;
    const std::size_t start = actual.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = start == std::string_view::npos || at == 0 ? 0 : start + 1;
    const auto line_of = [from](std::string_view text) {
        return std::string(
            text.substr(from, std::min<std::size_t>(text.find('\n', from) - from, 200)));
    };
    return ::testing::AssertionFailure()
           << "texts of " << actual.size() << " and " << expected.size()
           << " bytes differ from byte " << at << ", line " << line
           << ":\n  actual:   " << line_of(actual) << "\n  expected: " << line_of(expected);
}

} // namespace keltrop
