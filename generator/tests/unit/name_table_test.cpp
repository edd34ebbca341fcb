// The name table under names made to collide: whoever makes a file cannot know the table's key,
// so names chosen to share a slot under one key spread out under another.
#include "name_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keltrop {
namespace {

// Names whose hashes under `key` agree in their low 12 bits: one slot in any table of up to
// 4096 slots.
std::vector<std::string> colliding_names(std::uint64_t key, std::size_t count) {
    std::vector<std::string> names;
    for (std::uint64_t i = 0; names.size() < count; ++i) {
        std::string name = "key_" + std::to_string(i);
        if ((NameTable::hash(name, key) & 0xFFF) == 0) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::uint32_t longest_probe(NameTable& table, const std::vector<std::string>& names) {
    std::uint32_t line = 0;
    for (const std::string& name : names) {
        EXPECT_EQ(table.find_or_add(NameEntry{0, 0, name, name, ++line, false}), nullptr);
    }
    // Each is found again.
    for (const std::string& name : names) {
        const StoredName* found = table.find_or_add(NameEntry{0, 0, name, name, 0, false});
        EXPECT_NE(found, nullptr);
        if (found != nullptr) {
            EXPECT_EQ(found->name(), name);
        }
    }
    return table.longest_probe();
}

TEST(NameTable, ProbeChainsStayShortUnderCollidingNames) {
    const std::uint64_t attacked_key = 0x0123456789ABCDEFu;
    const std::vector<std::string> names = colliding_names(attacked_key, 1000);
    NameTable attacked(0, attacked_key);
    EXPECT_GE(longest_probe(attacked, names), 900u); // the names do collide under that key
    // Under any other key they spread out. Fixed keys, so that the bound is checked the same
    // way on every run; the program's own key is random.
    for (const std::uint64_t other :
         {std::uint64_t{0xFEDCBA9876543210u}, std::uint64_t{0x9E3779B97F4A7C15u}, std::uint64_t{1},
          std::uint64_t{42}}) {
        NameTable other_key(0, other);
        EXPECT_LE(longest_probe(other_key, names), 24u) << std::hex << other;
    }
}

TEST(NameTable, DuplicatesAndScopes) {
    NameTable table;
    EXPECT_EQ(table.find_or_add(NameEntry{0, 0, "a_b", "a-b", 1, false}), nullptr);
    EXPECT_EQ(table.find_or_add(NameEntry{1, 0, "a_b", "a_b", 2, false}), nullptr);
    const StoredName* same = table.find_or_add(NameEntry{0, 0, "a_b", "a_b", 3, false});
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(same->name(), "a-b");
    EXPECT_EQ(same->line(), 1u);
}

} // namespace
} // namespace keltrop
