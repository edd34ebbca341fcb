// The header written as read gives the same bytes as the one held in memory, in chunks, and stops
// when a namespace comes back after it was closed; then the whole run holds it, after a restart.
#include "generate.h"
#include "parser.h"
#include "paths.h"
#include "same_text.h"
#include "writer.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Held, the writer keeps what lies in `text` where it is and copies the rest.
Streamed stream(const std::string& input, HeaderWriter::Order order = HeaderWriter::Order::AsRead,
                std::string_view text = {}) {
    StringSink sink;
    HeaderWriter s("t.ini", header_form("t"), sink, order, text);
    ParseCounts counts;
    Diagnostics errors;
    parse(input, s, counts, errors);
    const bool finished = s.finish();
    EXPECT_EQ(finished, s.in_order());
    return Streamed{sink.text, s.in_order(), sink.chunks};
}

// Held, with names and values kept in the settings file's text and all copied alike.
std::string held(const std::string& input) {
    const Streamed s = stream(input, HeaderWriter::Order::Held, input);
    EXPECT_TRUE(s.in_order);
    EXPECT_TRUE(same_text(stream(input, HeaderWriter::Order::Held).text, s.text)) << input;
    return s.text;
}

// A whole run of write_header, as the program makes it.
struct WholeRun {
    bool ok;
    StringSink sink;
    ParseCounts counts;
    Diagnostics errors;
};

WholeRun run(const std::string& input, Duplicates duplicates = Duplicates::Error) {
    WholeRun r;
    ParseOptions options;
    options.duplicates = duplicates;
    r.ok = write_header(input, "t.ini", header_form("t"), r.sink, options, r.counts, r.errors);
    return r;
}

const std::string in_order_inputs[] = {
    "", "a = 1\n", "top = 1\n[S]\nk = \"v\"\n",
    "[A]\nx = 1\n[A.B]\ny = 2\n[A]\nz = 3\n",     // back to a namespace still open
    "[A.B.C]\nx = 1\n[A.B]\ny = 2\n[A.D]\n[E]\n", // implicit parents, empty sections
    "[A]\n[B]\n[A]\n",                            // A again, but nothing added to it
    "[W]\nclass = 1\n[W.x-y]\n1st = 2.5\nq = ?"
    "?=\n",
    "; doc\r\n# two\r\n[S]\r\n  ; of k\r\nk = 1\r\n; of T\r\n[S.T]\r\n", // documentation
    // Values joined from several lines, of every kind, empty ones and the extremes.
    "[S]\nk = a\n  b\n\n  c\nj =\nq = \"\"\nt = TRUE\nf = false\nh = 0xFFFFFFFF\n"
    "n = -2147483648\nm = -9223372036854775808\nu = 18446744073709551615\nd = -1.5e300\n",
    std::string("\xFF\xFE[\0S\0]\0\n\0k\0 \0=\0 \0\xE9\0\n\0", 24), // UTF-16: all decoded
};

TEST(Stream, SameBytesAsInMemory) {
    for (const std::string& input : in_order_inputs) {
        const Streamed s = stream(input);
        EXPECT_TRUE(s.in_order) << input;
        EXPECT_EQ(s.text, held(input)) << input;
    }
}

