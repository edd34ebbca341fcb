// String literals in pure ASCII. Values are spelt eight bytes at a time, so each kind of byte is
// tried at every place in and across those blocks, and in the shorter rest after them.
#include "escape.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace keltrop {
namespace {

std::string escaped(const std::string& bytes) {
    std::string out;
    append_escaped(out, bytes);
    return out;
}

// How one byte, not after a '?', is spelt.
std::string spelling_of(unsigned char b) {
    if (b == '"' || b == '\\') {
        return std::string("\\") + static_cast<char>(b);
    }
    if (b >= 0x20 && b < 0x7F) {
        return std::string(1, static_cast<char>(b));
    }
    char octal[8];
    std::snprintf(octal, sizeof octal, "\\%03o", b);
    return octal;
}

TEST(Escape, EveryByteAtEveryPlace) {
    for (const std::size_t size : {1, 7, 8, 9, 16, 17, 24}) {
        for (std::size_t at = 0; at < size; ++at) {
            for (int b = 0; b < 256; ++b) {
                std::string bytes(size, 'a');
                bytes[at] = static_cast<char>(b);
                const std::string expected = std::string(at, 'a') +
                                             spelling_of(static_cast<unsigned char>(b)) +
                                             std::string(size - at - 1, 'a');
                ASSERT_EQ(escaped(bytes), expected)
                    << "byte " << b << " at " << at << " of " << size;
            }
        }
    }
}

TEST(Escape, QuestionMarks) {
    struct Case {
        const char* bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"?", "?"},
        {"??", "?\\?"},
        {"???", "?\\?\\?"},
        {"?a?", "?a?"},
        {"abcdefg??", "abcdefg?\\?"},   // a pair across two blocks
        {"abcdefgh??", "abcdefgh?\\?"}, // a pair at the start of a block
        {"abcdefghijklmno??", "abcdefghijklmno?\\?"},
        {"??\"??\\??", "?\\?\\\"?\\?\\\\?\\?"}, // not after a '?' once escaped
        {"abc?efgh?jklmnop", "abc?efgh?jklmnop"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escaped(c.bytes), c.expected) << c.bytes;
    }
}

TEST(Escape, AppendsAfterWhatIsThere) {
    std::string out = "x\"";
    append_escaped(out, "C:\\keltrop\\data\\f00000.dat\xE9");
    EXPECT_EQ(out, "x\"C:\\\\keltrop\\\\data\\\\f00000.dat\\351");
}

} // namespace
} // namespace keltrop
