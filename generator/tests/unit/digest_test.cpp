// The digest over a header and its inputs, and the line that ends every header: pieces of any
// size give the same digest, any change another; only a line exactly as written is found.
#include "digest.h"
#include "header_digest.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

namespace keltrop {
namespace {

// Adds the whole buffer in one call and returns the hex; it is the reference for the split tests.
std::string digest_of(std::string_view bytes) {
    Digest d;
    d.add(bytes);
    return d.hex();
}

// Bytes with no pattern that would hide a fault of one lane or of the tail.
std::string sample(std::size_t size) {
    std::string s(size, '\0');
    // A fixed seed gives the same bytes on every run, so a failing split can be repeated.
    std::uint32_t x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        // Only the top eight bits of each step are kept.
        c = static_cast<char>(x >> 24);
    }
    return s;
}

TEST(Digest, PiecesOfAnySizeGiveTheSameDigest) {
    const std::string bytes = sample(150);
    const std::string whole = digest_of(bytes);
    // The digest prints as exactly 32 lowercase hex digits.
    ASSERT_EQ(whole.size(), 32u);
    EXPECT_EQ(whole.find_first_not_of("0123456789abcdef"), std::string::npos);
    // Split points i from 0 to 150, and j from i in steps of 7, cut the input into three pieces,
    // some of them empty. For i = 10 and j = 17 the pieces are 10, 7 and 133 bytes long, and they
    // must give the same hex as the whole.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        for (std::size_t j = i; j <= bytes.size(); j += 7) {
            Digest d;
            d.add(std::string_view(bytes).substr(0, i));
            d.add(std::string_view(bytes).substr(i, j - i));
            d.add(std::string_view(bytes).substr(j));
            ASSERT_EQ(d.hex(), whole) << i << " " << j;
        }
    }
    // hex() keeps the state: more may be added after.
    Digest d;
    d.add(std::string_view(bytes).substr(0, 40));
    d.hex();
    d.add(std::string_view(bytes).substr(40));
    EXPECT_EQ(d.hex(), whole);
}

TEST(Digest, EveryChangeGivesAnotherDigest) {
    const std::string bytes = sample(100); // three blocks and a tail
    // Each of the 100 bytes has its lowest and then its highest bit flipped, which makes 200
    // changed inputs besides the original; each one must give a new digest.
    std::set<std::string> seen = {digest_of(bytes)};
    std::size_t made = 1;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        for (const unsigned char bit : {0x01, 0x80}) {
            std::string changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ bit);
            seen.insert(digest_of(changed));
            ++made;
        }
    }
    // Lengths that differ only by zeros, which pad the tail; blocks swapped; nothing at all.
    for (const std::string& other :
         {std::string(), std::string(1, '\0'), std::string(32, '\0'), std::string(33, '\0'),
          bytes + '\0', bytes.substr(0, 99),
          bytes.substr(32, 32) + bytes.substr(0, 32) + bytes.substr(64)}) {
        seen.insert(digest_of(other));
        ++made;
    }
    // The inputs number 1 + 200 + 7 = 208, and any two equal digests among them would leave the
    // set smaller than that count.
    EXPECT_EQ(seen.size(), made);
    // Fields read back one way only.
    Digest a;
    // The two pairs of fields hold the same bytes "abc", so add_field must record where each field
    // ends for the digests to differ.
    a.add_field("ab");
    a.add_field("c");
    Digest b;
    b.add_field("a");
    b.add_field("bc");
    EXPECT_NE(a.hex(), b.hex());
}

