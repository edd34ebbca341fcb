#include "spelling.h"

#include "doc_comment.h"
#include "escape.h"
#include "naming.h"

#include <cstring>
#include <vector>

namespace keltrop {
namespace {

// Names and numbers are short: up to 16 bytes take two copies of a fixed size, which may overlap,
// longer ones copies of 16 bytes; no call, so that spelling most constants saves no registers.
[[gnu::always_inline]] inline char* put(char* out, std::string_view s) {
    const char* const p = s.data();
    const std::size_t n = s.size();
    if (n >= 8 && n <= 16) {
        std::memcpy(out, p, 8);
        std::memcpy(out + n - 8, p + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(out, p, 4);
        std::memcpy(out + n - 4, p + n - 4, 4);
    } else if (n > 0 && n < 4) {
        out[0] = p[0];
        out[n / 2] = p[n / 2];
        out[n - 1] = p[n - 1];
    } else if (n > 16) {
        for (std::size_t i = 0; i + 16 < n; i += 16) {
            std::memcpy(out + i, p + i, 16);
        }
        std::memcpy(out + n - 16, p + n - 16, 16);
    }
    return out + n;
}

// The short fixed parts of a constant's line, each padded to a fixed size and copied whole
// (a copy of a known size takes a few instructions, one of a variable size a call); what the
// padding writes past the part is overwritten by the next or left in the slack.
constexpr std::size_t padded_size = 48;
struct Padded {
    char text[padded_size] = {};
    std::size_t size = 0;
};

char* put_padded(char* out, const Padded& p) {
    std::memcpy(out, p.text, padded_size);
    return out + p.size;
}

// A literal's suffix, padded the same way.
struct Suffix {
    char text[4] = {};
    std::size_t size = 0;
};

// "static const int " and the like for each style and kind, and each kind's literal suffix.
struct Parts {
    Padded declaration[2][7];
    Suffix suffix[7];
    Padded spaces;

    constexpr Parts() : declaration(), suffix(), spaces() {
        const char* const types[7] = {"char* const",  "bool",      "int",
                                      "unsigned int", "long long", "unsigned long long",
                                      "double"};
        const char* const suffixes[7] = {"", "", "", "u", "LL", "ULL", ""};
        for (int k = 0; k < 7; ++k) {
            append(declaration[0][k], "static const ");
            append(declaration[0][k], types[k]);
            append(declaration[0][k], " ");
            // A pointer, not std::string_view: no standard header to include, the same type as
            // in the C++98 style, and the C APIs take it as it is.
            append(declaration[1][k], "inline constexpr ");
            append(declaration[1][k], k == 0 ? "const char*" : types[k]);
            append(declaration[1][k], " ");
            for (const char* c = suffixes[k]; *c != 0; ++c) {
                suffix[k].text[suffix[k].size++] = *c;
            }
        }
        for (std::size_t i = 0; i < padded_size; ++i) {
            spaces.text[i] = ' ';
        }
    }
    static constexpr void append(Padded& p, const char* s) {
        while (*s != 0) {
            p.text[p.size++] = *s++;
        }
    }
};
constexpr Parts parts;

// Integers and doubles: the text kept in typing is the literal but for its sign, "0x" and suffix.
char* put_number(char* out, const Value& v) {
    if (v.negative && v.magnitude >= 0x80000000u) {
        // The most negative values have no literal of their own.
        if (v.kind == ValueKind::Int) {
            return put(out, "(-2147483647 - 1)");
        }
        if (v.magnitude == 0x8000000000000000u) {
            return put(out, "(-9223372036854775807LL - 1)");
        }
    }
    *out = '-';
    out += v.negative ? 1 : 0;
    std::memcpy(out, "0x", 2);
    out = put(out + (v.hex ? 2 : 0), v.text);
    const Suffix& suffix = parts.suffix[static_cast<int>(v.kind)];
    std::memcpy(out, suffix.text, sizeof suffix.text);
    return out + suffix.size;
}

char* put_literal(char* out, const Value& v) {
    switch (v.kind) {
    case ValueKind::String:
        *out++ = '"';
        out = escape_to(out, v.text);
        *out++ = '"';
        return out;
    case ValueKind::Bool:
        std::memcpy(out, v.boolean ? "true\0\0\0" : "false\0\0", 8);
        return out + (v.boolean ? 4 : 5);
    default:
        return put_number(out, v);
    }
}

} // namespace

HeaderForm header_form(std::string_view stem, std::string_view name_space, Style style) {
    if (name_space.empty()) {
        return HeaderForm{file_to_identifier(stem), include_guard(stem), style};
    }
    std::string guard = "KELTROP_";
    for (std::size_t i = 0; i < name_space.size(); ++i) {
        const char c = name_space[i];
        if (c == ':') {
            guard += '_';
            ++i; // "::" gives one '_'
        } else {
            guard += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    guard += "_H";
    return HeaderForm{std::string(name_space), guard, style};
}

namespace {

// "cfg::app" as {"cfg", "app"}.
std::vector<std::string_view> nested_names(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t end; (end = name.find("::")) != std::string_view::npos;) {
        parts.push_back(name.substr(0, end));
        name.remove_prefix(end + 2);
    }
    parts.push_back(name);
    return parts;
}

} // namespace

std::string spell_prologue(std::string_view source_name, const HeaderForm& form) {
    std::string out = "// Generated by keltrop from ";
    append_escaped(out, source_name);
    out += ". Do not edit: change that file and run keltrop again.\n#ifndef " + form.guard +
           "\n#define " + form.guard + "\n\n";
    if (form.style == Style::Cpp17) {
        out += "namespace " + form.outer + " {\n"; // a nested name as it is
    } else {
        for (const std::string_view part : nested_names(form.outer)) {
            out += "namespace " + std::string(part) + " {\n";
        }
    }
    return out + "\n";
}

std::string spell_epilogue(const HeaderForm& form) {
    std::string out = "\n";
    if (form.style == Style::Cpp17) {
        out += "}  // namespace " + form.outer + "\n";
    } else {
        const std::vector<std::string_view> parts = nested_names(form.outer);
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
            out += "}  // namespace " + std::string(*part) + "\n";
        }
    }
    return out + "\n#endif  // " + form.guard + "\n";
}

void spell_doc(std::string& out, std::size_t depth, std::string_view doc) {
    while (!doc.empty()) {
        std::size_t end = doc.find_first_of("\r\n");
        const std::string_view line = doc.substr(0, end);
        const std::size_t marker = line.find_first_not_of(" \t");
        append_doc_line(
            out, indent_width * depth,
            comment_text(line.substr(marker == std::string_view::npos ? line.size() : marker)));
        if (end == std::string_view::npos) {
            break;
        }
        end += doc.compare(end, 2, "\r\n") == 0 ? 2 : 1;
        doc.remove_prefix(end);
    }
}

void spell_open(std::string& out, std::size_t depth, std::string_view identifier) {
    out.append(indent_width * depth, ' ').append("namespace ").append(identifier).append(" {\n");
}

void spell_close(std::string& out, std::size_t depth, std::string_view identifier) {
    out.append(indent_width * depth, ' ').append("}  // namespace ").append(identifier) += '\n';
}

char* spell_constant(char* out, std::size_t depth, std::string_view identifier, const Value& value,
                     Style style) {
    const std::size_t indent = indent_width * depth;
    // Sixteen spaces at a time, the last copy written over by what follows: no call, so the
    // common case needs no registers saved.
    for (std::size_t i = 0; i < indent; i += 16) {
        std::memcpy(out + i, parts.spaces.text, 16);
    }
    out = put_padded(out + indent,
                     parts.declaration[style == Style::Cpp17][static_cast<int>(value.kind)]);
    out = put(out, identifier);
    std::memcpy(out, " = ", 4);
    out = put_literal(out + 3, value);
    std::memcpy(out, ";\n", 2);
    return out + 2;
}

} // namespace keltrop
