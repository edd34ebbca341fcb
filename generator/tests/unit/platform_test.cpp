// Files mapped into memory: a file cut shorter while it is mapped reads as zeros past its new
// end, and says so, instead of ending the process.
#include "platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace keltrop {
namespace {

TEST(Platform, MappedFileCutShorter) {
    char templ[] = "/tmp/keltrop-map-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string path = std::string(templ) + "/big.ini";
    const std::string content(1 << 20, 'k');
    std::ofstream(path, std::ios::binary) << content;

    platform::File file;
    platform::FileKind kind;
    std::string reason;
    ASSERT_TRUE(file.open_read(path, kind, reason)) << reason;
    platform::Mapping mapping;
    bool too_large = false;
    ASSERT_TRUE(file.map(mapping, content.size(), too_large, reason)) << reason;
    EXPECT_EQ(mapping.data().substr(0, 4), "kkkk");
    EXPECT_FALSE(mapping.damaged());

    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    const std::string_view data = mapping.data();
    std::size_t zeros = 0;
    for (std::size_t i = 4096; i < data.size(); i += 4096) {
        zeros += data[i] == '\0' ? 1 : 0;
    }
    EXPECT_EQ(zeros, data.size() / 4096 - 1);
    EXPECT_TRUE(mapping.damaged());

    platform::Mapping small;
    EXPECT_FALSE(file.map(small, 100, too_large, reason));
    EXPECT_TRUE(too_large);
    std::system(("rm -rf '" + std::string(templ) + "'").c_str());
}

} // namespace
} // namespace keltrop
