// The header written as read gives the same bytes as the one held in memory, in chunks, and stops
// when a namespace comes back after it was closed; then the whole run holds it, after a restart.
#include "generate.h"
#include "parser.h"
#include "paths.h"
#include "same_text.h"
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

// The first reading stops where a section comes back; the second reading, from the start,
// alone says what the file holds: every error (once), every note and the counts of the whole file.
TEST(Stream, ReadingAgainReportsTheWholeFile) {
    struct Case {
        const char* input;
        Duplicates duplicates;
        std::vector<std::size_t> error_lines;
        std::vector<std::size_t> note_lines;
        std::size_t sections;
        std::size_t constants;
    };
    const Case cases[] = {
        {"[A]\nx = 1\n[B]\n[A]\ny = 2\n[C]\nz = 3\nw =\n", Duplicates::Error, {}, {}, 3, 4},
        // An error after the section that comes back, one before, and one on each side.
        {"[A]\nx = 1\n[B]\n[A]\ny = 2\n[C\n", Duplicates::Error, {6}, {}, 0, 0},
        {"[A]\nx = 99999999999999999999\n[B]\n[A]\ny = 2\n", Duplicates::Error, {2}, {}, 0, 0},
        {"[A]\nx = 99999999999999999999\n[B]\n[A]\ny = 2\n[C\n",
         Duplicates::Error,
         {2, 6},
         {},
         0,
         0},
        // A duplicate dropped after the section came back.
        {"[A]\nx = 1\n[B]\n[A]\nx = 2\ny = 3\n", Duplicates::First, {}, {5}, 2, 2},
    };
    for (const Case& c : cases) {
        StringSink sink;
        ParseCounts counts;
        Diagnostics errors;
        ParseOptions options;
        options.duplicates = c.duplicates;
        const bool ok =
            write_header(c.input, "t.ini", header_form("t"), sink, options, counts, errors);
        EXPECT_EQ(ok, c.error_lines.empty()) << c.input;
        std::vector<std::size_t> error_lines, note_lines;
        for (const Diagnostic& d : errors.shown()) {
            error_lines.push_back(d.line);
        }
        for (const Diagnostic& d : errors.notes().shown()) {
            note_lines.push_back(d.line);
        }
        EXPECT_EQ(error_lines, c.error_lines) << c.input;
        EXPECT_EQ(errors.total(), c.error_lines.size()) << c.input;
        EXPECT_EQ(note_lines, c.note_lines) << c.input;
        if (ok) {
            EXPECT_EQ(counts.sections, c.sections) << c.input;
            EXPECT_EQ(counts.constants, c.constants) << c.input;
            EXPECT_EQ(sink.text, held(c.input)) << c.input;
        }
    }
}

// A sink may go on reading a chunk until its next call (as the one that writes on a thread of its
// own does): this one reads each chunk only then, so a chunk changed or freed too early shows.
struct LateSink : ChunkSink {
    bool write(std::string_view chunk) override {
        take();
        pending = chunk;
        return true;
    }
    void restart() override {
        pending = {};
        text.clear();
    }
    void settle() override { take(); }
    void take() {
        text.append(pending.data(), pending.size());
        pending = {};
    }
    std::string_view pending;
    std::string text;
};

TEST(Stream, ChunksStayUntilTheSinksNextCall) {
    // As read, and held: each section's keys in two halves, the second halves after all the first.
    std::string in_order, apart;
    for (int half = 0; half < 2; ++half) {
        for (int s = 0; s < 150; ++s) {
            std::string keys;
            for (int k = half * 100; k < half * 100 + 100; ++k) {
                keys += "key" + std::to_string(k) + " = \"value " + std::to_string(s * k) + "\"\n";
            }
            in_order += "[S" + std::to_string(s * 2 + half) + "]\n" + keys;
            apart += "[S" + std::to_string(s) + "]\n" + keys;
        }
    }
    for (const std::string* input : {&in_order, &apart}) {
        StringSink direct;
        LateSink late;
        for (ChunkSink* sink : {static_cast<ChunkSink*>(&direct), static_cast<ChunkSink*>(&late)}) {
            ParseCounts counts;
            Diagnostics errors;
            ASSERT_TRUE(write_header(*input, "t.ini", header_form("t"), *sink, ParseOptions(),
                                     counts, errors));
        }
        EXPECT_GT(direct.chunks, 4);
        EXPECT_EQ(direct.restarts, input == &apart ? 1 : 0);
        EXPECT_TRUE(same_text(late.text, direct.text));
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
    EXPECT_TRUE(same_text(s.text, held(input)));
}

} // namespace
} // namespace keltrop
