/*
 * Writes the header to a sink in chunks, in one of two orders. As read, namespaces and constants
 * are spelt straight into the active chunk, while a stack of open namespaces and their closing
 * lines tracks what to close before the next line; this holds only while no closed namespace gets
 * more. Held, each namespace keeps a linked list of pieces (documentation lines, nested
 * namespaces, runs of constants), which finish() spells depth-first. write_header() tries as read
 * and, once the order is lost, parses again held.
 */
#include "writer.h"

#include "diagnostics.h"
#include "parser.h"
#include "spelling.h"

#include <algorithm>
#include <cstring>

namespace keltrop {
namespace {

// A chunk is sent once it holds this much (256 KiB: large enough for few writes, small enough to
// stay in the cache).
constexpr std::size_t chunk_size = std::size_t(256) << 10;

} // namespace

HeaderWriter::HeaderWriter(std::string_view source_name, const HeaderForm& form, ChunkSink& sink,
                           Order order, std::string_view text, const std::atomic<bool>* coming_back)
    : sink_(sink), order_(order), coming_back_(coming_back), epilogue_(spell_epilogue(form)),
      style_(form.style), text_(text) {
    namespaces_.push_back(Namespace{0, true});
    if (order_ == Order::Held) {
        // The file level's held entry has no lines: its closing is the epilogue, not a kept line.
        held_.push_back(Held{{}, {}, none, none});
        // Room for a constant for about every line of typical length (as the parser's name
        // table), so that it seldom grows.
        constants_.reserve(std::min<std::size_t>(text.size() / 24 + 16, std::size_t(1) << 22));
    }
    open_.push_back(file_level);
    // closing_at_ runs beside open_, giving where in closing_ each open namespace's closing line
    // starts.
    closing_at_.push_back(0);
    put(spell_prologue(source_name, form));
}

// An offset and size stay valid when lines_ grows, which a view into it would not.
HeaderWriter::Span HeaderWriter::keep_line(std::string_view text) {
    const Span span{static_cast<std::uint32_t>(lines_.size()),
                    static_cast<std::uint32_t>(text.size())};
    lines_ += text;
    return span;
}

char* HeaderWriter::more_room(std::size_t n) {
    // The sink may read the chunk sent last until it gets the next one: each goes to the other
    // of two blocks.
    const std::size_t size = chunk_size + (std::size_t(16) << 10);
    // Checked once per chunk: when the scout has seen a namespace come back, in_order_ is cleared,
    // so in_order() sends write_header() to the held reading.
    if (coming_back_ != nullptr && in_order_ && coming_back_->load(std::memory_order_relaxed)) {
        in_order_ = false;
        stop();
    }
    send();
    active_ ^= 1;
    // A block too small for `n` is replaced by one at least that large: 300 KiB asked gives 300
    // KiB, 10 bytes the usual 272 KiB.
    if (blocks_[active_].size() < n) {
        blocks_[active_] = BigBlock(n > size ? n : size);
    }
    start_ = free_ = blocks_[active_].data();
    end_ = free_ + blocks_[active_].size();
    return free_;
}

void HeaderWriter::put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    free_ += text.size();
}

void HeaderWriter::send() {
    if (free_ != start_) {
        // Once a write fails, sink_ok_ stays false and later chunks skip the sink.
        sink_ok_ = sink_ok_ && sink_.write(std::string_view(start_, free_ - start_));
    }
    start_ = free_;
}

void HeaderWriter::spell(std::size_t depth, std::string_view identifier, const Value& value,
                         std::string_view doc) {
    if (doc.empty()) {
        free_ = spell_constant(room(max_constant_size(depth, identifier, value)), depth, identifier,
                               value, style_);
        return;
    }
    // Documentation has no fixed longest size, so it is spelt into scratch_ first and its length
    // added to the room asked for.
    scratch_.clear();
    spell_doc(scratch_, depth, doc);
    char* const start = room(scratch_.size() + max_constant_size(depth, identifier, value));
    std::memcpy(start, scratch_.data(), scratch_.size());
    free_ = spell_constant(start + scratch_.size(), depth, identifier, value, style_);
}

