/*
 * Tests ResamplePremultiplied on 32-bit pixels whose top byte is alpha and whose colour bytes are
 * already scaled by it. Equal sizes must return the picture unchanged. Doubling a row blends
 * neighbours into a ramp, and halving it averages them. At common DPI scales flat areas must stay
 * exactly flat and no colour byte may exceed alpha. Bad sizes give an empty result.
 */
#include "Resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
std::uint32_t Grey(std::uint32_t v) {
    // Opaque grey: alpha 0xFF and all three colour bytes set to v.
    return 0xFF000000u | v << 16 | v << 8 | v;
}
std::uint32_t Channel(std::uint32_t p, int c) {
    // Byte c of the pixel, counting from the low byte, so 3 is alpha.
    return (p >> (8 * c)) & 0xFF;
}
} // namespace

TEST(ResamplePremultiplied, SameSizeGivesThePictureBack) {
    std::vector<std::uint32_t> picture;
    for (std::uint32_t i = 0; i < 5 * 3; ++i)
        picture.push_back(i % 4 == 0 ? 0 : Grey(i * 17));
    EXPECT_EQ(ResamplePremultiplied(picture, 5, 3, 5, 3), picture);
}

TEST(ResamplePremultiplied, EnlargingBlendsNeighboursAndShrinkingAverages) {
    const struct {
        std::vector<std::uint32_t> row;
        int width;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        // Twice as wide: a black-white edge becomes a ramp, not a hard step.
        {{Grey(0), Grey(255)}, 4, {Grey(0), Grey(64), Grey(191), Grey(255)}},
        // Half as wide: both pixels count the same.
        {{Grey(0), Grey(255)}, 1, {Grey(128)}},
        // An opaque pixel beside a transparent one: coverage blends, colour stays premultiplied.
        {{0, 0xFFFFFFFF}, 4, {0, 0x40404040, 0xBFBFBFBF, 0xFFFFFFFF}},
    };
    // Grey(64) and Grey(191) are a quarter and three quarters of the way from 0 to 255, rounded.
    // The half-width case averages 127.5 to 128.
    for (const auto& c : cases)
        EXPECT_EQ(ResamplePremultiplied(c.row, static_cast<int>(c.row.size()), 1, c.width, 1),
                  c.expected)
            << "to width " << c.width;
}

TEST(ResamplePremultiplied, KeepsFlatAreasFlatAndColoursWithinAlphaAtDpiScales) {
    // The logo and the icon at 96 DPI, drawn at 72, 120, 144 and 192.
    const int sizes[][2] = {{88, 31}, {32, 32}};
    const int dpis[] = {72, 120, 144, 192};
    for (const auto& size : sizes) {
        const int w = size[0], h = size[1];
        std::vector<std::uint32_t> picture(static_cast<size_t>(w) * h, 0xFF336699);
        // A transparent hole and a half-transparent band inside.
        for (int y = 4; y < 10; ++y)
            for (int x = 4; x < 12; ++x)
                picture[static_cast<size_t>(y) * w + x] = x < 8 ? 0 : 0x80193350;
        for (int dpi : dpis) {
            // Integer division truncates, so the 88x31 logo at 72 DPI becomes 66x23.
            const int sw = w * dpi / 96, sh = h * dpi / 96;
            const std::vector<std::uint32_t> out = ResamplePremultiplied(picture, w, h, sw, sh);
            ASSERT_EQ(out.size(), static_cast<size_t>(sw) * sh) << w << "x" << h << " at " << dpi;
            // Both checked corners lie far from the hole and band in columns 4 to 11, rows 4 to 9.
            // They must keep the exact flat colour with no rounding drift.
            EXPECT_EQ(out[out.size() - 1], 0xFF336699u) << "far corner at " << dpi;
            EXPECT_EQ(out[static_cast<size_t>(sh - 1) * sw], 0xFF336699u) << "at " << dpi;
            for (std::uint32_t p : out)
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(Channel(p, c), Channel(p, 3)) << std::hex << p << " at " << dpi;
        }
    }
}

TEST(ResamplePremultiplied, RefusesEmptyAndShortPictures) {
    const std::vector<std::uint32_t> four(4, 0xFFFFFFFF);
    EXPECT_TRUE(ResamplePremultiplied(four, 0, 4, 2, 2).empty());
    EXPECT_TRUE(ResamplePremultiplied(four, 2, 2, 0, 3).empty());
    EXPECT_TRUE(ResamplePremultiplied(four, 3, 2, 6, 4).empty()) << "fewer pixels than 3x2";
}
