// The comment lines right above a key or a section become "///" lines above its constant or
// namespace, which IDEs show on hover. They must not change what the header means: a "//" comment
// ends at its line unless the line ends in a backslash (or in "??/", a backslash as a trigraph),
// which splices the next line into it. So the text is written in pure ASCII, as the rest of the
// header: a tab becomes a blank, other bytes outside printable ASCII "\xHH"; blanks at the end
// are dropped; and a last character that would splice is written "\x5C" or "\x2F". ("*/" and "/*"
// mean nothing in a "//" comment and stay.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

// The documentation in a comment line: what follows the ';' or '#' (and one blank after it).
// `line` starts at the marker.
std::string_view comment_text(std::string_view line);

// "///", a blank and the text, then '\n', indented by `indent` spaces ("///" alone for no text).
void append_doc_line(std::string& out, std::size_t indent, std::string_view text);

} // namespace keltrop
