// The small texts beside the header: documentation lines made from comments, and the depfile.
#include "depfile.h"
#include "doc_comment.h"

#include <gtest/gtest.h>

namespace keltrop {
namespace {

TEST(DocComment, Lines) {
    const struct {
        const char* line; // from the marker on
        const char* doc;
    } cases[] = {
        {"; Width in pixels", "/// Width in pixels\n"},
        {"#Width", "/// Width\n"},
        {";   indented  ", "///   indented\n"},
        {";", "///\n"},
        {"; \t ", "///\n"},
        {";; twice", "/// ; twice\n"},
        {"; a\tb", "/// a b\n"},
        // Nothing may splice the next line in: a last backslash, also as a trigraph.
        {"; C:\\data\\", "/// C:\\data\\x5C\n"},
        {"; C:\\data\\  ", "/// C:\\data\\x5C\n"},
        {"; ends in ?\?/", "/// ends in ?\?\\x2F\n"},
        {"; ?/ and a/ and ?\?/x", "/// ?/ and a/ and ?\?/x\n"},
        // cp932: the second byte of \x95\x5C is a backslash.
        {"; \x95\x5C", "/// \\x95\\x5C\n"},
        {"; \x95\x5C\x95\x5C tail", "/// \\x95\\\\x95\\ tail\n"},
        {"; caf\xC3\xA9", "/// caf\\xC3\\xA9\n"},
        {"; bell\x07 del\x7F", "/// bell\\x07 del\\x7F\n"},
        // Block comment marks mean nothing in a line comment.
        {"; */ and /* stay", "/// */ and /* stay\n"},
    };
    for (const auto& c : cases) {
        std::string out;
        append_doc_line(out, 0, comment_text(c.line));
        EXPECT_EQ(out, c.doc) << c.line;
    }
    std::string out;
    append_doc_line(out, 8, "x");
    EXPECT_EQ(out, "        /// x\n");
}

TEST(Depfile, Text) {
    const struct {
        const char* target;
        const char* prerequisite;
        const char* text;
    } cases[] = {
        {"out/app.h", "app.ini", "out/app.h: app.ini\n"},
        {"/abs/b/keltrop/app.h", "/abs/src/app.ini", "/abs/b/keltrop/app.h: /abs/src/app.ini\n"},
        {"my dir/app.h", "my dir/app.ini", "my\\ dir/app.h: my\\ dir/app.ini\n"},
        {"a#1/$x.h", "a\tb.ini", "a\\#1/$$x.h: a\\\tb.ini\n"},
        {"C:\\w\\app.h", "C:\\w\\app.ini", "C:\\w\\app.h: C:\\w\\app.ini\n"},
        // Backslashes right before a blank are doubled, so that they stay backslashes.
        {"a\\ b.h", "a\\\\ b.ini", "a\\\\\\ b.h: a\\\\\\\\\\ b.ini\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_TRUE(make_depfile(c.target, c.prerequisite, text)) << c.target;
        EXPECT_EQ(text, c.text) << c.target;
    }
    std::string text;
    EXPECT_FALSE(make_depfile("a\nb.h", "a.ini", text));
    EXPECT_FALSE(make_depfile("a.h", "a\rb.ini", text));
}

} // namespace
} // namespace keltrop
