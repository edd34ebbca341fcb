#include "section_scout.h"

#include "big_block.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace keltrop {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

// A name's hash: eight bytes at a time, each word mixed in by a multiplication.
std::uint32_t hash(std::string_view name) {
    std::uint64_t h = name.size() * 0x9E3779B97F4A7C15u;
    std::size_t i = 0;
    for (; i + 8 <= name.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, name.data() + i, 8);
        h = (h ^ w) * 0xBF58476D1CE4E5B9u;
        h ^= h >> 31;
    }
    std::uint64_t w = 0;
    for (std::size_t k = 0; i < name.size(); ++i, k += 8) {
        w |= std::uint64_t{static_cast<unsigned char>(name[i])} << k;
    }
    h = (h ^ w) * 0x94D049BB133111EBu;
    return static_cast<std::uint32_t>(h >> 32);
}

// The namespaces met so far, each by its dotted path as written ("A", "A.B") and numbered from 0.
class Paths {
public:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;

    // `expected`: about how many there will be (they grow past it as needed).
    explicit Paths(std::size_t expected) {
        std::size_t size = 1024;
        while (size < expected * 2 && size < (std::size_t(1) << 22)) {
            size *= 2;
        }
        slots_.resize(size);
        paths_.reserve(size / 2);
        closed_.reserve(size / 2);
    }

    // The number of `path`, added if it is new (then `added`); `none` once a lookup has taken
    // too long (names made to collide) or there are too many, as a hint is not worth that.
    std::uint32_t find_or_add(std::string_view path, bool& added) {
        added = false;
        if ((paths_.size() + 1) * 2 > slots_.size()) {
            if (paths_.size() >= id_mask) {
                return none;
            }
            Slots old(slots_.size() * 2);
            old.swap(slots_);
            for (const std::uint32_t slot : old) {
                if (slot != 0 && !place(hash(paths_[(slot & id_mask) - 1]), slot)) {
                    return none;
                }
            }
        }
        const std::uint32_t h = hash(path);
        const std::uint32_t tag = h & ~id_mask;
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = h & mask;
        for (std::size_t probe = 0; slots_[i] != 0; ++probe, i = (i + 1) & mask) {
            const std::uint32_t id = (slots_[i] & id_mask) - 1;
            if ((slots_[i] & ~id_mask) == tag && paths_[id] == path) {
                return id;
            }
            if (probe == longest_probe) {
                return none;
            }
        }
        added = true;
        slots_[i] = static_cast<std::uint32_t>(paths_.size() + 1) | tag;
        paths_.push_back(path);
        closed_.push_back(false);
        return static_cast<std::uint32_t>(paths_.size() - 1);
    }
    bool closed(std::uint32_t id) const { return closed_[id] != 0; }
    void close(std::uint32_t id) { closed_[id] = 1; }

private:
    // A slot: 0 if free, else the number + 1 in the low bits and the hash's top bits above.
    static constexpr std::uint32_t id_mask = 0x00FFFFFFu;
    static constexpr std::size_t longest_probe = 64;

    bool place(std::uint32_t h, std::uint32_t slot) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = h & mask;
        for (std::size_t probe = 0; slots_[i] != 0; ++probe, i = (i + 1) & mask) {
            if (probe == longest_probe) {
                return false;
            }
        }
        slots_[i] = slot;
        return true;
    }

    // From the system, and given back to it once the scout is done: none of it stays with the run.
    using Slots = std::vector<std::uint32_t, BigAllocator<std::uint32_t>>;
    Slots slots_;
    std::vector<std::string_view, BigAllocator<std::string_view>> paths_;
    std::vector<std::uint8_t, BigAllocator<std::uint8_t>> closed_;
};

class Scout {
public:
    // `begin`: where the first line starts (after a byte order mark).
    // Room for a section every 500 bytes or so without growing.
    Scout(std::string_view text, std::size_t begin)
        : text_(text), begin_(begin), paths_(text.size() / 512) {}
    std::size_t run();

private:
    enum Outcome { Went, CameBack, GaveUp };
    static constexpr std::uint32_t file_level = Paths::none;
    // What the writer does before a constant or a nested namespace goes to namespace `id`: the
    // namespaces open inside others close.
    Outcome enter(std::uint32_t id);
    // A section line naming `name`.
    Outcome section(std::string_view name);
    // Past the lines after a section line that hold no key (blank, comment): where the next key
    // line or section line starts, or the end.
    std::size_t skip_to_content(std::size_t from) const;
    std::size_t line_end(std::size_t from) const {
        while (from < text_.size() && !is_line_end(text_[from])) {
            ++from;
        }
        return from;
    }

