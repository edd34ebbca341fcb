#include "app.h"

#include "command_line.h"
#include "header_file.h"
#include "parser.h"
#include "paths.h"
#include "platform.h"
#include "report.h"
#include "writer.h"

#ifndef KELTROP_VERSION
#error "KELTROP_VERSION must be defined by the build"
#endif

namespace keltrop {
namespace {

Outcome failure(const std::string& message) {
    return Outcome{exit_failure, failure_report(message)};
}

const char not_a_file[] = "it is a device, a pipe or a socket, not a file";

std::string shown_path(const std::string& path) {
    return "\"" +
           shorten(platform::shown(platform::absolute_path(path)), max_shown_path,
                   platform::shown_char_length()) +
           "\"";
}

Outcome generate_file(const std::string& path, const ParseOptions& options) {
    const PathStyle style = platform::path_style();
    if (path.empty()) {
        return failure("the path of the settings file is empty");
    }
    const PathParts parts = split_path(path, style);
    if (is_header_name(parts.base)) {
        return failure("refusing to read " + shown_path(path) +
                       ": its header would be the file itself");
    }
    const platform::ReadResult input = platform::read_file(path);
    switch (input.status) {
    case platform::ReadResult::Ok:
        break;
    case platform::ReadResult::IsFolder:
        return failure(shown_path(path) + " is a folder, not a settings file");
    case platform::ReadResult::NotAFile:
        return failure("cannot read " + shown_path(path) + ": " + not_a_file);
    case platform::ReadResult::TooLarge:
        return failure("cannot read " + shown_path(path) + ": the file is larger than " +
                       platform::max_input_size_text + ", the most keltrop reads");
    case platform::ReadResult::Failed:
        return failure("cannot read " + shown_path(path) + ": " + input.reason);
    }
    const std::string header = header_name(parts.base);
    const std::string header_path = std::string(parts.folder) + header;
    if (platform::same_file(path, header_path)) { // "app.h " on Windows, a link...
        return failure("refusing to write " + shown_path(header_path) +
                       ": it is the settings file itself");
    }
    std::string reason;
    switch (platform::kind_of(header_path, reason)) {
    case platform::FileKind::Folder:
        return failure("cannot write " + shown_path(header_path) + ": it is a folder");
    case platform::FileKind::Other:
        return failure("cannot write " + shown_path(header_path) + ": " + not_a_file);
    default:
        break; // missing or regular; what else goes wrong shows when it is written
    }
    remove_abandoned_files(std::string(parts.folder));
    ParseCounts counts;
    Diagnostics errors;
    const std::string source = platform::shown(parts.base);
    HeaderFile out(header_path);
    const bool written =
        write_header(input.content.data(), source, platform::name_bytes(stem_of(parts.base)), out,
                     options, counts, errors);
    if (input.content.damaged()) { // cut shorter while it was read: what was read is not the file
        return failure("cannot read " + shown_path(path) + ": the file changed while it was read");
    }
    const std::string shown_header = platform::shown(header);
    const CharLength length = platform::shown_char_length();
    if (counts.utf16) { // names quoted in messages are UTF-8, as paths are
        errors.convert_messages([](const std::string& m) { return platform::shown(m); });
    }
    if (!errors.empty()) {
        return Outcome{exit_input_errors, error_report(source, shown_header, errors, length)};
    }
    const HeaderFile::Result result = written ? out.commit() : HeaderFile::Result::Failed;
    if (result == HeaderFile::Result::Failed) {
        return failure("cannot write " + shown_path(header_path) + ": " + out.reason());
    }
    return Outcome{exit_ok, success_report(source, shown_header, counts.sections, counts.constants,
                                           result == HeaderFile::Result::Unchanged, length) +
                                notes_report(source, errors, length)};
}

} // namespace

Outcome run(const std::vector<std::string>& args) {
    const Command command = parse_command_line(args);
    switch (command.kind) {
    case Command::Help:
        return Outcome{exit_ok, usage_text()};
    case Command::Version:
        return Outcome{exit_ok, "keltrop " KELTROP_VERSION "\n"};
    case Command::Usage:
        return Outcome{exit_failure, failure_report(command.error) +
                                         "usage: keltrop [--duplicates=first|last] [--] SETTINGS "
                                         "(keltrop --help for more)\n"};
    case Command::Run:
        break;
    }
    return generate_file(command.path, command.options);
}

} // namespace keltrop
