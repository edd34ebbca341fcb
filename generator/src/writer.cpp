#include "writer.h"

#include "diagnostics.h"
#include "parser.h"
#include "spelling.h"

#include <cstring>

namespace keltrop {
namespace {

// As read, a chunk is sent once it holds this much (256 KiB: large enough for few writes, small
// enough to stay in the cache). Held, blocks double from the first size to
// the last: small files take little memory, large ones few blocks.
constexpr std::size_t chunk_size = std::size_t(256) << 10;
constexpr std::size_t first_block_size = std::size_t(64) << 10;
constexpr std::size_t last_block_size = std::size_t(32) << 20;

} // namespace

HeaderWriter::HeaderWriter(std::string_view source_name, const HeaderForm& form, ChunkSink& sink,
                           Order order)
    : sink_(sink), order_(order), epilogue_(spell_epilogue(form)), style_(form.style) {
    if (order_ == Order::AsRead) {
        blocks_.resize(2);
    }
    namespaces_.push_back(Namespace{0, true});
    if (order_ == Order::Held) {
        held_.push_back(Held{{}, {}, none, none});
    }
    open_.push_back(file_level);
    closing_at_.push_back(0);
    const std::string prologue = spell_prologue(source_name, form);
    put(prologue);
    if (order_ == Order::Held) {
        append_piece(file_level,
                     Piece{std::string_view(free_ - prologue.size(), prologue.size()), none, none});
    }
}

HeaderWriter::Span HeaderWriter::keep_line(std::string_view text) {
    const Span span{static_cast<std::uint32_t>(lines_.size()),
                    static_cast<std::uint32_t>(text.size())};
    lines_ += text;
    return span;
}

char* HeaderWriter::more_room(std::size_t n) {
    std::size_t size = chunk_size + (std::size_t(16) << 10);
    if (order_ == Order::AsRead) {
        // The sink may read the chunk sent last until it gets the next one: each goes to the
        // other of two blocks.
        send();
        active_ ^= 1;
        if (blocks_[active_].size() < n) {
            blocks_[active_] = BigBlock(n > size ? n : size);
        }
        start_ = free_ = blocks_[active_].data();
        end_ = free_ + blocks_[active_].size();
        return free_;
    } else {
        size = blocks_.empty() ? first_block_size : blocks_.back().size() * 2;
        size = size > last_block_size ? last_block_size : size;
    }
    blocks_.emplace_back(n > size ? n : size);
    start_ = free_ = blocks_.back().data();
    end_ = free_ + blocks_.back().size();
    return free_;
}

void HeaderWriter::put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    free_ += text.size();
}

void HeaderWriter::send() {
    if (free_ != start_) {
        sink_ok_ = sink_ok_ && sink_.write(std::string_view(start_, free_ - start_));
    }
    start_ = free_;
}

bool HeaderWriter::enter(std::uint32_t ns) {
    if (!in_order_ || !namespaces_[ns].open) {
        in_order_ = false;
        stop();
        return false;
    }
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
    if (piece.child == none && n.last != none) {
        Piece& last = pieces_[n.last];
        if (last.child == none && last.text.data() + last.text.size() == piece.text.data()) {
            last.text = std::string_view(last.text.data(), last.text.size() + piece.text.size());
            return;
        }
    }
    const std::uint32_t index = static_cast<std::uint32_t>(pieces_.size());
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
    namespaces_.push_back(Namespace{depth + 1, false});
    if (order_ == Order::Held) {
        const Span open_line = keep_line(scratch_);
        scratch_.clear();
        spell_close(scratch_, depth, identifier);
        held_.push_back(Held{open_line, keep_line(scratch_), none, none});
        append_piece(parent, Piece{{}, index, none});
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
    // As read, a constant nearly always goes to the namespace open last.
    if (order_ == Order::AsRead && (ns != open_.back() || !in_order_) && !enter(ns)) {
        return;
    }
    const std::size_t depth = namespaces_[ns].depth;
    char* start;
    if (doc.empty()) {
        start = room(max_constant_size(depth, identifier, value));
        free_ = spell_constant(start, depth, identifier, value, style_);
    } else {
        scratch_.clear();
        spell_doc(scratch_, depth, doc);
        start = room(scratch_.size() + max_constant_size(depth, identifier, value));
        std::memcpy(start, scratch_.data(), scratch_.size());
        free_ = spell_constant(start + scratch_.size(), depth, identifier, value, style_);
    }
    if (order_ == Order::Held) {
        append_piece(ns, Piece{std::string_view(start, static_cast<std::size_t>(free_ - start)),
                               none, none});
    }
}

void HeaderWriter::send_held() {
    // Depth-first through the namespaces, without recursion: a stack of the pieces to go on from.
    // The chunks alternate between two strings, as the sink may read one until it gets the next.
    std::string chunks[2];
    int active = 0;
    chunks[0].reserve(chunk_size);
    const auto add = [&](std::string_view text) {
        std::string& out = chunks[active];
        out.append(text.data(), text.size());
        if (out.size() >= chunk_size) {
            sink_ok_ = sink_ok_ && sink_.write(out);
            active ^= 1;
            chunks[active].clear();
            chunks[active].reserve(chunk_size);
        }
    };
    std::vector<std::uint32_t> stack{held_[file_level].first};
    std::vector<std::uint32_t> open{file_level};
    while (!stack.empty()) {
        const std::uint32_t p = stack.back();
        if (p == none) {
            stack.pop_back();
            if (open.back() != file_level) {
                add(line(held_[open.back()].close_line));
            }
            open.pop_back();
            continue;
        }
        const Piece& piece = pieces_[p];
        stack.back() = piece.next;
        if (piece.child == none) {
            add(piece.text);
        } else {
            const Held& child = held_[piece.child];
            add(line(child.open_line));
            stack.push_back(child.first);
            open.push_back(piece.child);
        }
    }
    add(epilogue_);
    sink_ok_ = sink_ok_ && sink_.write(chunks[active]);
    sink_.settle(); // before the chunks go
}

bool HeaderWriter::finish() {
    if (order_ == Order::AsRead) {
        if (!enter(file_level)) {
            return false;
        }
        put(epilogue_);
        send();
        return sink_ok_;
    }
    send_held();
    return sink_ok_;
}

bool write_header(std::string_view input, std::string_view source_name, const HeaderForm& form,
                  ChunkSink& sink, const ParseOptions& options, ParseCounts& counts,
                  Diagnostics& errors) {
    {
        HeaderWriter writer(source_name, form, sink, HeaderWriter::Order::AsRead);
        const bool complete = parse(input, writer, counts, errors, options);
        if (complete && !errors.empty()) {
            return false;
        }
        if (complete && writer.in_order()) {
            return writer.finish();
        }
    }
    // Out of order: the file is read again from the start (the first reading stopped where it
    // found that), and what it says holds.
    sink.restart();
    counts = ParseCounts();
    errors = Diagnostics();
    HeaderWriter writer(source_name, form, sink, HeaderWriter::Order::Held);
    parse(input, writer, counts, errors, options);
    return errors.empty() && writer.finish();
}

} // namespace keltrop
