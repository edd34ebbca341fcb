// Splits the settings file into lines: CRLF, LF and CR all end a line, the last line may lack an
// ending, and a UTF-8 byte order mark at the very start is skipped.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace keltrop {

class LineReader {
public:
    explicit LineReader(std::string_view text);

    // The next line without its ending; false when the text is used up.
    bool next(std::string_view& line);
    // Number of the line that next() returned last, counted from 1.
    std::size_t number() const { return number_; }
    // Whether that line contained a NUL byte (the line returned stops before it).
    bool had_nul() const { return had_nul_; }
    // The first byte of the next line, 0 at the end of the text.
    char peek() const { return pos_ < end_ ? *pos_ : '\0'; }

private:
    const char* pos_;
    const char* end_;
    // The next '\n', '\r' and NUL at or after the position they were looked for from, or end_.
    const char* newline_ = nullptr;
    const char* carriage_return_ = nullptr;
    const char* nul_ = nullptr;

    const char* find_from(const char*& cached, char c, const char* from) const;
    std::size_t number_ = 0;
    bool had_nul_ = false;
};

// Inline: called for every line.
inline const char* LineReader::find_from(const char*& cached, char c, const char* from) const {
    if (cached < from) {
        const void* found = std::memchr(from, c, static_cast<std::size_t>(end_ - from));
        cached = found != nullptr ? static_cast<const char*>(found) : end_;
    }
    return cached;
}

inline bool LineReader::next(std::string_view& line) {
    if (pos_ >= end_) {
        return false;
    }
    const char* start = pos_;
    // Each kind of line end (and NUL) is found with memchr and kept until passed, so the text is
    // searched once for each, whatever mixture of endings it has.
    const char* p = find_from(newline_, '\n', start);
    p = std::min(p, find_from(carriage_return_, '\r', start));
    p = std::min(p, find_from(nul_, '\0', start));
    const char* stop = p;
    had_nul_ = false;
    if (p < end_ && *p == '\0') {
        had_nul_ = true;
        p = std::min(newline_, carriage_return_);
    }
    if (p < end_) {
        if (*p == '\r' && p + 1 < end_ && p[1] == '\n') {
            p += 2;
        } else {
            ++p;
        }
    }
    pos_ = p;
    ++number_;
    line = std::string_view(start, static_cast<std::size_t>(stop - start));
    return true;
}

} // namespace keltrop
