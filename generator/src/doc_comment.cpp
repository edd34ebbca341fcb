/*
 * Turns a settings file's comment line into a "///" line of the header. comment_text trims the
 * marker, one blank after it and the blanks at the end. append_doc_line then writes the text byte
 * by byte, so that nothing leaves printable ASCII and nothing splices the next line into the
 * comment.
 */
#include "doc_comment.h"

namespace keltrop {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void append_hex(std::string& out, unsigned char b) {
    static const char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[b >> 4];
    out += hex[b & 15];
}

} // namespace

std::string_view comment_text(std::string_view line) {
    // An empty line stays empty; otherwise the marker's single byte is skipped.
    std::string_view text = line.substr(line.empty() ? 0 : 1);
    if (!text.empty() && is_blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

void append_doc_line(std::string& out, std::size_t indent, std::string_view text) {
    out.append(indent, ' ');
    out += "///";
    if (!text.empty()) {
        out += ' ';
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool last = i + 1 == text.size();
        const bool splices =
            last && (b == '\\' || (b == '/' && i >= 2 && text[i - 1] == '?' && text[i - 2] == '?'));
        if (b == '\t') {
            out += ' '; // the header has no tabs
        } else if (b < 0x20 || b >= 0x7F || splices) {
            append_hex(out, b);
        } else {
            out += static_cast<char>(b);
        }
    }
    out += '\n';
}

} // namespace keltrop
