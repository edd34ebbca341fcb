// The names declared in each namespace, to find duplicate keys and names that map to the same
// identifier in constant time. Each namespace has a hash table of its own, so that the lookups
// for one section stay within a small, recently used piece of memory. The hash is keyed with a
// random number drawn for each table, so that no file can be made whose names all collide.
#pragma once

#include "big_block.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace keltrop {

// A name as given to find_or_add.
struct NameEntry {
    std::uint32_t scope;         // namespace that holds the name
    std::uint32_t index;         // the namespace's index (namespaces only)
    std::string_view identifier; // the C++ identifier
    std::string_view name;       // as written in the file (one part of a dotted section name)
    std::uint32_t line;          // where it was first given
    bool is_namespace;
};

// A name as find_or_add returns it.
class StoredName {
public:
    StoredName() = default;
    StoredName(std::string_view identifier, std::string_view name, std::uint32_t line,
               std::uint32_t index, bool is_namespace)
        : identifier_(identifier), name_(name), line_(line), index_(index),
          is_namespace_(is_namespace) {}

    std::string_view identifier() const { return identifier_; }
    std::string_view name() const { return name_; }
    std::uint32_t line() const { return line_; }
    bool is_namespace() const { return is_namespace_; }
    std::uint32_t index() const { return index_; }

private:
    std::string_view identifier_;
    std::string_view name_;
    std::uint32_t line_ = 0;
    std::uint32_t index_ = 0;
    bool is_namespace_ = false;
};

class NameTable {
public:
    // `expected`: about how many names will be added (the table grows past it as needed).
    explicit NameTable(std::size_t expected = 0);
    // With a given key, for tests.
    NameTable(std::size_t expected, std::uint64_t key);

    // An identifier's hash under a key; the low bits choose the slot.
    // Inline: it is on the path of every key.
    static std::uint32_t hash(std::string_view identifier, std::uint64_t key);
    // The longest run of slots a lookup has gone through so far.
    std::uint32_t longest_probe() const { return longest_probe_; }

