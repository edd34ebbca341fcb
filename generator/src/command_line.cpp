/*
 * Turns the program's arguments into a Command. Options are matched as they come, everything else
 * is collected as operands, and the rules across options are checked once all arguments are read.
 * Any error stops at once, leaves kind at Usage and puts the message in error; only a complete,
 * consistent command becomes Run. --help and --version count only as the sole argument.
 * is_namespace_name checks --namespace one "::"-separated part at a time.
 */
#include "command_line.h"

#include "naming.h"
#include "quote.h"

#include <iterator>

namespace keltrop {

bool is_namespace_name(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find("::", start);
        // When end is npos, substr clamps the count, so the last part runs to the end of the
        // string; a leading "::" gives an empty first part, which is rejected.
        const std::string part = name.substr(start, end - start);
        // The first part is at global scope, where the file's own rules hold ("std", a leading _).
        if (start == 0 ? part.empty() || file_to_identifier(part) != part
                       : !is_plain_identifier(part)) {
            return false;
        }
        if (end == std::string::npos) {
            return true;
        }
        // For "cfg::app": "cfg" ends at 3, then the search starts at 5 and finds no more "::", so
        // "app" is the last part.
        start = end + 2;
    }
}

Command parse_command_line(const std::vector<std::string>& args) {
    Command command;
    std::string style;
    // Options that take a value, given either as the next argument or after "="; the emptiness of
    // each target string also tells whether that option was already given.
    const struct {
        std::string long_name;
        const char* short_name;
        std::string* value;
    } value_options[] = {
        {"--output", "-o", &command.output},
        {"--namespace", nullptr, &command.name_space},
        {"--depfile", nullptr, &command.depfile},
        {"--style", nullptr, &style},
    };
    std::vector<std::string> operands;
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and everything after "--" are operands.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if ((arg == "--help" || arg == "--version") && args.size() == 1) {
            command.kind = arg == "--help" ? Command::Help : Command::Version;
            return command;
        } else if (arg.rfind("--duplicates=", 0) == 0) {
            // 13 is the length of "--duplicates="; giving it again is accepted, and the last one
            // wins.
            const std::string mode = arg.substr(13);
            if (mode != "first" && mode != "last") {
                command.error = "--duplicates takes \"first\" or \"last\", not " + quote(mode);
                return command;
            }
            command.options.duplicates = mode == "first" ? Duplicates::First : Duplicates::Last;
        } else if (arg == "--check") {
            if (command.check) {
                command.error = "--check given twice";
                return command;
            }
            command.check = true;
        } else {
            auto option = std::begin(value_options);
            bool inline_value = false; // "--name=value"
            for (; option != std::end(value_options); ++option) {
                if (arg == option->long_name || (option->short_name && arg == option->short_name)) {
                    break;
                }
                // Matches "--output=x" but not "--outputx"; short names have no "=" form, so
                // "-o=x" is an unknown option.
                if (arg.compare(0, option->long_name.size() + 1, option->long_name + "=") == 0) {
                    inline_value = true;
                    break;
                }
            }
            if (option == std::end(value_options)) {
                command.error = "unknown option " + quote(arg);
                return command;
            }
            // Empty values are rejected below, so a non-empty target means the option came
            // earlier.
            if (!option->value->empty()) {
                command.error = option->long_name + " given twice";
                return command;
            }
            // "-o" as the last argument has nothing to take.
            if (!inline_value && i + 1 == args.size()) {
                command.error = option->long_name + " needs a value";
                return command;
            }
            *option->value = inline_value ? arg.substr(option->long_name.size() + 1) : args[++i];
            if (option->value->empty()) {
                command.error = option->long_name + " needs a value, not an empty one";
                return command;
            }
        }
    }
    // Only the first failing check is reported; with no --style given, the style is c++98.
    if (!style.empty() && style != "c++98" && style != "c++17") {
        command.error = "unknown style " + quote(style) + "; use c++98 or c++17";
    } else if (!command.name_space.empty() && !is_namespace_name(command.name_space)) {
        command.error = "bad namespace " + quote(command.name_space) +
                        ": give C++ identifiers joined by \"::\", no keyword, no \"__\"";
    } else if (command.check && !command.depfile.empty()) {
        command.error = "--check writes nothing, not even a --depfile";
    } else if (operands.empty()) {
        command.error = "no settings file given";
    } else if (operands.size() > 1) {
        command.error = "one settings file only, not " + std::to_string(operands.size());
    } else {
        command.kind = Command::Run;
        command.path = operands[0];
        command.style = style == "c++17" ? Style::Cpp17 : Style::Cpp98;
    }
    return command;
}

std::string usage_text() {
    return "usage: keltrop [OPTIONS] [--] SETTINGS\n"
           "Reads the INI-format settings file SETTINGS and writes a C++ header, by default\n"
           "beside it (app.ini -> app.h), replacing the old header only when its content changes.\n"
           "  -o, --output FILE   write the header to FILE (its folder must exist)\n"
           "  --namespace NAME    outer namespace NAME (such as cfg::app), not the file's stem\n"
           "  --style=c++98       static const constants (the default)\n"
           "  --style=c++17       inline constexpr constants\n"
           "  --duplicates=first  keep the first of a key given twice in a section\n"
           "  --duplicates=last   keep the last; either way a note lists each line dropped\n"
           "                      (without them, a key given twice is an error)\n"
           "  --check             write nothing: exit 0 if the header is current, 1 if it\n"
           "                      would change or is missing\n"
           "  --depfile FILE      also write a Make-style depfile (header: settings file)\n"
           "  --help              show this text\n"
           "  --version           show the version\n"
           "  --                  end of options, for a file name that starts with '-'\n"
           "Comment lines right above a key or a section become its /// documentation.\n"
           "Exit status: 0 header written, unchanged or current, 1 errors in the settings file\n"
           "or (--check) a header to update, 2 usage or file errors. The report goes to\n"
           "standard output.\n";
}

} // namespace keltrop
