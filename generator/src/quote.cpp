#include "quote.h"

#include "charset.h"

namespace keltrop {
namespace {

// Where to cut `text` to at most `max` bytes without splitting a character. UTF-8 (what most names
// are, and all of a UTF-16 file) is cut at its character boundaries. Other text may be in a
// double-byte code page, whose boundaries cannot be told from the bytes alone: there every
// non-ASCII byte before the cut goes, so that no lead byte is left without its trail byte.
std::size_t cut_point(std::string_view text, std::size_t max) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8_char_length(text, i);
        if (n == 1 && static_cast<unsigned char>(text[i]) >= 0x80) {
            end = max;
            while (end > 0 && static_cast<unsigned char>(text[end - 1]) >= 0x80) {
                --end;
            }
            return end;
        }
        if (i + n > max) {
            return end;
        }
        i += n;
        end = i;
    }
    return end;
}

} // namespace

std::string quote(std::string_view text) {
    std::string out = "\"";
    const bool cut = text.size() > max_quoted_length;
    const std::string_view shown = cut ? text.substr(0, cut_point(text, max_quoted_length)) : text;
    for (char c : shown) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else {
            out += (b < 0x20 || b == 0x7F) ? '?' : c;
        }
    }
    if (cut) {
        out += "...";
    }
    out += '"';
    return out;
}

} // namespace keltrop
