#include "naming.h"

#include <gtest/gtest.h>

namespace keltrop {
namespace {

std::string id(const std::string& name) {
    std::string out;
    return name_to_identifier(name, out) ? out : "<error>";
}

TEST(Naming, KeepsIdentifiers) {
    EXPECT_EQ(id("Width"), "Width");
    EXPECT_EQ(id("_private"), "_private");
    EXPECT_EQ(id("a1_b2"), "a1_b2");
    EXPECT_TRUE(is_plain_identifier("Width"));
}

TEST(Naming, MapsOtherAsciiToUnderscore) {
    EXPECT_EQ(id("my-key"), "my_key");
    EXPECT_EQ(id("a b.c:d"), "a_b_c_d");
    EXPECT_EQ(id("-"), "_");
    EXPECT_EQ(id("a\tb"), "a_b");
    EXPECT_FALSE(is_plain_identifier("my-key"));
}

TEST(Naming, NeverMakesReservedShapes) {
    EXPECT_EQ(id("a__b"), "a_b");
    EXPECT_EQ(id("a - b"), "a_b");
    EXPECT_EQ(id("__x"), "_x");
    EXPECT_EQ(id("_Upper"), "x_Upper");
    EXPECT_EQ(id("--Upper"), "x_Upper");
    EXPECT_EQ(id("9lives"), "_9lives");
    EXPECT_FALSE(is_plain_identifier("a__b"));
    EXPECT_FALSE(is_plain_identifier("_Upper"));
    EXPECT_FALSE(is_plain_identifier("9lives"));
}

// A name is plain exactly when mapping it gives it back. The plain check reads names eight
// bytes at a time in overlapping words, or sixteen at once; each odd byte, and each "__", goes at
// every position of names of every length up to three words, where a word's first or last byte
// could slip through.
TEST(Naming, PlainExactlyWhenTheMappingKeepsTheName) {
    const std::string odd_bytes[] = {"__",
                                     "-",
                                     "/",
                                     ":",
                                     "@",
                                     "[",
                                     "`",
                                     "{",
                                     "\x7F",
                                     "\x80",
                                     "\xFF",
                                     " ",
                                     std::string(1, '\0'),
                                     "\xC3\xA9"};
    const std::string edges = "09AZaz_"; // the ends of the identifier ranges: all allowed
    for (std::size_t length = 1; length <= 24; ++length) {
        std::string base(length, 'q');
        for (std::size_t at = 0; at < length; ++at) {
            base[at] = edges[at % edges.size()];
        }
        base[0] = 'q'; // not a digit nor "_X" up front
        for (std::size_t at = 1; at + 1 < length; ++at) {
            if (base[at] == '_' && base[at + 1] == '_') {
                base[at + 1] = 'q';
            }
        }
        // Where the bytes after the name may be read, a short name is checked with them at
        // once: they must not count, whether they would pass or fail.
        const auto plain = [](const std::string& name, char after) {
            const std::string padded = name + std::string(16, after);
            return is_plain_identifier(std::string_view(padded).substr(0, name.size()),
                                       padded.data() + padded.size());
        };
        ASSERT_TRUE(is_plain_identifier(base)) << base;
        ASSERT_TRUE(plain(base, '_')) << base;
        ASSERT_TRUE(plain(base, '-')) << base;
        for (const std::string& odd : odd_bytes) {
            for (std::size_t at = 0; at + odd.size() <= length; ++at) {
                std::string name = base;
                name.replace(at, odd.size(), odd);
                std::string mapped;
                const bool keeps = name_to_identifier(name, mapped) && mapped == name;
                EXPECT_EQ(is_plain_identifier(name), keeps)
                    << "length " << length << ", \"" << odd << "\" at " << at;
                EXPECT_EQ(plain(name, '_'), keeps)
                    << "length " << length << ", \"" << odd << "\" at " << at << ", then _";
                EXPECT_EQ(plain(name, '-'), keeps)
                    << "length " << length << ", \"" << odd << "\" at " << at << ", then -";
            }
        }
    }
}

TEST(Naming, AvoidsKeywordsAlternativeTokensAndMacros) {
    for (const char* k :
         {"class",   "int",   "co_await", "char8_t", "requires", "consteval", "constinit",
          "concept", "and",   "or_eq",    "xor",     "compl",    "not_eq",    "NULL",
          "EOF",     "errno", "stdin",    "linux",   "unix",     "i386",      "WIN32"}) {
        EXPECT_EQ(id(k), std::string(k) + "_") << k;
        EXPECT_FALSE(is_plain_identifier(k)) << k;
    }
    // Object-like macros of the standard C and C++ headers, with POSIX's and the C libraries'.
    for (const char* k : {"SEEK_SET",
                          "FILENAME_MAX",
                          "TMP_MAX",
                          "INT_MAX",
                          "CHAR_BIT",
                          "SIZE_MAX",
                          "INT32_MAX",
                          "EDOM",
                          "ERANGE",
                          "SIGINT",
                          "LC_ALL",
                          "CLOCKS_PER_SEC",
                          "FLT_MAX",
                          "WEOF",
                          "MB_CUR_MAX",
                          "M_PI",
                          "PATH_MAX",
                          "WNOHANG",
                          "si_pid",
                          "environ",
                          "ATOMIC_INT_LOCK_FREE",
                          "ADJ_TAI",
                          "PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP"}) {
        EXPECT_EQ(id(k), std::string(k) + "_") << k;
        EXPECT_FALSE(is_plain_identifier(k)) << k;
    }
    for (const char* k : {"SEEK", "SEEK_SETS", "INT_MA", "M_P", "A", "ZZZ", "Width"}) {
        EXPECT_EQ(id(k), k);
    }
    EXPECT_EQ(id("Class"), "Class");
    EXPECT_EQ(id("final"), "final"); // an identifier with a special meaning is still usable
}

TEST(Naming, RefusesNonAscii) {
    EXPECT_EQ(id("caf\xC3\xA9"), "<error>");
    EXPECT_EQ(id("\x95\x5C"), "<error>");
}

TEST(Naming, FileIdentifier) {
    EXPECT_EQ(file_to_identifier("app"), "app");
    EXPECT_EQ(file_to_identifier("a.b"), "a_b");
    EXPECT_EQ(file_to_identifier("my settings"), "my_settings");
    EXPECT_EQ(file_to_identifier("1app"), "x1app");
    EXPECT_EQ(file_to_identifier("_app"), "x_app"); // global scope: no leading '_'
    EXPECT_EQ(file_to_identifier("class"), "class_");
    EXPECT_EQ(file_to_identifier("std"), "std_");
    EXPECT_EQ(file_to_identifier("\x95\x5C"), "x95_"); // 0x5C is an ASCII byte: '_'
    EXPECT_EQ(file_to_identifier("set\xE8\xA8\xAD"), "setxE8xA8xAD");
}

TEST(Naming, IncludeGuard) {
    EXPECT_EQ(include_guard("app"), "KELTROP_APP_H");
    EXPECT_EQ(include_guard("a.b-c"), "KELTROP_A_B_C_H");
    EXPECT_EQ(include_guard("class"), "KELTROP_CLASS_H");
    EXPECT_EQ(include_guard("\x95\x5C"), "KELTROP_X95_H");
}

} // namespace
} // namespace keltrop
