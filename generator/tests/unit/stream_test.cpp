// The header written as read gives the same bytes as the one held in memory, in chunks, and stops
// when a namespace comes back after it was closed; then the whole run holds it, after a restart.
#include "generate.h"
#include "parser.h"
#include "paths.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keltrop {
namespace {

struct StringSink : ChunkSink {
    bool write(std::string_view chunk) override {
        text.append(chunk.data(), chunk.size());
        ++chunks;
        return true;
    }
    void restart() override {
        text.clear();
        ++restarts;
    }
    std::string text;
    int chunks = 0;
    int restarts = 0;
};

struct Streamed {
    std::string text;
    bool in_order;
    int chunks;
};

Streamed stream(const std::string& input, HeaderWriter::Order order = HeaderWriter::Order::AsRead) {
    StringSink sink;
    HeaderWriter s("t.ini", header_form("t"), sink, order);
    ParseCounts counts;
    Diagnostics errors;
    parse(input, s, counts, errors);
    const bool finished = s.finish();
    EXPECT_EQ(finished, s.in_order());
    return Streamed{sink.text, s.in_order(), sink.chunks};
}

std::string held(const std::string& input) {
    const Streamed s = stream(input, HeaderWriter::Order::Held);
    EXPECT_TRUE(s.in_order);
    return s.text;
}

const char* const in_order_inputs[] = {
    "",
    "a = 1\n",
    "top = 1\n[S]\nk = \"v\"\n",
    "[A]\nx = 1\n[A.B]\ny = 2\n[A]\nz = 3\n",     // back to a namespace still open
    "[A.B.C]\nx = 1\n[A.B]\ny = 2\n[A.D]\n[E]\n", // implicit parents, empty sections
    "[A]\n[B]\n[A]\n",                            // A again, but nothing added to it
    "[W]\nclass = 1\n[W.x-y]\n1st = 2.5\nq = ?"
    "?=\n",
    "; doc\r\n# two\r\n[S]\r\n  ; of k\r\nk = 1\r\n; of T\r\n[S.T]\r\n", // documentation
};

TEST(Stream, SameBytesAsInMemory) {
    for (const char* input : in_order_inputs) {
        const Streamed s = stream(input);
        EXPECT_TRUE(s.in_order) << input;
        EXPECT_EQ(s.text, held(input)) << input;
    }
}

TEST(Stream, StopsWhenAClosedNamespaceGetsMore) {
    for (const char* input :
         {"[A]\nx = 1\n[B]\n[A]\ny = 2\n", "[A]\n[B]\n[A.C]\n", "[A.B]\n[C]\n[A]\nk = 1\n"}) {
        EXPECT_FALSE(stream(input).in_order) << input;
        // The whole run starts again and holds the header.
        StringSink sink;
        ParseCounts counts;
        Diagnostics errors;
        EXPECT_TRUE(
            write_header(input, "t.ini", header_form("t"), sink, ParseOptions(), counts, errors));
        EXPECT_EQ(sink.restarts, 1);
        EXPECT_EQ(sink.text, held(input));
    }
}

TEST(Stream, LargeHeaderInChunks) {
    std::string input;
    for (int s = 0; s < 200; ++s) {
        input += "[S" + std::to_string(s) + "]\n";
        for (int k = 0; k < 500; ++k) {
            input += "key" + std::to_string(k) + " = value " + std::to_string(s * k) + "\n";
        }
    }
    const Streamed s = stream(input);
    ASSERT_TRUE(s.in_order);
    EXPECT_GT(s.chunks, 3);
    EXPECT_EQ(s.text, held(input));
}

} // namespace
} // namespace keltrop
