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

// A table grows by reading a namespace's names in the order they came while they are one run,
// and from its old slots once names of another namespace came between: either way it must keep
// every name of its own and none of another's.
TEST(NameTable, GrowthKeepsEachNamespacesNames) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::uint32_t, std::size_t>> runs; // namespace, names in a row
    };
    const Case cases[] = {
        {"one run", {{1, 3000}}},
        {"one run that outgrows the cache", {{1, 40000}}},
        {"a run, another namespace, the first again", {{1, 1500}, {2, 1500}, {1, 1500}}},
        {"one name of another in between", {{1, 700}, {2, 1}, {1, 2300}}},
        {"taking turns", {{1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 1}, {1, 1}, {2, 2000}}},
    };
    for (const Case& c : cases) {
        std::size_t total = 0;
        for (const auto& run : c.runs) {
            total += run.second;
        }
        // Each namespace numbers its names from 0, so that both have the same names.
        std::vector<std::string> names;
        names.reserve(total);
        std::vector<std::pair<std::uint32_t, std::uint32_t>> added; // namespace, line
        std::size_t next[3] = {};
        NameTable table(0, 0x5DEECE66Du);
        for (const auto& run : c.runs) {
            for (std::size_t k = 0; k < run.second; ++k) {
                names.push_back("name_" + std::to_string(next[run.first]++));
                const std::uint32_t line = static_cast<std::uint32_t>(names.size());
                ASSERT_EQ(table.find_or_add(
                              NameEntry{run.first, 0, names.back(), names.back(), line, false}),
                          nullptr)
                    << c.what << ": " << names.back() << " in " << run.first;
                added.emplace_back(run.first, line);
            }
        }
        for (std::size_t k = 0; k < names.size(); ++k) {
            const StoredName* found =
                table.find_or_add(NameEntry{added[k].first, 0, names[k], names[k], 0, false});
            ASSERT_NE(found, nullptr) << c.what << ": " << names[k] << " in " << added[k].first;
            EXPECT_EQ(found->line(), added[k].second) << c.what << ": " << names[k];
        }
        // Names beyond those given in a namespace are new there.
        for (std::uint32_t ns : {1u, 2u}) {
            const std::string beyond = "name_" + std::to_string(next[ns]);
            EXPECT_EQ(table.find_or_add(NameEntry{ns, 0, beyond, beyond, 0, false}), nullptr)
                << c.what << ": " << beyond << " in " << ns;
        }
    }
}

} // namespace
} // namespace keltrop
