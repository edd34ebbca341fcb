/*
 * Runs the header writer over bytes in memory. StringSink appends each chunk to the result's
 * header, and its restart clears that text so that a rewrite starts from nothing; the counts and
 * diagnostics land beside it.
 */
#include "generate.h"

#include "paths.h"
#include "writer.h"

namespace keltrop {
namespace {

struct StringSink : ChunkSink {
    explicit StringSink(std::string& text) : text(text) {}
    bool write(std::string_view chunk) override {
        text.append(chunk.data(), chunk.size());
        return true;
    }
    void restart() override { text.clear(); }
    std::string& text;
};

} // namespace

Generated generate(std::string_view input, std::string_view source_name,
                   const ParseOptions& options, Style style, std::string_view name_space) {
    Generated result;
    // The sink holds a reference to result.header, so the text is in place when result is
    // returned.
    StringSink sink(result.header);
    write_header(input, source_name, header_form(stem_of(source_name), name_space, style), sink,
                 options, result.counts, result.errors);
    return result;
}

} // namespace keltrop