bool HeaderWriter::enter(std::uint32_t ns) {
    // A closed namespace getting more cannot be written as read; once in_order_ is false, every
    // later call fails here.
    if (!in_order_ || !namespaces_[ns].open) {
        in_order_ = false;
        stop();
        return false;
    }
    // Closes the namespaces opened after `ns`, innermost first, each with the tail of closing_
    // from its offset. Example: with app and app::net open, entering app writes net's closing line
    // and marks net closed for good.
    while (open_.back() != ns) {
        put(std::string_view(closing_).substr(closing_at_.back()));
        namespaces_[open_.back()].open = false;
        open_.pop_back();
        closing_.resize(closing_at_.back());
        closing_at_.pop_back();
    }
    return true;
}

void HeaderWriter::append_piece(std::uint32_t ns, Piece piece) {
    Held& n = held_[ns];
    if (piece.kind != Piece::Namespace && n.last != none) {
        Piece& last = pieces_[n.last];
        // Example: constants 5, 6 and 7 added in a row to one namespace become one piece {5, size
        // 3}; a constant elsewhere between them keeps them apart.
        if (last.kind == piece.kind && last.first + last.size == piece.first) {
            last.size += piece.size;
            return;
        }
    }
    const std::uint32_t index = static_cast<std::uint32_t>(pieces_.size());
    piece.next = none;
    pieces_.push_back(piece);
    if (n.last == none) {
        n.first = index;
    } else {
        pieces_[n.last].next = index;
    }
    n.last = index;
}

std::uint32_t HeaderWriter::add_namespace(std::uint32_t parent, std::string_view identifier,
                                          std::string_view doc) {
    const std::uint32_t index = static_cast<std::uint32_t>(namespaces_.size());
    const std::uint32_t depth = namespaces_[parent].depth;
    scratch_.clear();
    spell_doc(scratch_, depth, doc);
    spell_open(scratch_, depth, identifier);
    // A new namespace starts closed; only entering its parent as read opens it.
    namespaces_.push_back(Namespace{depth + 1, false});
    if (order_ == Order::Held) {
        const Span open_line = keep_line(scratch_);
        scratch_.clear();
        spell_close(scratch_, depth, identifier);
        // The opening line with its documentation and the closing line are kept now; the parent's
        // list gets a piece naming the new index.
        held_.push_back(Held{open_line, keep_line(scratch_), none, none});
        append_piece(parent, Piece{Piece::Namespace, index, 0, none});
    } else if (enter(parent)) {
        put(scratch_);
        namespaces_[index].open = true;
        open_.push_back(index);
        closing_at_.push_back(static_cast<std::uint32_t>(closing_.size()));
        spell_close(closing_, depth, identifier);
    }
    return index;
}

void HeaderWriter::add_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                                std::string_view doc) {
    // Nearly always: as read, to the namespace open last, without documentation, with room in the
    // chunk. Anything else is a call that ends this one, so that this path saves few registers.
    if (order_ == Order::AsRead && ns == open_.back() && in_order_ && doc.empty()) {
        const std::size_t depth = namespaces_[ns].depth;
        if (static_cast<std::size_t>(end_ - free_) >= max_constant_size(depth, identifier, value)) {
            free_ = spell_constant(free_, depth, identifier, value, style_);
            return;
        }
    }
    add_other_constant(ns, identifier, value, doc);
}

void HeaderWriter::add_other_constant(std::uint32_t ns, std::string_view identifier,
                                      const Value& value, std::string_view doc) {
    if (order_ == Order::Held) {
        hold_constant(ns, identifier, value, doc);
        return;
    }
    // A constant nearly always goes to the namespace open last.
    if ((ns != open_.back() || !in_order_) && !enter(ns)) {
        return;
    }
    spell(namespaces_[ns].depth, identifier, value, doc);
}

HeaderWriter::Place HeaderWriter::hold(std::string_view text, std::uint8_t& flags,
                                       std::uint8_t copied) {
    // Taken as unsigned, text before text_ wraps to a huge offset and fails the test, like text
    // past its end.
    const std::size_t at = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(text.data()) -
                                                    reinterpret_cast<std::uintptr_t>(text_.data()));
    if (at <= text_.size() && text.size() <= text_.size() - at) {
        return Place{static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size())};
    }
    // A name mapped to another, a value joined from several lines, or any of a UTF-16 file: the
    // parser's, gone when it ends.
    flags |= copied;
    const Place place{static_cast<std::uint32_t>(copies_.size()),
                      static_cast<std::uint32_t>(text.size())};
    copies_.append(text.data(), text.size());
    return place;
}

