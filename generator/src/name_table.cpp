#include "name_table.h"

#include "random_key.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace keltrop {
namespace {

constexpr std::uint32_t smallest_table = 8;
constexpr std::uint32_t largest_first_table = 64;

} // namespace

NameTable::NameTable(std::size_t expected) : NameTable(expected, random_key()) {}

NameTable::NameTable(std::size_t expected, std::uint64_t key)
    : key_(key), first_file_table_(static_cast<std::uint32_t>(
                     std::min<std::size_t>(expected / 8, std::size_t(1) << 20))) {
    entries_.reserve(expected);
    // Room for a section about every eight lines: growing these would copy them, each time into
    // memory that has never been touched.
    others_.reserve(expected / 8 + 16);
    scopes_.reserve(expected / 8 + 16);
    // Two slots a name to start with; more blocks when tables need more.
    pool_.emplace_back((expected * 2 + largest_first_table) * sizeof(std::uint32_t), true);
}

std::string_view NameTable::identifier_of(const Entry& e) const {
    if (e.size() == 0) {
        return others_[static_cast<std::uint32_t>(e.distance())].identifier();
    }
    return std::string_view(base_ + e.distance(), e.size());
}

StoredName NameTable::stored(const Entry& e) const {
    if (e.size() == 0) {
        return others_[static_cast<std::uint32_t>(e.distance())];
    }
    const std::string_view name(base_ + e.distance(), e.size());
    const std::size_t run = static_cast<std::size_t>(&e - entries_.data()) >> run_bits;
    return StoredName(name, name, run_lines_[run] + e.line(), 0, false);
}

std::uint32_t* NameTable::new_slots(std::size_t n) {
    if ((pool_used_ + n) * sizeof(std::uint32_t) > pool_.back().size()) {
        const std::size_t half = pool_.back().size() / 2 / sizeof(std::uint32_t);
        pool_.emplace_back((n > half ? n : half) * sizeof(std::uint32_t), true);
        pool_used_ = 0;
    }
    std::uint32_t* const slots = reinterpret_cast<std::uint32_t*>(pool_.back().data()) + pool_used_;
    pool_used_ += n;
    return slots;
}

void NameTable::grow(Scope& scope, bool for_keys) {
    std::uint32_t size = scope.size * 2;
    if (scope.size == 0) {
        // Sections tend to be alike: a new table for keys starts with room for as many as the
        // section before had, up to a limit, so that most tables never grow.
        size = smallest_table;
        while (for_keys && size < 2 * (keys_before_ + 1) && size < largest_first_table) {
            size *= 2;
        }
        // The file level holds the sections: its table starts with room for many, as growing
        // it would look up every section's name again, each far from the one before.
        while (&scope == &scopes_[0] && size < first_file_table_) {
            size *= 2;
        }
    }
    std::uint32_t* const fresh = new_slots(size);
    if (scope.first != scattered) {
        // In a table too large for the cache, each slot is fetched a few names before its name
        // goes in.
        constexpr std::uint32_t ahead = 8;
        std::uint32_t hashes[ahead];
        const std::uint32_t end = scope.first + scope.count;
        const bool far = size >= far_table;
        for (std::uint32_t e = scope.first; e != end && e != scope.first + ahead; ++e) {
            hashes[e % ahead] = hash(identifier_of(entries_[e]), key_);
        }
        for (std::uint32_t e = scope.first; e != end; ++e) {
            const std::uint32_t h = hashes[e % ahead];
            if (e + ahead < end) {
                const std::uint32_t next = hash(identifier_of(entries_[e + ahead]), key_);
                hashes[e % ahead] = next;
                if (far) {
                    __builtin_prefetch(fresh + (next & (size - 1)), 1);
                }
            }
            std::uint32_t i = h & (size - 1);
            while (fresh[i] != 0) {
                i = (i + 1) & (size - 1);
            }
            fresh[i] = slot_of(e, tag_of(h));
        }
        scope.slots = fresh;
        scope.size = size;
        return;
    }
    for (std::uint32_t k = 0; k < scope.size; ++k) {
        const std::uint32_t s = scope.slots[k];
        if (s != 0) {
            std::uint32_t i = hash(identifier_of(entries_[entry_of(s)]), key_) & (size - 1);
            while (fresh[i] != 0) {
                i = (i + 1) & (size - 1);
            }
            fresh[i] = s;
        }
    }
    scope.slots = fresh;
    scope.size = size;
}

const StoredName* NameTable::find_or_add(const NameEntry& entry, std::uint32_t h) {
    if (entry.scope >= scope_count_) {
        scopes_.resize(entry.scope + 1);
        scope_count_ = entry.scope + 1;
    }
    if (!entry.is_namespace && entry.scope != key_scope_) {
        keys_before_ = scopes_[key_scope_].count;
        key_scope_ = entry.scope;
    }
    Scope& scope = scopes_[entry.scope];
    if ((scope.count + 1) * 2 > scope.size) {
        grow(scope, !entry.is_namespace);
    }
    const std::string_view id = entry.identifier;
    std::uint32_t* const table = scope.slots;
    const std::uint32_t mask = scope.size - 1;
    const std::uint32_t tag = tag_of(h);
    std::uint32_t i = h & mask;
    std::uint32_t probe = 0;
    while (table[i] != 0) {
        const std::uint32_t slot = table[i];
        const Entry& e = entries_[entry_of(slot)];
        if (((slot & tagged) == 0 || (slot & ~index_mask) == tag) && identifier_of(e) == id) {
            found_ = stored(e);
            return &found_;
        }
        i = (i + 1) & mask;
        ++probe;
    }
    longest_probe_ = probe > longest_probe_ ? probe : longest_probe_;
    if (base_ == nullptr) {
        base_ = entry.name.data();
    }
    if ((entries_.size() & ((std::size_t(1) << run_bits) - 1)) == 0) {
        run_lines_.push_back(entry.line);
    }
    const std::ptrdiff_t distance = entry.name.data() - base_;
    const std::uint32_t line = entry.line - run_lines_.back();
    // (Unsigned: a name before the first, a line before its run's and an empty name wrap around
    // to sizes the checks refuse.)
    if (!entry.is_namespace && entry.index == 0 && id.data() == entry.name.data() &&
        id.size() == entry.name.size() &&
        static_cast<std::uint64_t>(distance) + 0x80000000u <= 0xFFFFFFFFu &&
        id.size() - 1 < 0xFFFF && line <= 0xFFFF) {
        entries_.push_back(Entry(static_cast<std::int32_t>(distance),
                                 static_cast<std::uint16_t>(id.size()),
                                 static_cast<std::uint16_t>(line)));
    } else {
        entries_.push_back(Entry(static_cast<std::int32_t>(others_.size()), 0, 0));
        others_.emplace_back(id, entry.name, entry.line, entry.index, entry.is_namespace);
    }
    const std::uint32_t added = static_cast<std::uint32_t>(entries_.size() - 1);
    if (scope.count == 0) {
        scope.first = added;
    } else if (scope.first != scattered && scope.first + scope.count != added) {
        scope.first = scattered;
    }
    table[i] = slot_of(added, tag);
    ++scope.count;
    return nullptr;
}

} // namespace keltrop
