// A quick look through a settings file's section lines, well ahead of the reading, for the first
// line where a namespace gets more after it was closed (a section that comes back): a header
// written as read is of no use past it, and the writer can stop at once instead of there.
//
// It follows the writer's rule (a namespace closes when another outside it gets a constant or a
// nested namespace) from the section lines and whether any key line follows each, and reads
// nothing else. So it is a hint, never a verdict: it gives up on what it cannot tell at a glance
// (a UTF-16 file, an indented "[", blanks inside brackets, a broken section line), and a file that
// is not what it seems (a section line with errors, say) can make it see a namespace come back
// where none does. Either way the header comes out the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace keltrop {

// The offset of the first line where, by the section lines, a closed namespace gets more: a
// section line that nests a new namespace in it, or the first key line after a section line that
// names it again. npos if there is none or the scout gave up.
std::size_t find_section_coming_back(std::string_view text);

} // namespace keltrop
