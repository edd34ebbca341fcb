// The sink that passes chunks on from a thread of its own: every chunk arrives, whole and in
// order; a chunk that could not be passed on fails the writes after it until a restart.
#include "background_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keltrop {
namespace {

struct Recorder : ChunkSink {
    bool write(std::string_view chunk) override {
        text.append(chunk.data(), chunk.size());
        return ++chunks != fail_at;
    }
    void restart() override {
        text.clear();
        ++restarts;
    }
    std::string text;
    int chunks = 0;
    int fail_at = -1; // the chunk (from 1) that fails
    int restarts = 0;
};

TEST(BackgroundSink, PassesEveryChunkInOrder) {
    Recorder inner;
    std::string expected;
    {
        BackgroundSink sink(inner);
        std::string buffers[2]; // a chunk stays until the next call
        for (int i = 0; i < 2000; ++i) {
            std::string& b = buffers[i % 2];
            b.assign(static_cast<std::size_t>(i % 97) + 1, static_cast<char>('a' + i % 26));
            expected += b;
            ASSERT_TRUE(sink.write(b));
        }
        sink.settle();
        EXPECT_EQ(inner.text, expected);
    }
    EXPECT_EQ(inner.chunks, 2000);
}

TEST(BackgroundSink, AFailureStopsTheWritesAfterItUntilARestart) {
    Recorder inner;
    inner.fail_at = 3;
    BackgroundSink sink(inner);
    const std::string chunks[] = {"one ", "two ", "three ", "four ", "five "};
    EXPECT_TRUE(sink.write(chunks[0]));
    EXPECT_TRUE(sink.write(chunks[1]));
    EXPECT_TRUE(sink.write(chunks[2])); // fails on the thread: the next call says so
    EXPECT_FALSE(sink.write(chunks[3]));
    EXPECT_FALSE(sink.write(chunks[4]));
    sink.settle();
    EXPECT_EQ(inner.text, "one two three ");
    sink.restart();
    EXPECT_EQ(inner.restarts, 1);
    EXPECT_TRUE(sink.write(chunks[4]));
    sink.settle();
    EXPECT_EQ(inner.text, "five ");
}

} // namespace
} // namespace keltrop
