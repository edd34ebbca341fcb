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
#include <optional>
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

// The line for a header: `start` from start_digest(), `body` the digest of the header's bytes
// before the line. The two are taken apart, so that either may be taken first.
std::string digest_line(Digest start, const Digest& body, std::size_t sections,
                        std::size_t constants);

struct DigestLine {
    std::size_t at = 0; // where it starts: the size of the body before it
    std::size_t sections = 0;
    std::size_t constants = 0;
};

// Whether `header` ends in a well-formed digest line, of this keltrop version or any other: the
// last line, whole, ended by '\n' alone, exactly in the form written.
bool find_digest_line(std::string_view header, DigestLine& line);

// Passes the header's chunks on to `inner`, taking their digest on the way. Unless the run's
// digest is given (`start`), the settings file's bytes go into it a slice with each chunk, on the
// thread that takes the chunks, rather than all before the reading begins.
class DigestSink : public ChunkSink {
public:
    DigestSink(ChunkSink& inner, const RunKey& key, const std::optional<Digest>& start);

    bool write(std::string_view chunk) override;
    void restart() override;
    // The line to end the header with.
    std::string line(std::size_t sections, std::size_t constants);

private:
    void take_settings(std::size_t most);

    ChunkSink& inner_;
    Digest start_;
    std::string_view settings_left_; // not yet in start_
    Digest body_;
};

// Whether the regular file at `path` ends in the digest line that a run of `key` would give for
// the body before it: then the header is current, and `line` has its counts. False for anything
// else (no such file, no line, another digest, a file that cannot be read or mapped, or that
// changed while it was read); never blocks. `start` gets the run's digest when it was taken
// (only for a header that ends in a digest line at all).
bool header_is_current(const std::string& path, const RunKey& key, DigestLine& line,
                       std::optional<Digest>& start);

} // namespace keltrop
