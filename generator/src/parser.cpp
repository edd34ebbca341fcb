#include "parser.h"

#include "lines.h"
#include "name_table.h"
#include "naming.h"
#include "quote.h"
#include "typing.h"
#include "utf16.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace keltrop {
namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim_start(std::string_view s) {
    const char* begin = s.data();
    const char* const end = begin + s.size();
    while (begin < end && is_blank(*begin)) {
        ++begin;
    }
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string_view trim_end(std::string_view s) {
    const char* const begin = s.data();
    const char* end = begin + s.size();
    while (end > begin && is_blank(end[-1])) {
        --end;
    }
    return std::string_view(begin, static_cast<std::size_t>(end - begin));
}

std::string_view trim(std::string_view s) {
    return trim_end(trim_start(s));
}

std::string line_ref(std::size_t line) {
    return " at line " + std::to_string(line);
}

// Where `c` first is in `s`, or s.size(). `readable_end`: the text may be read up to there, so a
// short line is searched in one 16-byte step where the processor has SSE2.
std::size_t find_in_line(std::string_view s, char c, const char* readable_end) {
#ifdef __SSE2__
    if (readable_end - s.data() >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(c))));
        if (found != 0) {
            return std::min<std::size_t>(static_cast<std::size_t>(__builtin_ctz(found)), s.size());
        }
        if (s.size() <= 16) {
            return s.size();
        }
    }
#else
    (void)readable_end;
#endif
    return std::min(s.find(c), s.size());
}

bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// With --duplicates=last a constant can be replaced by a later line, so what the parser hands on
// waits here until the end of the file; then all but the replaced constants go on, in order.
class Deferred : public HeaderBuilder {
public:
    std::uint32_t add_namespace(std::uint32_t parent, std::string_view identifier,
                                std::string_view doc) override {
        events_.push_back(Event{parent, identifier, Value(), doc, true, false});
        return ++namespaces_;
    }
    void add_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                      std::string_view doc) override {
        events_.push_back(Event{ns, identifier, value, doc, false, false});
    }
    // The number the next constant gets, and the one added last.
    std::uint32_t next() const { return static_cast<std::uint32_t>(events_.size()); }
    std::uint32_t last() const { return next() - 1; }
    void drop(std::uint32_t constant) { events_[constant].dropped = true; }

    void replay(HeaderBuilder& to, ParseCounts& counts) const {
        for (const Event& e : events_) {
            if (e.is_namespace) {
                to.add_namespace(e.ns, e.identifier, e.doc);
            } else if (!e.dropped) {
                to.add_constant(e.ns, e.identifier, e.value, e.doc);
                ++counts.constants;
                counts.has_64_bit = counts.has_64_bit || is_64_bit(e.value.kind);
            }
        }
    }

private:
    struct Event {
        std::uint32_t ns; // the parent of a namespace
        std::string_view identifier;
        Value value;
        std::string_view doc;
        bool is_namespace;
        bool dropped;
    };
    std::vector<Event> events_;
    std::uint32_t namespaces_ = 0;
};

class Parser {
public:
    // `text_end`: the end of the text read.
    Parser(HeaderBuilder& writer, ParseCounts& counts, Diagnostics& diagnostics,
           const ParseOptions& options, std::size_t expected_names, const char* text_end)
        : writer_(writer), counts_(counts), diags_(diagnostics), options_(options),
          out_(options.duplicates == Duplicates::Last ? static_cast<HeaderBuilder&>(deferred_)
                                                      : writer),
          table_(expected_names), declared_(1, false), text_end_(text_end) {}

    // `next`: the first byte of the line after it (0 for none).
    void line(std::string_view text, std::size_t n, char next);
    // Ends the value of the last key line, if it is still open.
    void end_value() {
        if (pending_.line != 0) {
            end_pending_value();
        }
    }
    // Ends the file: the last key, and with --duplicates=last what waited.
    void finish();

private:
    // A key line whose value may go on in the lines that follow.
    struct Pending {
        std::string_view key;
        bool plain = false;          // the key is its own identifier
        std::string_view value;      // as on the key line
        std::string continued;       // the value joined with the lines that continue it
        std::size_t line = 0;        // 0: none
        std::size_t indent = 0;      // of the key line
        std::size_t blank_lines = 0; // blank lines since the last part, kept if another follows
        std::string_view doc;        // the comment lines right above the key line
        std::string_view text;       // the key line
    };