void HeaderWriter::hold_constant(std::uint32_t ns, std::string_view identifier, const Value& value,
                                 std::string_view doc) {
    if (!doc.empty()) {
        scratch_.clear();
        spell_doc(scratch_, namespaces_[ns].depth, doc);
        const Span span = keep_line(scratch_);
        append_piece(ns, Piece{Piece::Lines, span.at, span.size, none});
    }
    append_piece(ns,
                 Piece{Piece::Constants, static_cast<std::uint32_t>(constants_.size()), 1, none});
    std::uint8_t flags = static_cast<std::uint8_t>(
        (value.negative ? negative : 0) | (value.hex ? hex : 0) | (value.boolean ? boolean : 0));
    const Place name = hold(identifier, flags, identifier_copied);
    const Place text = hold(value.text, flags, text_copied);
    constants_.push_back(Constant{name,
                                  text,
                                  {static_cast<std::uint32_t>(value.magnitude),
                                   static_cast<std::uint32_t>(value.magnitude >> 32)},
                                  value.kind,
                                  flags});
}

void HeaderWriter::spell_held() {
    const char* const text = text_.data();
    const char* const copies = copies_.data();
    // Depth-first through the namespaces, without recursion: a stack of the pieces to go on from.
    std::vector<std::uint32_t> stack{held_[file_level].first};
    std::vector<std::uint32_t> open{file_level};
    while (!stack.empty()) {
        const std::uint32_t p = stack.back();
        if (p == none) {
            stack.pop_back();
            if (open.back() != file_level) {
                put(line(held_[open.back()].close_line));
            }
            open.pop_back();
            continue;
        }
        const Piece& piece = pieces_[p];
        // Advanced before a nested namespace is pushed, so coming back resumes after it.
        stack.back() = piece.next;
        if (piece.kind == Piece::Lines) {
            put(std::string_view(lines_.data() + piece.first, piece.size));
        } else if (piece.kind == Piece::Namespace) {
            put(line(held_[piece.first].open_line));
            stack.push_back(held_[piece.first].first);
            open.push_back(piece.first);
        } else {
            const std::size_t depth = namespaces_[open.back()].depth;
            const Constant* const end = constants_.data() + piece.first + piece.size;
            for (const Constant* c = constants_.data() + piece.first; c != end; ++c) {
                Value value;
                value.kind = c->kind;
                // Each view points into the input or copies_, by the flag hold() set.
                value.text = std::string_view(
                    ((c->flags & text_copied) != 0 ? copies : text) + c->text.at, c->text.size);
                value.magnitude = c->magnitude[0] | std::uint64_t{c->magnitude[1]} << 32;
                value.negative = (c->flags & negative) != 0;
                value.hex = (c->flags & hex) != 0;
                value.boolean = (c->flags & boolean) != 0;
                const std::string_view identifier(
                    ((c->flags & identifier_copied) != 0 ? copies : text) + c->identifier.at,
                    c->identifier.size);
                free_ = spell_constant(room(max_constant_size(depth, identifier, value)), depth,
                                       identifier, value, style_);
            }
        }
    }
}

bool HeaderWriter::finish() {
    if (order_ == Order::Held) {
        spell_held();
    } else if (!enter(file_level)) {
        return false;
    }
    put(epilogue_);
    send();
    return sink_ok_;
}

bool write_header(std::string_view input, std::string_view source_name, const HeaderForm& form,
                  ChunkSink& sink, const ParseOptions& options, ParseCounts& counts,
                  Diagnostics& errors, const std::atomic<bool>* coming_back) {
    {
        // Within these braces the first writer is gone before the sink restarts; it gets no text,
        // since as read nothing is held by offset.
        HeaderWriter writer(source_name, form, sink, HeaderWriter::Order::AsRead, {}, coming_back);
        const bool complete = parse(input, writer, counts, errors, options);
        // A complete reading with errors fails at once, in order or not.
        if (complete && !errors.empty()) {
            return false;
        }
        if (complete && writer.in_order()) {
            return writer.finish();
        }
    }
    // Out of order: the file is read again from the start (the first reading stopped where it
    // found that, or before), and what it says holds.
    sink.restart();
    // The second parse reports everything anew, so counts and errors from the first are dropped.
    counts = ParseCounts();
    errors = Diagnostics();
    // Given the input, hold() can keep names and values in it as offsets.
    HeaderWriter writer(source_name, form, sink, HeaderWriter::Order::Held, input);
    parse(input, writer, counts, errors, options);
    return errors.empty() && writer.finish();
}

} // namespace keltrop