    // The name with the same scope and identifier if there is one; otherwise adds `entry` and
    // returns nullptr. The views must outlive the table; the pointer lives until the next call.
    const StoredName* find_or_add(const NameEntry& entry) {
        return find_or_add(entry, hash_of(entry.identifier));
    }
    // The same with the identifier's hash_of().
    const StoredName* find_or_add(const NameEntry& entry, std::uint32_t hash);
    std::uint32_t hash_of(std::string_view identifier) const { return hash(identifier, key_); }
    // Whether the table of `scope` is too large to stay in the cache; if so, the memory of the
    // slot for `hash` is fetched meanwhile, for a find_or_add a little later.
    bool fetch(std::uint32_t scope, std::uint32_t hash) const {
        if (scope >= scope_count_ || scopes_[scope].size < far_table) {
            return false;
        }
        __builtin_prefetch(scopes_[scope].slots + (hash & (scopes_[scope].size - 1)));
        return true;
    }

private:
    // A name as the table keeps it: 8 bytes, as there is one for every line of the file. A key
    // whose identifier is its name (nearly all) is where its name is, as a distance from the
    // first name seen (the names of one file lie close together), its size, and its line as a
    // distance from that of the first of each run of 1024 entries (names come in the order of
    // their lines); any other name, each namespace and each with an index is kept whole in
    // `others_`.
    // The three fields are one word, put together in a register and stored whole: a store of
    // each part, read back as one word, would stall the processor.
    class Entry {
    public:
        Entry(std::int32_t distance, std::uint16_t size, std::uint16_t line)
            : bits_(std::uint64_t{static_cast<std::uint32_t>(distance)} |
                    std::uint64_t{size} << 32 | std::uint64_t{line} << 48) {}
        // Or, when size() is 0, the index of the name in others_.
        std::int32_t distance() const {
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits_));
        }
        std::uint16_t size() const { return static_cast<std::uint16_t>(bits_ >> 32); }
        std::uint16_t line() const { return static_cast<std::uint16_t>(bits_ >> 48); }

    private:
        std::uint64_t bits_;
    };
    static constexpr std::size_t run_bits = 10;
    std::vector<std::uint32_t> run_lines_; // line of the first entry of each run

    // A slot: 0 when empty; else the entry's index + 1, and for the first 2^26 entries 5 bits of
    // its hash (other than those that chose the slot) and a top bit saying so, so that most
    // names that are not the one looked for are passed over without reading them.
    static constexpr std::uint32_t tagged = 0x80000000u;
    static constexpr std::uint32_t tag_mask = 0x7C000000u;
    static constexpr std::uint32_t index_mask = 0x03FFFFFFu;
    static std::uint32_t tag_of(std::uint32_t hash) { return tagged | (hash & tag_mask); }
    static std::uint32_t slot_of(std::uint32_t entry, std::uint32_t tag) {
        return entry + 1 <= index_mask ? (entry + 1) | tag : entry + 1;
    }
    static std::uint32_t entry_of(std::uint32_t slot) {
        return ((slot & tagged) != 0 ? slot & index_mask : slot) - 1;
    }
    // A namespace's table: a power-of-two run of slots. While the namespace's names are one run
    // of entries (the keys of a section given in one piece), its table grows by reading them in
    // order, rather than in the order of the slots, each name far from the last.
    static constexpr std::uint32_t far_table = 1 << 16; // slots (256 KiB)
    static constexpr std::uint32_t scattered = 0xFFFFFFFFu;
    struct Scope {
        std::uint32_t* slots = nullptr;
        std::uint32_t size = 0;
        std::uint32_t count = 0;
        std::uint32_t first = scattered; // the first of its entries, if they are one run
    };

    std::string_view identifier_of(const Entry& e) const;
    StoredName stored(const Entry& e) const;
    void grow(Scope& scope, bool for_keys);

    std::vector<Entry, BigAllocator<Entry>> entries_;
    std::vector<StoredName> others_;
    const char* base_ = nullptr; // the first name seen
    // The tables' slots, zeroed, in blocks that are never moved: a table that grows moves to
    // the newest block and leaves its old run unused.
    std::uint32_t* new_slots(std::size_t n);
    std::vector<BigBlock> pool_;
    std::size_t pool_used_ = 0; // slots of the newest block
    std::vector<Scope> scopes_;
    std::uint32_t scope_count_ = 0; // scopes_.size(), without a division by the size of a Scope
    std::uint32_t key_scope_ = 0;   // the scope of the last key
    std::uint32_t keys_before_ = 0; // names in the scope that held keys before that one
    std::uint64_t key_;
    std::uint32_t first_file_table_; // slots at least, when the file level's table is made
    std::uint32_t longest_probe_ = 0;
    StoredName found_;
};

inline std::uint32_t NameTable::hash(std::string_view identifier, std::uint64_t key) {
    // Eight bytes at a time, each word mixed in by a multiplication; the last word overlaps the
    // one before (or, for a short name, is put together byte by byte). The key goes in first, so
    // that which names share a slot depends on it at every step.
    const char* p = identifier.data();
    const std::size_t n = identifier.size();
    std::uint64_t h = (key ^ n) * 0x9E3779B97F4A7C15u;
    h ^= h >> 32;
    std::uint64_t w = 0;
    if (n >= 8) {
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            std::memcpy(&w, p + i, 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9u;
            h ^= h >> 31;
        }
        std::memcpy(&w, p + n - 8, 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
    }
    h = (h ^ w) * 0x94D049BB133111EBu;
    h ^= h >> 29;
    h = (h ^ key) * 0xBF58476D1CE4E5B9u;
    return static_cast<std::uint32_t>(h >> 32);
}

} // namespace keltrop
