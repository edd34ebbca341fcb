// A fast 128-bit hash of a stream of bytes, for telling whether a header is still what a run would
// write: not for security. Four 64-bit lanes each take one word of every 32-byte block (multiply,
// rotate, multiply: a bijection of the lane for each word, so no input can wipe out what came
// before), and the end folds the lanes, the length and the tail into two words. Bytes may come in
// pieces of any size: the result depends only on their concatenation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace keltrop {

class Digest {
public:
    Digest();

    void add(std::string_view bytes);
    // A number as 8 bytes, and a field as its length then its bytes: a sequence of fields reads
    // back one way only.
    void add_number(std::uint64_t n);
    void add_field(std::string_view bytes) {
        add_number(bytes.size());
        add(bytes);
    }

    // The digest of what was added so far, as 32 lowercase hex digits (the state is kept, so more
    // may be added).
    std::string hex() const;

private:
    std::uint64_t lanes_[4];
    unsigned char tail_[32]; // a block not yet complete
    std::size_t tail_size_ = 0;
    std::uint64_t length_ = 0;
};

} // namespace keltrop