    void section_line(std::string_view s, std::size_t n, std::string_view doc);
    void section(std::string_view inner, std::size_t n, std::string_view doc);
    // `plain`: the name is its own identifier (is_plain_identifier()).
    void key(std::string_view key, bool plain, std::size_t n, bool bare, std::string_view text,
             bool continued, std::string_view doc);
    void add(std::string_view key, std::string_view id, const Value& value, std::size_t n,
             std::string_view doc);
    void end_pending_value();
    // The error of a key name that is not ASCII (kept out of the common path).
    void non_ascii_key(std::string_view name, std::size_t n, bool bare);
    // Adds the key that waits, if any. A key whose section's table is too large for the cache
    // waits until the next one comes (or anything else that needs the table or the writer), so
    // that its slot, fetched meanwhile, is in the cache when it is looked up.
    void add_waiting() {
        if (waiting_.line != 0) {
            add_the_waiting();
        }
    }
    void add_the_waiting();
    // Inline: otherwise every key pays for a call with seven arguments.
    [[gnu::always_inline]] void add_now(std::string_view key, std::string_view id,
                                        const Value& value, std::size_t n, std::string_view doc,
                                        std::uint32_t ns, std::uint32_t hash);
    // A key whose identifier the table holds already.
    void given_again(std::string_view key, std::string_view id, const Value& value, std::size_t n,
                     std::string_view doc, std::uint32_t ns, const StoredName& other);
    bool identifier(std::string_view name, std::string_view& id);
    // The rare names that are no identifier as they stand, kept apart from the common path.
    bool mapped_identifier(std::string_view name, std::string_view& id);
    void clash(std::size_t n, const char* what, std::string_view name, const StoredName& other);
    // The column of `at` in the line being read, in bytes from 1; 0 if it is not in that line.
    std::size_t column(std::string_view at) const {
        const char* const start = line_.data();
        return at.data() >= start && at.data() <= start + line_.size()
                   ? static_cast<std::size_t>(at.data() - start) + 1
                   : 0;
    }

    HeaderBuilder& writer_;
    ParseCounts& counts_;
    Diagnostics& diags_;
    const ParseOptions& options_;
    Deferred deferred_;
    HeaderBuilder& out_; // the writer, or with --duplicates=last deferred_
    NameTable table_;
    std::deque<std::string> identifiers_; // those that differ from the name in the file
    std::deque<std::string> continued_;   // values joined from several lines
    std::vector<bool> declared_;          // per namespace: named by a [section] line
    // With --duplicates=last: for a key given again, the line and constant that stand for it now,
    // by the constant of its first line.
    std::unordered_map<std::uint32_t, std::pair<std::size_t, std::uint32_t>> latest_;
    struct Waiting {
        std::string_view key;
        std::string_view id;
        Value value;
        std::size_t line = 0; // 0: none
        std::string_view doc;
        std::string_view text; // its line, for columns
        std::uint32_t ns = 0;
        std::uint32_t hash = 0;
    };
    Waiting waiting_;
    Pending pending_;
    std::string value_error_; // what is wrong with a value, until it is reported
    std::string_view line_;   // the line being read: of a key whose value went on, the key's
    // The comment lines since the last line of another kind, from the first one's ';' or '#' to
    // the end of the last: the documentation of a key or section that comes right after them.
    std::string_view doc_;
    const char* text_end_;
    std::uint32_t current_ = 0;
    bool current_valid_ = true; // false after a broken section line: its keys are not checked
};

bool Parser::identifier(std::string_view name, std::string_view& id) {
    if (is_plain_identifier(name, text_end_)) {
        id = name;
        return true;
    }
    return mapped_identifier(name, id);
}

bool Parser::mapped_identifier(std::string_view name, std::string_view& id) {
    std::string mapped;
    if (!name_to_identifier(name, mapped)) {
        return false;
    }
    identifiers_.push_back(std::move(mapped));
    id = identifiers_.back();
    return true;
}

