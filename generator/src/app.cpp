#include "app.h"

#include "background_sink.h"
#include "command_line.h"
#include "depfile.h"
#include "header_check.h"
#include "header_digest.h"
#include "header_file.h"
#include "parser.h"
#include "paths.h"
#include "platform.h"
#include "report.h"
#include "section_scout.h"
#include "writer.h"

#include <atomic>
#include <exception>
#include <optional>

#ifndef KELTROP_VERSION
#error "KELTROP_VERSION must be defined by the build"
#endif

namespace keltrop {
namespace {

Outcome failure(const std::string& message) {
    return Outcome{exit_failure, failure_report(message)};
}

const char not_a_file[] = "it is a device, a pipe or a socket, not a file";

// Smaller files are read before a thread of their own would start.
constexpr std::size_t scouted_size = std::size_t(1) << 20;

struct Scouting {
    std::string_view text;
    std::atomic<bool> coming_back;

    static void run(void* self) {
        Scouting& s = *static_cast<Scouting*>(self);
        try {
            if (find_section_coming_back(s.text) != std::string_view::npos) {
                s.coming_back.store(true, std::memory_order_relaxed);
            }
        } catch (const std::exception&) { // out of memory: no hint
        }
    }
};

std::string shown_path(const std::string& path) {
    return "\"" +
           shorten(platform::shown(platform::absolute_path(path)), max_shown_path,
                   platform::shown_char_length()) +
           "\"";
}

// --depfile: "HEADER: SETTINGS", both as given, replaced only when it changes.
bool write_depfile(const std::string& depfile, const std::string& header_path,
                   const std::string& path, std::string& reason) {
    std::string text;
    if (!make_depfile(header_path, path, text)) {
        reason = "a path with a line break cannot be written in a depfile";
        return false;
    }
    HeaderFile out(depfile);
    const bool ok = out.write(text) && out.commit() != HeaderFile::Result::Failed;
    reason = out.reason();
    return ok;
}

Outcome generate_file(const Command& command) {
    const std::string& path = command.path;
    const PathStyle style = platform::path_style();
    if (path.empty()) {
        return failure("the path of the settings file is empty");
    }
    const PathParts parts = split_path(path, style);
    if (command.output.empty() && is_header_name(parts.base)) {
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
    // Beside the settings file, or where -o says, spelt as given (also in the depfile).
    const std::string header_path = command.output.empty()
                                        ? std::string(parts.folder) + header_name(parts.base)
                                        : command.output;
    const PathParts header_parts = split_path(header_path, style);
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
    const std::string source = platform::shown(parts.base);
    const std::string shown_header = platform::shown(header_parts.base);
    const CharLength length = platform::shown_char_length();
    const std::string name_bytes = platform::name_bytes(stem_of(parts.base));
    RunKey key;
    key.settings = input.content.data();
    key.source = source;
    key.name_bytes = name_bytes;
    key.name_space = command.name_space;
    key.style = command.style;
    key.duplicates = command.options.duplicates;
    std::optional<Digest> start; // taken here only where the old header has a digest line
    if (!command.check) {
        remove_abandoned_files(std::string(header_parts.folder));
    }
    // A header that ends in the digest line this run would give is current: no need to read the
    // settings file. Not where dropped duplicates are noted, as the notes would be missing.
    DigestLine current;
    if (command.options.duplicates == Duplicates::Error &&
        header_is_current(header_path, key, current, start)) {
        if (input.content.damaged()) {
            return failure("cannot read " + shown_path(path) +
                           ": the file changed while it was read");
        }
        if (command.check) {
            return Outcome{exit_ok, check_report(source, shown_header, true, false, length)};
        }
        if (!command.depfile.empty() &&
            !write_depfile(command.depfile, header_path, path, reason)) {
            return failure("cannot write " + shown_path(command.depfile) + ": " + reason);
        }
        return Outcome{exit_ok, success_report(source, shown_header, current.sections,
                                               current.constants, true, length)};
    }
    // --check compares with the header on disk and writes nothing.
    std::optional<HeaderCheck> check;
    std::optional<HeaderFile> file;
    if (command.check) {
        check.emplace(header_path);
    } else {
        file.emplace(header_path, true);
    }
    DigestSink sink(check ? static_cast<ChunkSink&>(*check) : *file, key, start);
    BackgroundSink background(sink); // hashing, comparing and writing beside the reading
    // A look ahead for a section that comes back, on a thread of its own: the reading as read
    // then stops long before it gets there.
    Scouting scouting{input.content.data(), {}};
    std::optional<platform::Worker> scout;
    if (scouting.text.size() >= scouted_size) {
        scout.emplace();
        scout->run(&Scouting::run, &scouting);
    }
    ParseCounts counts;
    Diagnostics errors;
    const HeaderForm form = header_form(name_bytes, command.name_space, command.style);
    const bool written = write_header(input.content.data(), source, form, background,
                                      command.options, counts, errors, &scouting.coming_back);
    scout.reset();
    if (input.content.damaged()) { // cut shorter while it was read: what was read is not the file
        return failure("cannot read " + shown_path(path) + ": the file changed while it was read");
    }
    if (counts.utf16) { // names quoted in messages are UTF-8, as paths are
        errors.convert_messages([](const std::string& m) { return platform::shown(m); });
    }
    if (!errors.empty()) {
        return Outcome{exit_input_errors, error_report(source, shown_header, errors, length)};
    }
    if (check) {
        const HeaderCheck::Result result = check->finish();
        if (result == HeaderCheck::Result::Failed) {
            return failure("cannot read " + shown_path(header_path) + ": " + check->reason());
        }
        return Outcome{result == HeaderCheck::Result::Current ? exit_ok : exit_input_errors,
                       check_report(source, shown_header, result == HeaderCheck::Result::Current,
                                    result == HeaderCheck::Result::Missing, length)};
    }
    const HeaderFile::Result result =
        written ? file->commit(sink.line(counts.sections, counts.constants))
                : HeaderFile::Result::Failed;
    if (result == HeaderFile::Result::Failed) {
        return failure("cannot write " + shown_path(header_path) + ": " + file->reason());
    }
    if (!command.depfile.empty() && !write_depfile(command.depfile, header_path, path, reason)) {
        return failure("cannot write " + shown_path(command.depfile) + ": " + reason);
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
                                         "usage: keltrop [OPTIONS] [--] SETTINGS "
                                         "(keltrop --help for more)\n"};
    case Command::Run:
        break;
    }
    return generate_file(command);
}

} // namespace keltrop
