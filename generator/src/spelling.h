// How each line of the header is spelt: the first lines and the last, a namespace's opening and
// closing lines, and a constant.
#pragma once

#include "escape.h"
#include "value.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace keltrop {

// How constants are declared: "static const" (C++98 on), or "inline constexpr" (C++17 on: constant
// expressions, one definition across translation units).
enum class Style { Cpp98, Cpp17 };

// How the header is framed and spelt.
struct HeaderForm {
    std::string outer; // the namespace of the whole file: "app", or "cfg::app"
    std::string guard; // the include guard: "KELTROP_APP_H", or "KELTROP_CFG_APP_H"
    Style style = Style::Cpp98;
};

// The form for a settings file's stem, or for the outer namespace `name_space` when it is given
// (a valid nested name: command_line.h).
HeaderForm header_form(std::string_view stem, std::string_view name_space = {},
                       Style style = Style::Cpp98);

// The comment naming the settings file, the include guard and the opening of the namespace of
// the whole file; and the end of both.
std::string spell_prologue(std::string_view source_name, const HeaderForm& form);
std::string spell_epilogue(const HeaderForm& form);

// The "///" lines of a constant or namespace at `depth` made from `doc`, the comment lines of the
// settings file right above it (as they stand there, with their line ends).
void spell_doc(std::string& out, std::size_t depth, std::string_view doc);

// "namespace X {" and "}  // namespace X", each a line indented to `depth`, added to `out`.
void spell_open(std::string& out, std::size_t depth, std::string_view identifier);
void spell_close(std::string& out, std::size_t depth, std::string_view identifier);

// Room the constant's line needs, and the line itself written at `out`; returns the end of what
// was written. The room is the line's indentation, name and literal at their longest, and a fixed
// part for the rest (the declaration, " = ", a number's sign, "0x" and suffix, ";\n") with slack
// that the spelling may write over past the end.
constexpr std::size_t indent_width = 4;
constexpr std::size_t constant_slack = 128;
inline std::size_t max_constant_size(std::size_t depth, std::string_view identifier,
                                     const Value& value) {
    return indent_width * depth + identifier.size() + max_escaped_size(value.text.size()) +
           constant_slack;
}
char* spell_constant(char* out, std::size_t depth, std::string_view identifier, const Value& value,
                     Style style);

} // namespace keltrop
