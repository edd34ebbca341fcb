/*
 * Decodes a UTF-16 file to UTF-8 after its byte order mark, counting lines as it goes so that each
 * error names its line. utf16_to_utf8() reads the first byte unconditionally to pick the byte
 * order, so it needs a file that starts_with_utf16_bom() has accepted. Surrogate pairs are joined
 * into one code point; a broken pair or an odd last byte is added to `errors`, and decoding goes
 * on.
 */
#include "utf16.h"

namespace keltrop {
namespace {

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool is_high_surrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low_surrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Four hex digits are enough for a surrogate, the only value it is given: 0xDC05 gives "U+DC05".
std::string hex4(char32_t u) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "U+";
    for (int shift = 12; shift >= 0; shift -= 4) {
        s += digits[(u >> shift) & 15];
    }
    return s;
}

} // namespace

bool starts_with_utf16_bom(std::string_view bytes) {
    return bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') ||
                                 (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
}

std::string utf16_to_utf8(std::string_view bytes, std::vector<Diagnostic>& errors) {
    const bool big_endian = bytes[0] == '\xFE';
    const std::size_t units = (bytes.size() - 2) / 2;
    auto unit = [&](std::size_t i) -> char32_t {
        const unsigned char a = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const unsigned char b = static_cast<unsigned char>(bytes[3 + 2 * i]);
        return big_endian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
    };
    std::string out;
    // A two-byte unit of the basic plane makes at most three UTF-8 bytes and a four-byte pair
    // exactly four, so half again the input size is enough.
    out.reserve(bytes.size() * 3 / 2);
    std::size_t line = 1;
    bool after_cr = false;
    for (std::size_t i = 0; i < units; ++i) {
        char32_t u = unit(i);
        // A CR, or an LF not right after a CR, starts a line, so CRLF counts once.
        if (u == '\r' || (u == '\n' && !after_cr)) {
            ++line;
        }
        after_cr = u == '\r';
        if (is_high_surrogate(u) && i + 1 < units && is_low_surrogate(unit(i + 1))) {
            // Example: D83D then DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00);
            ++i;
        } else if (is_high_surrogate(u) || is_low_surrogate(u)) {
            errors.push_back(Diagnostic{line, "unpaired surrogate " + hex4(u) +
                                                  " in the UTF-16 text; is the file damaged?"});
            u = '?'; // the file is refused; this only keeps the line's other errors apart
        }
        append_utf8(out, u);
    }
    // The unit count rounds down, so an odd last byte was never decoded; it is reported on the
    // last line reached.
    if (bytes.size() % 2 != 0) {
        errors.push_back(Diagnostic{
            line, "the UTF-16 text has an odd number of bytes; its last byte is left over"});
    }
    return out;
}

} // namespace keltrop
