/*
 * Splits a settings file's path into folder and base name, and from the base derives the stem, the
 * header's name and whether it ends in ".h" or names a Windows device.
 */
#include "paths.h"

namespace keltrop {

PathParts split_path(std::string_view path, const PathStyle& style) {
    std::size_t base_start = 0;
    for (std::size_t i = 0; i < path.size();) {
        const char c = path[i];
        // Steps one whole character at a time, and only a one-byte character can separate, so a
        // trail byte equal to '\' is never taken for one; "a/b.ini" gives "a/" and "b.ini".
        const std::size_t n = style.length(path, i);
        if (n == 1 && (c == '/' || (style.windows && (c == '\\' || c == ':')))) {
            base_start = i + 1;
        }
        i += n;
    }
    return PathParts{path.substr(0, base_start), path.substr(base_start)};
}

std::string_view stem_of(std::string_view base) {
    const std::size_t dot = base.rfind('.');
    // A dot at 0 keeps ".ini" whole as its own stem.
    return dot == std::string_view::npos || dot == 0 ? base : base.substr(0, dot);
}

bool is_header_name(std::string_view base) {
    return base.size() > 2 && base[base.size() - 2] == '.' &&
           (base.back() == 'h' || base.back() == 'H');
}

bool is_device_name(std::string_view base) {
    std::string_view name = base.substr(0, base.find('.'));
    // "NUL .txt" comes down to "NUL": blanks and colons before the extension drop away.
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) {
        name.remove_suffix(1);
    }
    std::string upper(name);
    for (char& c : upper) {
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" ||
        upper == "CONOUT$") {
        return true;
    }
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

std::string header_name(std::string_view base) {
    return std::string(stem_of(base)) + ".h";
}

} // namespace keltrop
