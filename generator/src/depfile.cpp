/*
 * Writes the one-line Make rule "target: prerequisite", escaping each path; a line break in either
 * path makes the whole text fail.
 */
#include "depfile.h"

namespace keltrop {
namespace {

bool append_escaped(std::string& out, std::string_view path) {
    std::size_t backslashes = 0;
    for (const char c : path) {
        if (c == '\n' || c == '\r') {
            return false;
        }
        if (c == ' ' || c == '\t' || c == '#') {
            // a, backslash, space becomes a, three backslashes, space: the run is doubled and the
            // space escaped.
            out.append(backslashes + 1, '\\'); // doubles the run before it, then escapes it
        } else if (c == '$') {
            out += '$';
        }
        backslashes = c == '\\' ? backslashes + 1 : 0;
        out += c;
    }
    return true;
}

} // namespace

bool make_depfile(std::string_view target, std::string_view prerequisite, std::string& text) {
    text.clear();
    if (!append_escaped(text, target)) {
        return false;
    }
    text += ": ";
    if (!append_escaped(text, prerequisite)) {
        return false;
    }
    text += '\n';
    return true;
}

} // namespace keltrop
