// The last line of every header keltrop writes, after the include guard's "#endif":
//
//   // keltrop 1.6.2.0 digest 5e0c...(32 hex digits): 3 sections, 12 constants
//
// Its digest is taken over keltrop's version, everything of the run that shapes the header (the
// settings file's name and bytes, the namespace, the style, the duplicates mode), the header's
// bytes before this line and the counts. A run that finds at the end of the old header the very
// line it would compute over that header's own body knows, without reading the settings file,
// that the header is what it would write: a different input, option or version, or a header
// edited by hand, gives another digest. The counts let such a run report what a full one does.
#pragma once

#include "digest.h"
#include "parser.h"
#include "spelling.h"
#include "writer.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

// What a run's header is made from.
struct RunKey {
    std::string_view settings;   // the settings file's bytes, as read
    std::string_view source;     // its name, as the header's first comment shows it
    std::string_view name_bytes; // its stem's bytes, for the namespace and guard
    std::string_view name_space; // --namespace, or empty
    Style style = Style::Cpp98;
    Duplicates duplicates = Duplicates::Error;
};

// The digest of everything but the header's body.
Digest start_digest(const RunKey& key);

// The line for a header whose body was added to `digest` (started by start_digest()).
std::string digest_line(Digest digest, std::size_t sections, std::size_t constants);

struct DigestLine {
    std::size_t at = 0; // where it starts: the size of the body before it
    std::size_t sections = 0;
    std::size_t constants = 0;
};

// Whether `header` ends in a well-formed digest line, of this keltrop version or any other: the
// last line, whole, ended by '\n' alone, exactly in the form written.
bool find_digest_line(std::string_view header, DigestLine& line);

// Passes the header's chunks on to `inner`, taking their digest on the way.
class DigestSink : public ChunkSink {
public:
    DigestSink(ChunkSink& inner, const Digest& start) : inner_(inner), start_(start), now_(start) {}

    bool write(std::string_view chunk) override {
        now_.add(chunk);
        return inner_.write(chunk);
    }
    void restart() override {
        now_ = start_;
        inner_.restart();
    }
    // The line to end the header with.
    std::string line(std::size_t sections, std::size_t constants) const {
        return digest_line(now_, sections, constants);
    }

private:
    ChunkSink& inner_;
    const Digest start_;
    Digest now_;
};

// Whether the regular file at `path` ends in the digest line that a run whose digest starts as
// `start` would give for the body before it: then the header is current, and `line` has its
// counts. False for anything else (no such file, no line, another digest, a file that cannot be
// read or mapped, or that changed while it was read); never blocks.
bool header_is_current(const std::string& path, const Digest& start, DigestLine& line);

} // namespace keltrop
