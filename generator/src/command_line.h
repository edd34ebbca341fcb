// The command line: "keltrop [OPTIONS] [--] SETTINGS", "keltrop --help", "keltrop --version".
#pragma once

#include "parser.h"
#include "spelling.h"

#include <string>
#include <vector>

namespace keltrop {

struct Command {
    enum Kind { Run, Help, Version, Usage } kind = Usage;
    std::string path;       // Run: the settings file, as given (it may be empty)
    ParseOptions options;   // --duplicates=first|last
    std::string output;     // -o/--output: the header's path; empty: beside the settings file
    std::string name_space; // --namespace: a C++ nested name; empty: from the file's stem
    std::string depfile;    // --depfile: where the Make-style depfile goes; empty: none
    Style style = Style::Cpp98;
    bool check = false; // --check: compare only, write nothing
    std::string error;  // Usage: what is wrong
};

// `args`: the arguments after the program's name.
Command parse_command_line(const std::vector<std::string>& args);

// Whether `name` can be the header's outer namespace as it is: "cfg" or "cfg::app", each part an
// identifier that the naming rules leave unchanged (no keyword, no "__", nothing reserved).
bool is_namespace_name(const std::string& name);

// The text of --help.
std::string usage_text();

} // namespace keltrop
