// The look ahead for a section that comes back: where it sees one, where it sees none, and where
// it gives up rather than guess.
#include "section_scout.h"

#include <gtest/gtest.h>

#include <string>

namespace keltrop {
namespace {

// The value find_section_coming_back gives when no namespace comes back, the same as a failed
// find.
constexpr std::size_t none = std::string_view::npos;

// The input is a std::string so that it can hold NUL bytes, as the UTF-16 case does.
struct Case {
    const char* what;
    std::string input;
    const char* at; // the line it finds, or null for none
};

// A namespace is closed once another one gets something after it; coming back counts only when the
// closed one then gets a key or a nested section, and the result is the byte offset of that line.
TEST(SectionScout, FindsTheLineWhereAClosedNamespaceGetsMore) {
    const Case cases[] = {
        {"empty", "", nullptr},
        {"keys of the file level", "a = 1\n[S]\nk = 1\n", nullptr},
        {"back to a namespace still open", "[A]\nx = 1\n[A.B]\ny = 2\n[A]\nz = 3\n", nullptr},
        {"implicit parents, empty sections", "[A.B.C]\nx = 1\n[A.B]\ny = 2\n[A.D]\n[E]\n", nullptr},
        {"named again, nothing added", "[A]\n[B]\n[A]\n; only a comment\n\n[B]\n", nullptr},
        {"a namespace closes only when another gets something", "[A.B]\n[A]\n[A.B]\nk = 1\n",
         nullptr},
        {"'[' within values and comments", "[A]\nx = [B]\n; [B]\n[A]\ny = 1\n", nullptr},
        {"a key after a section named again", "[A]\nx = 1\n[B]\ny = 2\n[A]\nz = 3\n", "z = 3"},
        {"the first key, after blank and comment lines",
         "[A]\nx = 1\n[B]\n[A] ; again\n\n# note\n  z = 3\nw = 4\n", "  z = 3"},
        {"a namespace nested in a closed one", "[A]\n[B]\nk = 1\n[A.C]\n", "[A.C]"},
        {"a parent closed by a sibling of its own", "[A.B]\n[C]\n[A]\nk = 1\n", "k = 1"},
        {"dots at either end are part of the name", "[.A]\nx = 1\n[A]\n[.A]\ny = 2\n", "y = 2"},
        {"CR line ends", "[A]\rx = 1\r[B]\ry = 2\r[A]\rz = 3\r", "z = 3"},
        {"CRLF line ends", "[A]\r\nx = 1\r\n[B]\r\n[A]\r\nz = 3\r\n", "z = 3"},
        {"after a UTF-8 byte order mark", "\xEF\xBB\xBF[A]\nx = 1\n[B]\n[A]\nz = 3\n", "z = 3"},
        // What it cannot tell at a glance.
        {"UTF-16", std::string("\xFF\xFE[\0A\0]\0\n\0[\0B\0]\0\n\0[\0A\0]\0\n\0k\0\n\0", 30),
         nullptr},
        {"an indented '['", "[A]\nx = 1\n[B]\n  [A]\nz = 3\n", nullptr},
        {"blanks within the brackets", "[A]\nx = 1\n[B]\n[ A ]\nz = 3\n", nullptr},
        {"a section line with errors", "[A]\nx = 1\n[B\n[A]\nz = 3\n", nullptr},
        {"text after the brackets", "[A]\nx = 1\n[B] x\n[A]\nz = 3\n", nullptr},
        {"an empty part", "[A]\nx = 1\n[B..C]\n[A]\nz = 3\n", nullptr},
    };
    for (const Case& c : cases) {
        const std::size_t expected = c.at == nullptr ? none : c.input.find(c.at);
        // Without this check a misspelt expected line would give npos and wrongly pass as "none".
        ASSERT_TRUE(c.at == nullptr || expected != none) << c.what;
        EXPECT_EQ(find_section_coming_back(c.input), expected) << c.what;
    }
}

// Every third section is named "S<n>.T", making S<n> an implicit parent that the next section
// closes as well.
TEST(SectionScout, ManySections) {
    // Enough names for its table to grow several times, each closed by the next.
    std::string input;
    for (int s = 0; s < 20000; ++s) {
        input += "[S" + std::to_string(s) + (s % 3 == 0 ? ".T]\n" : "]\n") + "k = 1\n";
    }
    EXPECT_EQ(find_section_coming_back(input), none);
    // The offset where the appended text starts.
    const std::size_t at = input.size();
    // S1 was closed by S2, so its key is found: "[S1]\n" is 5 bytes long, so the key starts at at
    // + 5.
    EXPECT_EQ(find_section_coming_back(input + "[S1]\nk = 2\n"), at + 5);
    // S0 was closed long ago, so a section nested in it is found at its own header line, at offset
    // at.
    EXPECT_EQ(find_section_coming_back(input + "[S0.U]\n"), at);
    // S19999 is still open, so naming it again and adding a key is no coming back.
    EXPECT_EQ(find_section_coming_back(input + "[S19999]\nk = 2\n"), none);
}

} // namespace
} // namespace keltrop
