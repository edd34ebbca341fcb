// From the bytes of a settings file to the text of its header, or to the errors that stop it.
// No file is touched: the header is built in memory (for tests and the fuzzer).
#pragma once

#include "diagnostics.h"
#include "parser.h"
#include "spelling.h"

#include <string>
#include <string_view>

namespace keltrop {

struct Generated {
    Diagnostics errors; // empty when the header was made; also the notes
    ParseCounts counts;
    std::string header; // of no use when there are errors
};

// `source_name`: the settings file's base name, for the header's first comment and its names
// (unless `name_space` is given).
Generated generate(std::string_view input, std::string_view source_name,
                   const ParseOptions& options = ParseOptions(), Style style = Style::Cpp98,
                   std::string_view name_space = {});

} // namespace keltrop