TEST(DigestLine, OnlyALineAsWrittenIsFound) {
    // find_digest_line checks only the form of the line: 32 'a' digits are accepted although they
    // are not the digest of the body.
    const std::string hex(32, 'a');
    const std::string body = "#endif  // KELTROP_APP_H\n";
    const std::string line = "// keltrop 1.6.2.0 digest " + hex + ": 3 sections, 12 constants\n";
    // The line must be the last one in the header and end in a single LF. The version must be a
    // short non-empty word, and the digest must be 32 lowercase hex digits. The counts must be
    // decimal with no leading zero, must fit their type, and must agree in number with "section"
    // and "constant".
    const struct {
        const char* what;
        std::string header;
        bool found;
    } cases[] = {
        {"after the body", body + line, true},
        {"of another version",
         body + "// keltrop 2.0 digest " + hex + ": 3 sections, 12 constants\n", true},
        {"in the singular", body + "// keltrop 1.6.2.0 digest " + hex + ": 1 section, 1 constant\n",
         true},
        {"the whole file", line, true},
        {"none", body, false},
        {"empty", "", false},
        {"a line end alone", "\n", false},
        {"no line end", body + line.substr(0, line.size() - 1), false},
        {"CRLF", body + line.substr(0, line.size() - 1) + "\r\n", false},
        {"a line after it", body + line + "\n", false},
        {"a long last line", body + std::string(100000, '/') + line, false},
        {"a long version",
         body + "// keltrop " + std::string(300, '1') + " digest " + hex +
             ": 3 sections, 12 constants\n",
         false},
        {"31 digits",
         body + "// keltrop 1.6.2.0 digest " + hex.substr(1) + ": 3 sections, 12 constants\n",
         false},
        {"capital digits",
         body + "// keltrop 1.6.2.0 digest " + std::string(32, 'A') +
             ": 3 sections, 12 constants\n",
         false},
        {"a leading zero",
         body + "// keltrop 1.6.2.0 digest " + hex + ": 03 sections, 12 constants\n", false},
        {"the wrong plural",
         body + "// keltrop 1.6.2.0 digest " + hex + ": 1 sections, 12 constants\n", false},
        {"a count too large",
         body + "// keltrop 1.6.2.0 digest " + hex +
             ": 99999999999999999999 sections, 12 constants\n",
         false},
        {"no counts", body + "// keltrop 1.6.2.0 digest " + hex + "\n", false},
        {"more after the counts", body + line.substr(0, line.size() - 1) + " \n", false},
        {"no version", body + "// keltrop  digest " + hex + ": 3 sections, 12 constants\n", false},
    };
    for (const auto& c : cases) {
        DigestLine found;
        // at is set in advance so the test can show that a miss leaves it unchanged and a hit sets
        // it to the offset where "// keltrop" starts.
        found.at = 12345;
        EXPECT_EQ(find_digest_line(c.header, found), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(found.at, c.header.rfind("// keltrop")) << c.what;
        } else {
            EXPECT_EQ(found.at, 12345u) << c.what;
        }
    }
    DigestLine found;
    ASSERT_TRUE(find_digest_line(body + line, found));
    // A found line also returns its two counts.
    EXPECT_EQ(found.sections, 3u);
    EXPECT_EQ(found.constants, 12u);
}

TEST(DigestLine, EachInputOfTheRunChangesIt) {
    // Every field of this key, changed alone, must give a different line.
    const RunKey key{"k = 1\n", "app.ini", "app", "", Style::Cpp98, Duplicates::Error};
    const auto line = [](const RunKey& k, std::string_view body = "body\n", std::size_t n = 1) {
        Digest d;
        d.add(body);
        // The line depends on both start_digest(k) and the body digest d.
        return digest_line(start_digest(k), d, 0, n);
    };
    // A change to the body text or to the last argument also changes the line, so seen starts with
    // three entries.
    std::set<std::string> seen = {line(key), line(key, "body!\n"), line(key, "body\n", 2)};
    void (*const changes[])(RunKey&) = {
        [](RunKey& k) { k.settings = "k = 2\n"; },
        [](RunKey& k) { k.source = "app.cfg"; },
        [](RunKey& k) { k.name_bytes = "x95_"; },
        [](RunKey& k) { k.name_space = "cfg::app"; },
        [](RunKey& k) { k.style = Style::Cpp17; },
        [](RunKey& k) { k.duplicates = Duplicates::Last; },
    };
    for (const auto change : changes) {
        // Each change is applied to a fresh copy of key, so only one field differs from key at a
        // time.
        RunKey k = key;
        change(k);
        seen.insert(line(k));
    }
    // The total is three starting lines plus one for each change, and all of them must be
    // distinct.
    EXPECT_EQ(seen.size(), 3u + std::size(changes));
    DigestLine found;
    // A line written by digest_line must be found again by find_digest_line.
    EXPECT_TRUE(find_digest_line(line(key), found));
}

} // namespace
} // namespace keltrop