TEST(Stream, StopsWhenAClosedNamespaceGetsMore) {
    for (const char* input :
         {"[A]\nx = 1\n[B]\n[A]\ny = 2\n", "[A]\n[B]\n[A.C]\n", "[A.B]\n[C]\n[A]\nk = 1\n",
          // Documentation, mapped names and joined values, held across the namespaces.
          "; of A\n[A]\nx-y = 1\n[B]\nz = 0x1F\n[A]\n; of k\nk = a\n  b\n[A.C]\nclass = 2.5\n"}) {
        EXPECT_FALSE(stream(input).in_order) << input;
        // The whole run starts again and holds the header.
        const WholeRun r = run(input);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.sink.restarts, 1);
        EXPECT_EQ(r.sink.text, held(input));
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
        const WholeRun r = run(c.input, c.duplicates);
        const bool ok = r.ok;
        const ParseCounts& counts = r.counts;
        const Diagnostics& errors = r.errors;
        const StringSink& sink = r.sink;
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

// A section of so many keys that its name table is beyond the cache: each key waits for the next
// before it is looked up, and whatever follows the last one must not lose it or its place.
TEST(Stream, ManyKeysInOneSection) {
    std::string many = "[A]\n";
    const int keys = 40000;
    for (int k = 0; k < keys; ++k) {
        many += "k" + std::to_string(k) + " = " + std::to_string(k) + "\n";
    }
    const std::size_t after = static_cast<std::size_t>(keys) + 2; // the first line after them
    struct Case {
        const char* what;
        std::string tail;
        Duplicates duplicates;
        std::size_t error_line;
        std::size_t note_line;
        std::size_t column;     // of the error or note
        const char* last_lines; // the header's lines that end the body of A and what follows
    };
    const Case cases[] = {
        {"the end", "", Duplicates::Error, 0, 0, 0,
         "    static const int k39999 = 39999;\n}  // namespace A\n"},
        {"a section", "[B]\nb = 1\n", Duplicates::Error, 0, 0, 0,
         "    static const int k39999 = 39999;\n}  // namespace A\nnamespace B {\n"
         "    static const int b = 1;\n}  // namespace B\n"},
        {"the first key again", "k0 = 2\nz = 3\n", Duplicates::Error, after, 0, 1, nullptr},
        {"a section named as the last key", "[A.k39999]\n", Duplicates::Error, after, 0, 4,
         nullptr},
        {"the first key again, dropped", "k0 = 2\nz = 3\n", Duplicates::First, 0, after, 1,
         "    static const int k39999 = 39999;\n    static const int z = 3;\n}  // namespace A\n"},
        {"the first key again, kept", "k0 = 2\nz = 3\n", Duplicates::Last, 0, 2, 0,
         "    static const int k39999 = 39999;\n    static const int k0 = 2;\n"
         "    static const int z = 3;\n}  // namespace A\n"},
        {"a key that continues", "last = x\n  y\n", Duplicates::Error, 0, 0, 0,
         "    static const int k39999 = 39999;\n    static const char* const last = \"x\\012y\";\n"
         "}  // namespace A\n"},
    };
    for (const Case& c : cases) {
        const WholeRun r = run(many + c.tail, c.duplicates);
        const Diagnostics& errors = r.errors;
        const StringSink& sink = r.sink;
        EXPECT_EQ(r.ok, c.error_line == 0) << c.what;
        if (c.error_line != 0) {
            ASSERT_EQ(errors.shown().size(), 1u) << c.what;
            EXPECT_EQ(errors.shown()[0].line, c.error_line) << c.what;
            EXPECT_EQ(errors.shown()[0].column, c.column) << c.what;
            continue;
        }
        EXPECT_EQ(errors.total(), 0u) << c.what;
        if (c.note_line != 0) {
            ASSERT_EQ(errors.notes().shown().size(), 1u) << c.what;
            EXPECT_EQ(errors.notes().shown()[0].line, c.note_line) << c.what;
            EXPECT_EQ(errors.notes().shown()[0].column, c.column) << c.what;
        }
        // Every key in the order of the file, then what follows.
        std::size_t at = 0;
        for (int k = 1; k < keys; k += 4999) {
            const std::string line = "    static const int k" + std::to_string(k) + " = ";
            const std::size_t found = sink.text.find(line, at);
            ASSERT_NE(found, std::string::npos) << c.what << ": k" << k;
            at = found;
        }
        EXPECT_NE(sink.text.find(c.last_lines, at), std::string::npos) << c.what;
    }
}

// Told by a look ahead that a section comes back, the reading as read stops at the end of its
// chunk and the run starts again, holding the header: right or wrong, what comes out is what the
// file gives.
TEST(Stream, StopsWhenToldASectionComesBack) {
    // Sets the flag as it takes its third chunk, as the look ahead would from its thread.
    struct TellingSink : StringSink {
        bool write(std::string_view chunk) override {
            if (++taken == 3) {
                coming_back->store(true);
            }
            return StringSink::write(chunk);
        }
        std::atomic<bool>* coming_back = nullptr;
        int taken = 0;
    };
    std::string large;
    for (int s = 0; s < 100; ++s) {
        large += "[S" + std::to_string(s) + "]\n";
        for (int k = 0; k < 500; ++k) {
            large += "key" + std::to_string(k) + " = value " + std::to_string(s * k) + "\n";
        }
    }
    struct Case {
        std::string input;
        Duplicates duplicates;
        bool told_at_once; // or only after some chunks
    };
    const Case cases[] = {
        {"[A]\nx = 1\n[B]\ny = 2\n", Duplicates::Error, true},         // in order after all
        {"[A]\nx = 1\n[B]\n[A]\ny = 2\n", Duplicates::Error, true},    // right
        {"[A]\nx = 1\n[B\n[A]\ny = 1e999\n", Duplicates::Error, true}, // errors
        {"[A]\nx = 1\nx = 2\n[B]\n[A]\nx = 3\n", Duplicates::First, true},
        {large, Duplicates::Error, false},
        {large + "[S0]\nlast = 1\n", Duplicates::Last, false},
    };
    for (const Case& c : cases) {
        ParseOptions options;
        options.duplicates = c.duplicates;
        StringSink plain;
        ParseCounts plain_counts;
        Diagnostics plain_errors;
        const bool plain_ok = write_header(c.input, "t.ini", header_form("t"), plain, options,
                                           plain_counts, plain_errors);
        TellingSink told;
        std::atomic<bool> coming_back(c.told_at_once);
        told.coming_back = &coming_back;
        ParseCounts counts;
        Diagnostics errors;
        EXPECT_EQ(write_header(c.input, "t.ini", header_form("t"), told, options, counts, errors,
                               &coming_back),
                  plain_ok);
        EXPECT_EQ(told.restarts, 1);
        EXPECT_TRUE(c.told_at_once || told.taken > 3); // the first reading's and the next
        EXPECT_TRUE(same_text(told.text, plain.text));
        EXPECT_EQ(counts.sections, plain_counts.sections);
        EXPECT_EQ(counts.constants, plain_counts.constants);
        const auto same = [](const DiagnosticList& got, const DiagnosticList& expected) {
            ASSERT_EQ(got.shown().size(), expected.shown().size());
            EXPECT_EQ(got.total(), expected.total());
            for (std::size_t i = 0; i < got.shown().size(); ++i) {
                EXPECT_EQ(got.shown()[i].line, expected.shown()[i].line);
                EXPECT_EQ(got.shown()[i].column, expected.shown()[i].column);
                EXPECT_EQ(got.shown()[i].message, expected.shown()[i].message);
            }
        };
        same(errors, plain_errors);
        same(errors.notes(), plain_errors.notes());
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
