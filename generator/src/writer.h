// Writes the C++ header while the settings file is read: a first comment line naming the
// settings file, an include guard, one namespace for the whole file with the sections nested in
// it, and the constants in source order. Pure ASCII, '\n' line endings and no time stamp: the
// same input gives the same bytes.
//
// Each line is spelt straight into a chunk of 256 KiB, which goes to a sink when full. That
// needs the sections to keep together: once a namespace gets more after it was closed (a section
// given again after others, or "[A.C]" after "[A]" and "[B]"), what was sent is of no use. The
// writer then stops, and so does the parser (unless it has found errors, which it goes on to
// report); the file is read again from the start by a writer that holds what it is given,
// keeping for each namespace the list of its pieces, and spells the header in the order of the
// namespace tree at the end (write_header() does both). It holds each constant as it came, not
// spelt: half the bytes, and the spelling goes on while the sink takes the chunks before.
#pragma once

#include "big_block.h"
#include "header_builder.h"
#include "spelling.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keltrop {

// Where the header goes.
class ChunkSink {
public:
    virtual ~ChunkSink() = default;
    // False when the chunk could not be taken; the writer then sends no more. The chunk's bytes
    // stay as they are until the next call (so a sink may go on with them after it returns).
    virtual bool write(std::string_view chunk) = 0;
    // Forgets everything written so far: the header starts again.
    virtual void restart() = 0;
    // Returns once the sink is done with every chunk it was given (their memory may then go).
    virtual void settle() {}
};

class HeaderWriter : public HeaderBuilder {
public:
    enum class Order { AsRead, Held };

    // `source_name`: the settings file's name as the first comment shows it; `form`: how the
    // header is framed and spelt. Held, the names and values that lie in `text` (the settings
    // file's text, which must outlive finish()) are kept where they are, and any others copied.
    // As read, once `coming_back` is set (by another thread that looked ahead) the writer stops
    // at the end of its chunk, as it would where a namespace comes back.
    HeaderWriter(std::string_view source_name, const HeaderForm& form, ChunkSink& sink, Order order,
                 std::string_view text = {}, const std::atomic<bool>* coming_back = nullptr);
    ~HeaderWriter() override { sink_.settle(); }
    HeaderWriter(const HeaderWriter&) = delete;
    HeaderWriter& operator=(const HeaderWriter&) = delete;

    std::uint32_t add_namespace(std::uint32_t parent, std::string_view identifier,
                                std::string_view doc) override;
    void add_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                      std::string_view doc) override;

    // Ends the header and sends what is left. False if the writer stopped (see in_order()) or
    // the sink failed.
    bool finish();
    // False once a namespace got more after it was closed, or `coming_back` was set (never when
    // held).
    bool in_order() const { return in_order_; }

private:
    static constexpr std::uint32_t none = 0xFFFFFFFFu;
    struct Span { // of lines_
        std::uint32_t at;
        std::uint32_t size;
    };
    struct Namespace {
        std::uint32_t depth; // indentation of what it holds
        bool open;           // as read: between its opening and closing lines
    };
    struct Held {            // a namespace held in memory
        Span open_line;      // "namespace X {\n", indented
        Span close_line;     // "}  // namespace X\n"
        std::uint32_t first; // its pieces
        std::uint32_t last;
    };
    // Where a name or value is held: in the settings file's text, or in `copies_`.
    struct Place {
        std::uint32_t at;
        std::uint32_t size;
    };
    // A constant as it came: 28 bytes, about half of its spelt line, as its name and value
    // mostly stay where they are in the settings file's text.
    struct Constant {
        Place identifier;
        Place text;
        std::uint32_t magnitude[2]; // low, high: no 8-byte alignment to pad for
        ValueKind kind;
        std::uint8_t flags;
    };
    enum : std::uint8_t {
        negative = 1,
        hex = 2,
        boolean = 4,
        identifier_copied = 8,
        text_copied = 16,
    };
    struct Piece {
        enum Kind : std::uint32_t { Lines, Constants, Namespace } kind;
        std::uint32_t first; // of lines_, of constants_, or the namespace
        std::uint32_t size;  // bytes or constants
        std::uint32_t next;
    };

    // Where `n` bytes can be written.
    char* room(std::size_t n) {
        return static_cast<std::size_t>(end_ - free_) >= n ? free_ : more_room(n);
    }
    char* more_room(std::size_t n);
    void put(std::string_view text);
    Span keep_line(std::string_view text);
    std::string_view line(Span span) const { return {lines_.data() + span.at, span.size}; }
    bool enter(std::uint32_t ns);
    void send();
    [[gnu::noinline]] void add_other_constant(std::uint32_t ns, std::string_view identifier,
                                              const Value& value, std::string_view doc);
    void spell(std::size_t depth, std::string_view identifier, const Value& value,
               std::string_view doc);
    void append_piece(std::uint32_t ns, Piece piece);
    Place hold(std::string_view text, std::uint8_t& flags, std::uint8_t copied);
    void hold_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                       std::string_view doc);
    void spell_held();

    ChunkSink& sink_;
    const Order order_;
    const std::atomic<bool>* const coming_back_;
    // Two blocks, each sent and used again in turn.
    BigBlock blocks_[2];
    int active_ = 0;        // the block in use
    char* start_ = nullptr; // of what the block in use holds that was not sent
    char* free_ = nullptr;
    char* end_ = nullptr;
    std::string epilogue_;
    Style style_;
    std::vector<Namespace> namespaces_;
    std::vector<Held> held_;
    std::string lines_;                     // held: namespaces' opening and closing lines
    std::vector<std::uint32_t> open_;       // as read: the open namespaces, the file level first
    std::string closing_;                   // and their closing lines, the innermost last,
    std::vector<std::uint32_t> closing_at_; // each starting here
    std::string scratch_;
    std::vector<Piece> pieces_;
    std::string_view text_; // held: the settings file's text
    std::vector<Constant, BigAllocator<Constant>> constants_;
    std::string copies_;
    bool in_order_ = true;
    bool sink_ok_ = true;
};

// Parses `input` and writes its header to `sink`: as read when the sections keep together, or
// else held, after a restart of the sink. Nothing of use reaches the sink when there are errors.
// False if there are errors or the sink failed. `coming_back`, if given, may be set by another
// thread that finds a section coming back further on (find_section_coming_back()): the reading
// as read then stops early.
class Diagnostics;
struct ParseCounts;
struct ParseOptions;
bool write_header(std::string_view input, std::string_view source_name, const HeaderForm& form,
                  ChunkSink& sink, const ParseOptions& options, ParseCounts& counts,
                  Diagnostics& errors, const std::atomic<bool>* coming_back = nullptr);

} // namespace keltrop