void Parser::clash(std::size_t n, const char* what, std::string_view name,
                   const StoredName& other) {
    diags_.add(n,
               std::string(what) + " " + quote(name) + " and " +
                   (other.is_namespace() ? "section " : "key ") + quote(other.name()) +
                   line_ref(other.line()) + " both become " + quote(other.identifier()) +
                   "; rename one",
               column(name));
}

void Parser::line(std::string_view text, std::size_t n, char next) {
    line_ = text;
    const std::string_view s = trim(text);
    const std::size_t indent = static_cast<std::size_t>(s.data() - text.data());
    const std::string_view doc = doc_;
    doc_ = {};
    if (s.empty()) {
        pending_.blank_lines += pending_.line != 0 ? 1 : 0;
        return;
    }
    if (s[0] == ';' || s[0] == '#') {
        // Also within a value that goes on after it, where it documents nothing.
        doc_ = doc.empty() ? s : std::string_view(doc.data(), s.data() + s.size() - doc.data());
        return;
    }
    if (pending_.line != 0 && indent > pending_.indent) {
        if (pending_.continued.empty()) {
            pending_.continued = pending_.value;
        }
        pending_.continued.append(pending_.blank_lines + 1, '\n');
        pending_.continued += s;
        pending_.blank_lines = 0;
        return;
    }
    end_value();
    if (s[0] == '[') {
        section_line(s, n, doc);
        return;
    }
    if (s[0] == '!' && s.size() > 1 && is_letter(s[1])) {
        std::size_t end = 1;
        while (end < s.size() && is_letter(s[end])) {
            ++end;
        }
        diags_.add(n, quote(s.substr(0, end)) + " directives are not supported", column(s));
        return;
    }
    // The first '=' or ':': '=' found first, then ':' in the key before it, unless that
    // key is a plain identifier (which has no ':').
    std::size_t separator = find_in_line(s, '=', text_end_);
    // `s` is trimmed: a name needs only its end trimmed, a value only its start.
    std::string_view name = trim_end(s.substr(0, separator));
    const bool plain = is_plain_identifier(name, text_end_);
    if (!plain) {
        separator = std::min(s.substr(0, separator).find(':'), separator);
        name = trim_end(s.substr(0, separator));
    }
    if (separator == s.size()) {
        key(s, plain, n, true, {}, false, doc);
        return;
    }
    if (name.empty()) {
        diags_.add(n, std::string("expected a key name before \"") + s[separator] + "\"",
                   column(s.substr(separator)));
        return;
    }
    const std::string_view value = trim_start(s.substr(separator + 1));
    // Only a line that begins with a blank can continue the value, and a blank or comment line
    // can come before it; otherwise the key is done with at once.
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n' && next != ';' && next != '#') {
        key(name, plain, n, false, value, false, doc);
        return;
    }
    pending_.key = name;
    pending_.plain = plain;
    pending_.value = value;
    pending_.continued.clear();
    pending_.line = n;
    pending_.indent = indent;
    pending_.blank_lines = 0;
    pending_.doc = doc;
    pending_.text = text;
}

void Parser::end_pending_value() {
    const std::size_t n = pending_.line;
    pending_.line = 0;
    const std::string_view here = line_;
    line_ = pending_.text; // for the columns of what is wrong with the key
    if (pending_.continued.empty()) {
        key(pending_.key, pending_.plain, n, false, pending_.value, false, pending_.doc);
    } else {
        continued_.push_back(std::move(pending_.continued));
        key(pending_.key, pending_.plain, n, false, continued_.back(), true, pending_.doc);
    }
    line_ = here;
}

void Parser::finish() {
    end_value();
    add_waiting();
    if (options_.duplicates == Duplicates::Last) {
        deferred_.replay(writer_, counts_);
    }
}

