/*
 * Starts a LineReader at the text's first byte, past any leading UTF-8 byte order mark.
 */
#include "lines.h"

#include <cstring>

namespace keltrop {

LineReader::LineReader(std::string_view text) : pos_(text.data()), end_(text.data() + text.size()) {
    // Only a mark at the very start is skipped; texts under three bytes keep every byte.
    if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) {
        pos_ += 3;
    }
}

} // namespace keltrop
