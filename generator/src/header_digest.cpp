/*
 * Builds and reads back the digest line that ends a header. start_without_settings and
 * start_digest hash the run's inputs as fields framed by their lengths. digest_line folds the
 * body's digest and the counts into a copy of that start and formats the line. DigestSink hashes
 * the body while it passes chunks on, and feeds the settings bytes in slices. find_digest_line
 * parses the last line, and header_is_current recomputes that line over the old body and compares
 * the two.
 */
#include "header_digest.h"

#include "platform.h"

#include <cstdint>
#include <limits>

#ifndef KELTROP_VERSION
#error "KELTROP_VERSION must be defined by the build"
#endif

namespace keltrop {
namespace {

constexpr std::string_view line_start = "// keltrop ";
constexpr std::string_view digest_word = " digest ";
constexpr std::size_t hex_digits = 32;
// Longer than any line written (a version of up to 32 characters, counts of up to 20 digits).
constexpr std::size_t max_line = 200;

// e.g. count(1, "section") gives "1 section", count(3, "section") gives "3 sections".
std::string count(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string format_line(std::string_view version, std::string_view hex, std::size_t sections,
                        std::size_t constants) {
    return std::string(line_start) + std::string(version) + std::string(digest_word) +
           std::string(hex) + ": " + count(sections, "section") + ", " +
           count(constants, "constant") + "\n";
}

bool version_char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
           c == '-' || c == '+' || c == '_';
}

// A decimal number at `at`, moved past; false if there is none or it does not fit.
bool number(std::string_view text, std::size_t& at, std::size_t& n) {
    std::uint64_t value = 0;
    const std::size_t start = at;
    // At most 19 digits, which always fit in 64 bits; a longer number stops early and then fails
    // the comparison with format_line.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && at - start < 19; ++at) {
        value = value * 10 + static_cast<unsigned>(text[at] - '0');
    }
    // Only a 32-bit size_t can be exceeded here.
    if (at == start || value > std::numeric_limits<std::size_t>::max()) {
        return false;
    }
    n = static_cast<std::size_t>(value);
    return true;
}

} // namespace

// All of start_digest() but the settings file's bytes (their count included).
Digest start_without_settings(const RunKey& key) {
    Digest digest;
    // The version goes in, so a run of any other version computes another digest.
    digest.add_field("keltrop " KELTROP_VERSION);
    digest.add_field(key.source);
    digest.add_field(key.name_bytes);
    digest.add_field(key.name_space);
    digest.add_number(static_cast<std::uint64_t>(key.style));
    digest.add_number(static_cast<std::uint64_t>(key.duplicates));
    // The length goes in before the bytes, so a DigestSink that adds the bytes later, in slices,
    // reaches the very state that start_digest does.
    digest.add_number(key.settings.size());
    return digest;
}

Digest start_digest(const RunKey& key) {
    Digest digest = start_without_settings(key);
    digest.add(key.settings);
    return digest;
}

std::string digest_line(Digest start, const Digest& body, std::size_t sections,
                        std::size_t constants) {
    // The body goes in as its hex text, framed as a field, then the two counts.
    start.add_field(body.hex());
    start.add_number(sections);
    start.add_number(constants);
    return format_line(KELTROP_VERSION, start.hex(), sections, constants);
}

// A given start already holds the settings, so none are left to add.
DigestSink::DigestSink(ChunkSink& inner, const RunKey& key, const std::optional<Digest>& start)
    : inner_(inner), start_(start ? *start : start_without_settings(key)),
      settings_left_(start ? std::string_view() : key.settings) {}

void DigestSink::take_settings(std::size_t most) {
    const std::string_view slice = settings_left_.substr(0, most);
    start_.add(slice);
    settings_left_.remove_prefix(slice.size());
}

bool DigestSink::write(std::string_view chunk) {
    body_.add(chunk);
    // At most 256 KiB of settings per chunk, so their hashing is spread over the chunks.
    take_settings(std::size_t(256) << 10);
    return inner_.write(chunk);
}

// Only the body's digest starts again: the settings already in start_ do not depend on the body.
void DigestSink::restart() {
    body_ = Digest();
    inner_.restart();
}

std::string DigestSink::line(std::size_t sections, std::size_t constants) {
    // Whatever is left of the settings, however few chunks came.
    take_settings(settings_left_.size());
    return digest_line(start_, body_, sections, constants);
}

bool find_digest_line(std::string_view header, DigestLine& line) {
    if (header.empty() || header.back() != '\n') {
        return false;
    }
    // The last line, looked for only as far back as a digest line can reach.
    const std::size_t end = header.size() - 1; // its '\n'
    // e.g. for a header of 10,000 bytes, end is 9,999 and the search starts at 9,799.
    const std::size_t from = end > max_line ? end - max_line : 0;
    const std::size_t newline = header.substr(from, end - from).rfind('\n');
    // No line break within max_line bytes, and the header is longer than that: the last line is
    // longer than any written.
    if (newline == std::string_view::npos && from != 0) {
        return false;
    }
    // Without a line break the whole header is the last line.
    const std::size_t at = newline == std::string_view::npos ? 0 : from + newline + 1;
    const std::string_view text = header.substr(at);
    if (text.compare(0, line_start.size(), line_start) != 0) {
        return false;
    }
    std::size_t i = line_start.size();
    while (i < text.size() && version_char(text[i])) {
        ++i;
    }
    const std::string_view version = text.substr(line_start.size(), i - line_start.size());
    if (version.empty() || text.compare(i, digest_word.size(), digest_word) != 0) {
        return false;
    }
    i += digest_word.size();
    const std::string_view hex = text.substr(i, hex_digits);
    // Lowercase only, as hex() writes them.
    if (hex.size() != hex_digits || hex.find_first_not_of("0123456789abcdef") != hex.npos) {
        return false;
    }
    i += hex_digits;
    // The counts, and then the whole line must read back as written.
    DigestLine found;
    found.at = at;
    if (text.compare(i, 2, ": ") != 0) {
        return false;
    }
    i += 2;
    if (!number(text, i, found.sections)) {
        return false;
    }
    const std::size_t comma = text.find(", ", i);
    if (comma == std::string_view::npos) {
        return false;
    }
    i = comma + 2;
    // The text must equal what format_line gives for what was read: "03 sections" or "1 sections"
    // reads back differently and is refused.
    if (!number(text, i, found.constants) ||
        text != format_line(version, hex, found.sections, found.constants)) {
        return false;
    }
    line = found;
    return true;
}

bool header_is_current(const std::string& path, const RunKey& key, DigestLine& line,
                       std::optional<Digest>& start) {
    platform::File file;
    platform::FileKind kind;
    std::string ignored;
    bool too_large = false;
    platform::Mapping old;
    if (!file.open_read(path, kind, ignored) ||
        !file.map(old, std::numeric_limits<std::size_t>::max(), too_large, ignored)) {
        return false;
    }
    const std::string_view header = old.data();
    DigestLine found;
    // Without a digest line, start is left as it was.
    if (!find_digest_line(header, found)) {
        return false;
    }
    // Kept for the caller, so the settings need not be hashed again.
    start = start_digest(key);
    Digest body;
    body.add(header.substr(0, found.at));
    // damaged() is checked after the comparison: a file that changed while it was read is not
    // taken as current.
    if (digest_line(*start, body, found.sections, found.constants) != header.substr(found.at) ||
        old.damaged()) {
        return false;
    }
    line = found;
    return true;
}

} // namespace keltrop