void Parser::section_line(std::string_view s, std::size_t n, std::string_view doc) {
    const std::size_t close = s.find(']');
    current_valid_ = false;
    if (close == std::string_view::npos) {
        diags_.add(n, "missing \"]\" at the end of the section name", column(s) + s.size());
        return;
    }
    const std::string_view after = trim(s.substr(close + 1));
    if (!after.empty() && after[0] != ';' && after[0] != '#') {
        diags_.add(n, "unexpected text after \"]\"; only a \";\" or \"#\" comment may follow it",
                   column(after));
        return;
    }
    section(s.substr(1, close - 1), n, doc);
}

// `doc` goes to the section's namespace if this line is the first to name it.
void Parser::section(std::string_view inner, std::size_t n, std::string_view doc) {
    add_waiting();
    const std::string_view name = trim(inner);
    if (name.empty()) {
        diags_.add(n, "empty section name", column(inner));
        return;
    }
    // Dots at either end belong to the name (".ShellClassInfo"); only those between other
    // characters nest.
    const std::size_t first = std::min(name.find_first_not_of('.'), name.size());
    const std::size_t last = name.find_last_not_of('.');
    std::uint32_t ns = 0;
    std::size_t depth = 0;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = first < name.size() ? name.find('.', std::max(start, first)) : name.npos;
        if (dot != name.npos && dot > last) {
            dot = name.npos;
        }
        const std::string_view part =
            trim(name.substr(start, dot == std::string_view::npos ? name.npos : dot - start));
        if (part.empty()) {
            diags_.add(n, "empty part between dots in section name " + quote(name),
                       column(name.substr(start)));
            return;
        }
        if (++depth > max_section_depth) {
            diags_.add(n,
                       "section name nested more than " + std::to_string(max_section_depth) +
                           " levels deep",
                       column(part));
            return;
        }
        std::string_view id;
        if (!identifier(part, id)) {
            diags_.add(n,
                       "section name " + quote(part) +
                           " has non-ASCII bytes; use ASCII letters, digits and \"_\"",
                       column(part));
            return;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(declared_.size());
        const StoredName* other =
            table_.find_or_add(NameEntry{ns, index, id, part, static_cast<std::uint32_t>(n), true});
        if (other != nullptr) {
            if (!other->is_namespace() || other->name() != part) {
                clash(n, "section", part, *other);
                return;
            }
            ns = other->index();
        } else {
            ns = out_.add_namespace(ns, id, dot == std::string_view::npos ? doc : "");
            declared_.push_back(false);
        }
        if (dot == std::string_view::npos) {
            break;
        }
        start = dot + 1;
    }
    if (!declared_[ns]) {
        declared_[ns] = true;
        ++counts_.sections;
    }
    current_ = ns;
    current_valid_ = true;
}

// A key line: `text` is its value (continued: already joined), unless the key is bare.
void Parser::key(std::string_view name, bool plain, std::size_t n, bool bare, std::string_view text,
                 bool continued, std::string_view doc) {
    std::string_view id = name;
    if (!plain && !mapped_identifier(name, id)) {
        non_ascii_key(name, n, bare);
        return;
    }
    Value value;
    if (bare) {
        value.kind = ValueKind::Bool;
        value.boolean = true;
    } else if (!(continued ? string_value(text, value, value_error_)
                           : type_value(text, value, value_error_))) {
        // Where the value starts.
        diags_.add(n, std::move(value_error_), column(continued ? pending_.value : text));
        value_error_.clear();
        return;
    }
    if (current_valid_) {
        add(name, id, value, n, doc);
    }
}

void Parser::non_ascii_key(std::string_view name, std::size_t n, bool bare) {
    diags_.add(n,
               bare ? "key without a value " + quote(name) +
                          " has non-ASCII bytes; use ASCII letters, digits and \"_\", "
                          "or make the line a comment"
                    : "key name " + quote(name) +
                          " has non-ASCII bytes; use ASCII letters, digits and \"_\"",
               column(name));
}

void Parser::add(std::string_view key, std::string_view id, const Value& value, std::size_t n,
                 std::string_view doc) {
    const std::uint32_t hash = table_.hash_of(id);
    const bool far = table_.fetch(current_, hash);
    add_waiting();
    if (far) {
        waiting_ = Waiting{key, id, value, n, doc, line_, current_, hash};
    } else {
        add_now(key, id, value, n, doc, current_, hash);
    }
}

