#include "naming.h"

#include "reserved_names.h"

#include <algorithm>
#include <iterator>

namespace keltrop {
namespace {

// Namespaces at global scope that a program must not add to.
const std::string_view avoided_global_names[] = {"posix", "std"};

struct IdentChars {
    bool of[256];
    constexpr IdentChars() : of() {
        for (int b = 0; b < 256; ++b) {
            of[b] = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    b == '_';
        }
    }
};
constexpr IdentChars ident_chars;

// 1 for a letter or digit, 2 for '_', 4 for any other byte.
struct IdentClasses {
    unsigned char of[256];
    constexpr IdentClasses() : of() {
        for (int b = 0; b < 256; ++b) {
            of[b] = b == '_' ? 2 : ident_chars.of[b] ? 1 : 4;
        }
    }
};
constexpr IdentClasses ident_classes;

bool is_ident_char(unsigned char b) {
    return ident_chars.of[b];
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}

void append_mapped(std::string& out, char c) {
    if (c == '_' && !out.empty() && out.back() == '_') {
        return;
    }
    out += c;
}

std::string finish(std::string id, bool global) {
    if (is_digit(id[0]) || (global && id[0] == '_')) {
        id.insert(0, global ? "x" : "_");
    } else if (id[0] == '_' && id.size() > 1 && is_upper(id[1])) {
        id.insert(0, "x");
    }
    if (is_reserved_name(id) ||
        (global && std::find(std::begin(avoided_global_names), std::end(avoided_global_names),
                             id) != std::end(avoided_global_names))) {
        id += '_';
    }
    return id;
}

} // namespace

bool is_plain_identifier(std::string_view name) {
    if (name.empty() || is_digit(name[0]) ||
        (name[0] == '_' && name.size() > 1 && is_upper(name[1]))) {
        return false;
    }
    // Without a branch a byte: a byte that is no identifier character, or a '_' after a '_',
    // leaves a bit in `bad`.
    unsigned bad = 0;
    unsigned underscore = 0; // 2 after a '_'
    for (const char c : name) {
        const unsigned k = ident_classes.of[static_cast<unsigned char>(c)];
        bad |= k & (4 | underscore);
        underscore = k & 2;
    }
    return bad == 0 && !is_reserved_name(name);
}

bool name_to_identifier(std::string_view name, std::string& identifier) {
    std::string id;
    id.reserve(name.size() + 2);
    for (char c : name) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            return false;
        }
        append_mapped(id, is_ident_char(b) ? c : '_');
    }
    identifier = finish(id.empty() ? std::string("_") : std::move(id), false);
    return true;
}

std::string file_to_identifier(std::string_view stem) {
    static const char hex[] = "0123456789ABCDEF";
    std::string id;
    for (char c : stem) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0x80) {
            id += 'x';
            id += hex[b >> 4];
            id += hex[b & 15];
        } else {
            append_mapped(id, is_ident_char(b) ? c : '_');
        }
    }
    return finish(id.empty() ? std::string("x") : std::move(id), true);
}

std::string include_guard(std::string_view stem) {
    std::string guard = "KELTROP_";
    for (char c : file_to_identifier(stem)) {
        append_mapped(guard, (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    }
    append_mapped(guard, '_');
    guard += 'H';
    return guard;
}

} // namespace keltrop
