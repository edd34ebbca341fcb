/*
 * Builds each report line for standard output: the summary after a run or a --check, the error
 * list of a failed run, the notes of a read file, and a failure message. Every file name goes
 * through shorten, which walks character boundaries with the caller's CharLength and keeps a head
 * and a tail around "...". The diagnostic lists are written by one shared helper, which adds a
 * count of those not shown.
 */
#include "report.h"

#include <vector>

namespace keltrop {
namespace {

std::string count(std::size_t n, const char* singular, const char* plural) {
    // Zero takes the plural as well: 0 gives "0 errors", 1 gives "1 error".
    return std::to_string(n) + " " + (n == 1 ? singular : plural);
}

// One line a diagnostic, as compilers write them ("app.ini:7:12: error: ...", or without the
// column where it is not known), then "and N more errors" past those shown.
void append_diagnostics(std::string& out, const std::string& name, const char* kind,
                        const DiagnosticList& list) {
    for (const Diagnostic& d : list.shown()) {
        out += name + ":" + std::to_string(d.line) +
               (d.column != 0 ? ":" + std::to_string(d.column) : std::string()) + ": " + kind +
               ": " + d.message + "\n";
    }
    // The plural is built from kind, so 14 errors with 10 shown end in "and 4 more errors".
    if (list.total() > list.shown().size()) {
        const std::string more = std::string("more ") + kind;
        out += "and " +
               count(list.total() - list.shown().size(), more.c_str(), (more + "s").c_str()) + "\n";
    }
}

} // namespace

std::string shorten(std::string_view text, std::size_t max, CharLength length) {
    std::string_view shown = text;
    std::string_view tail;
    if (text.size() > max) {
        // Character boundaries, found from the start (the only safe way in double-byte text).
        std::vector<std::size_t> starts;
        for (std::size_t i = 0; i < text.size(); i += length(text, i)) {
            starts.push_back(i);
        }
        // The head and the tail each get at most half of what "..." leaves, so a 100-byte ASCII
        // name at max 64 has half 30 and comes out as bytes 0-29, "...", then bytes 70-99: 63
        // bytes.
        const std::size_t half = (max - 3) / 2;
        std::size_t head_end = 0;
        std::size_t tail_start = text.size();
        for (std::size_t s : starts) {
            // head_end is the last boundary at or before half, so the head stops before any
            // character that would cross it.
            if (s <= half) {
                head_end = s;
            }
        }
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            // Walks back from the end and stops at the first boundary that would make the tail
            // longer than half.
            if (text.size() - *it > half) {
                break;
            }
            tail_start = *it;
        }
        shown = text.substr(0, head_end);
        tail = text.substr(tail_start);
    }
    std::string out;
    auto append = [&out](std::string_view part) {
        for (char c : part) {
            const unsigned char b = static_cast<unsigned char>(c);
            // Each byte is replaced by exactly one byte, so the lengths worked out above still
            // hold.
            out += (b < 0x20 || b == 0x7F) ? '?' : c;
        }
    };
    append(shown);
    if (text.size() > max) {
        out += "...";
        append(tail);
    }
    return out;
}

std::string success_report(std::string_view source, std::string_view header, std::size_t sections,
                           std::size_t constants, bool unchanged, CharLength length) {
    return shorten(source, max_shown_name, length) + " -> " +
           shorten(header, max_shown_name, length) + ": " + count(sections, "section", "sections") +
           ", " + count(constants, "constant", "constants") + (unchanged ? ", unchanged" : "") +
           "\n";
}

std::string check_report(std::string_view source, std::string_view header, bool current,
                         bool missing, CharLength length) {
    return shorten(source, max_shown_name, length) + " -> " +
           shorten(header, max_shown_name, length) + ": " +
           (current   ? "current"
            : missing ? "missing"
                      : "stale (the settings file gives another header)") +
           "\n";
}

std::string error_report(std::string_view source, std::string_view header,
                         const Diagnostics& errors, CharLength length) {
    // Shortened once and reused as the prefix of every diagnostic line below the summary.
    const std::string name = shorten(source, max_shown_name, length);
    std::string out = name + ": " + count(errors.total(), "error", "errors") + ", " +
                      shorten(header, max_shown_name, length) + " not written\n";
    append_diagnostics(out, name, "error", errors);
    return out;
}

std::string notes_report(std::string_view source, const Diagnostics& diagnostics,
                         CharLength length) {
    std::string out;
    // The notes list is passed, so only notes are written, each with "note" as its kind.
    append_diagnostics(out, shorten(source, max_shown_name, length), "note", diagnostics.notes());
    return out;
}

std::string failure_report(std::string_view message) {
    return "keltrop: error: " + std::string(message) + "\n";
}

} // namespace keltrop