void Parser::add_the_waiting() {
    const Waiting& w = waiting_;
    const std::string_view here = line_;
    line_ = w.text;
    add_now(w.key, w.id, w.value, w.line, w.doc, w.ns, w.hash);
    waiting_.line = 0;
    line_ = here;
}

inline void Parser::add_now(std::string_view key, std::string_view id, const Value& value,
                            std::size_t n, std::string_view doc, std::uint32_t ns,
                            std::uint32_t hash) {
    const bool deferred = options_.duplicates == Duplicates::Last;
    const std::uint32_t number = deferred ? deferred_.next() : 0;
    const StoredName* other = table_.find_or_add(
        NameEntry{ns, number, id, key, static_cast<std::uint32_t>(n), false}, hash);
    if (other != nullptr) {
        given_again(key, id, value, n, doc, ns, *other);
        return;
    }
    out_.add_constant(ns, id, value, doc);
    if (!deferred) {
        ++counts_.constants;
        counts_.has_64_bit = counts_.has_64_bit || is_64_bit(value.kind);
    }
}

void Parser::given_again(std::string_view key, std::string_view id, const Value& value,
                         std::size_t n, std::string_view doc, std::uint32_t ns,
                         const StoredName& other) {
    if (other.is_namespace() || other.name() != key) {
        clash(n, "key", key, other);
    } else if (options_.duplicates == Duplicates::Error) {
        diags_.add(n,
                   "duplicate key " + quote(key) + " (first given" + line_ref(other.line()) +
                       "); remove one, or use --duplicates=first|last",
                   column(key));
    } else if (options_.duplicates == Duplicates::First) {
        diags_.note(n,
                    "duplicate key " + quote(key) + " dropped (first given" +
                        line_ref(other.line()) + ")",
                    column(key));
    } else {
        const auto found = latest_.find(other.index());
        const std::pair<std::size_t, std::uint32_t> replaced =
            found != latest_.end() ? found->second
                                   : std::make_pair(std::size_t{other.line()}, other.index());
        diags_.note(replaced.first,
                    "duplicate key " + quote(key) + " dropped (given again" + line_ref(n) + ")");
        deferred_.drop(replaced.second);
        out_.add_constant(ns, id, value, doc);
        latest_[other.index()] = {n, deferred_.last()};
    }
}

} // namespace

bool parse(std::string_view text, HeaderBuilder& writer, ParseCounts& counts,
           Diagnostics& diagnostics, const ParseOptions& options) {
    std::string decoded;
    std::vector<Diagnostic> decoding_errors;
    if (starts_with_utf16_bom(text)) {
        decoded = utf16_to_utf8(text, decoding_errors);
        text = decoded;
        counts.utf16 = true;
    }
    auto decoding_errors_before = [&, next = std::size_t{0}](std::size_t line) mutable {
        for (; next < decoding_errors.size() && decoding_errors[next].line < line; ++next) {
            diagnostics.add(decoding_errors[next].line, decoding_errors[next].message);
        }
    };
    // Room for as many names as a file of typical lines (16 bytes or more) holds, without a pass
    // over the text to count them; a file of shorter lines makes the tables grow.
    const std::size_t line_count = std::min<std::size_t>(text.size() / 16 + 64, 1 << 22);
    Parser parser(writer, counts, diagnostics, options, line_count, text.data() + text.size());
    LineReader lines(text);
    std::string_view line;
    bool complete = true;
    while (lines.next(line)) {
        if (writer.stopped() && diagnostics.empty()) {
            complete = false;
            break;
        }
        decoding_errors_before(lines.number());
        if (lines.had_nul()) {
            parser.end_value();
            diagnostics.add(lines.number(), "NUL byte in the line; is this a text file?");
            continue;
        }
        parser.line(line, lines.number(), lines.peek());
    }
    parser.finish();
    decoding_errors_before(static_cast<std::size_t>(-1));
    // A key's errors wait until its value ends, and with --duplicates=last a line is dropped
    // when a later one replaces it: the report lists them by line all the same.
    diagnostics.sort_by_line();
    return complete;
}

} // namespace keltrop