    std::string_view text_;
    std::size_t begin_;
    Paths paths_;
    std::vector<std::uint32_t> open_;   // outermost first; the file level is always open
    std::uint32_t target_ = file_level; // the section named last
};

Scout::Outcome Scout::enter(std::uint32_t id) {
    if (id != file_level && paths_.closed(id)) {
        return CameBack;
    }
    while (!open_.empty() && open_.back() != id) {
        paths_.close(open_.back());
        open_.pop_back();
    }
    return Went;
}

Scout::Outcome Scout::section(std::string_view name) {
    // As the parser splits it: dots at either end are part of the name.
    const std::size_t first = name.find_first_not_of('.');
    const std::size_t last = name.find_last_not_of('.');
    if (first == npos) {
        return GaveUp;
    }
    std::uint32_t parent = file_level;
    for (std::size_t start = 0;;) {
        std::size_t dot = name.find('.', start > first ? start : first);
        if (dot > last) {
            dot = npos;
        }
        if (dot == start) {
            return GaveUp; // an empty part: an error
        }
        bool added = false;
        const std::uint32_t id = paths_.find_or_add(name.substr(0, dot), added);
        if (id == Paths::none) {
            return GaveUp;
        }
        if (added) { // a new namespace nested in `parent`
            if (enter(parent) == CameBack) {
                return CameBack;
            }
            open_.push_back(id);
        }
        if (dot == npos) {
            target_ = id;
            return Went;
        }
        parent = id;
        start = dot + 1;
    }
}

std::size_t Scout::skip_to_content(std::size_t from) const {
    while (from < text_.size()) {
        if (is_line_end(text_[from])) {
            ++from;
            continue;
        }
        std::size_t c = from;
        while (c < text_.size() && is_blank(text_[c])) {
            ++c;
        }
        if (c < text_.size() && !is_line_end(text_[c]) && text_[c] != ';' && text_[c] != '#') {
            return from;
        }
        from = line_end(c);
    }
    return from;
}

std::size_t Scout::run() {
    const char* const text = text_.data();
    // The lines before the first section line hold keys of the file level, which stays open.
    std::size_t from = begin_;
    while (from < text_.size()) {
        const void* const found = std::memchr(text + from, '[', text_.size() - from);
        if (found == nullptr) {
            return npos;
        }
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        std::size_t start = at;
        while (start > begin_ && is_blank(text[start - 1])) {
            --start;
        }
        if (start != begin_ && !is_line_end(text[start - 1])) {
            from = at + 1; // within a key line or a comment
            continue;
        }
        if (start != at) {
            return npos; // indented: a section line, or a value going on, as the line before says
        }
        // A section line: "[name]", then blanks and perhaps a comment.
        std::size_t close = at + 1;
        while (close < text_.size() && text[close] != ']' && !is_line_end(text[close])) {
            ++close;
        }
        if (close == text_.size() || text[close] != ']') {
            return npos;
        }
        std::size_t after = close + 1;
        while (after < text_.size() && is_blank(text[after])) {
            ++after;
        }
        if (after < text_.size() && !is_line_end(text[after]) && text[after] != ';' &&
            text[after] != '#') {
            return npos;
        }
        const std::string_view name = text_.substr(at + 1, close - at - 1);
        for (const char c : name) {
            if (is_blank(c)) {
                return npos; // trimmed by the parser: the same name may be spelt otherwise
            }
        }
        Outcome outcome = section(name);
        if (outcome != Went) {
            return outcome == CameBack ? at : npos;
        }
        // A key line after it puts a constant in the namespace.
        from = skip_to_content(line_end(after));
        std::size_t first = from;
        while (first < text_.size() && is_blank(text[first])) {
            ++first;
        }
        if (first < text_.size() && text[first] == '[') {
            if (first != from) {
                return npos;
            }
            continue;
        }
        if (from < text_.size()) {
            outcome = enter(target_);
            if (outcome != Went) {
                return outcome == CameBack ? from : npos;
            }
        }
    }
    return npos;
}

} // namespace

std::size_t find_section_coming_back(std::string_view text) {
    if (text.size() >= 2 &&
        ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        return npos; // UTF-16
    }
    return Scout(text, text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0).run();
}

} // namespace keltrop
