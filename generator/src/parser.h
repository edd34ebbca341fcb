// Reads a settings file and hands its namespaces and constants to a header builder:
// - blank lines and lines whose first non-blank character is ';' or '#' are ignored;
// - "[Name]" starts a section, "[A.B]" a section B nested in A; a section given again adds to it;
//   a ';' or '#' comment may follow the ']';
// - "key = value" or "key: value" (whichever of '=' and ':' comes first) defines a constant of the
//   current section (of the file level before the first section); blanks around the key and the
//   value are trimmed; lines indented deeper than the key line right after it continue the value;
// - a line with a name and neither '=' nor ':' is a key without a value, the bool true.
// A file with a UTF-16 byte order mark is read as UTF-16 and its strings become UTF-8.
// Names become identifiers (naming.h), values get their types (typing.h), and each constant goes
// to the header builder as it is read. Every error is recorded with its line; parsing goes on to
// find the others (the header is then of no use).
#pragma once

#include "diagnostics.h"
#include "header_builder.h"

#include <cstddef>
#include <string_view>

namespace keltrop {

// Deepest nesting of a dotted section name.
constexpr std::size_t max_section_depth = 64;

struct ParseCounts {
    std::size_t sections = 0; // distinct sections named by a [section] line
    std::size_t constants = 0;
    bool has_64_bit = false; // needs C++11 or later (long long)
    bool utf16 = false;      // the file was UTF-16: names in messages are UTF-8
};

// What to do with a key given twice in one section: an error, or keep the first or the last one
// given and note each line dropped.
enum class Duplicates { Error, First, Last };

struct ParseOptions {
    Duplicates duplicates = Duplicates::Error;
};

// False if it stopped before the end because the builder stopped (builder.stopped()) while no
// error had been found: the counts and diagnostics are then of the part read.
bool parse(std::string_view text, HeaderBuilder& builder, ParseCounts& counts,
           Diagnostics& diagnostics, const ParseOptions& options = ParseOptions());

} // namespace keltrop
