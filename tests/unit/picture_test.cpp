/*
 * Tests the picture data wrapper. WritePictureData and ReadPictureData must round-trip tiny
 * synthetic bitmaps and icons, and the committed logo and icon files, byte for byte. Damaged data
 * must raise an Exception with an exact message. The little-endian readers must assemble bytes low
 * first, without sign extension.
 */
#include "Picture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

// Smallest files of each kind that pass the checks, and the committed artwork.
const std::string TinyBmp = "BM" + std::string(24, '\1');
// TinyBmp is 26 bytes: "BM" and 24 filler bytes. TinyIco is 22 bytes.
const std::string TinyIco = std::string("\0\0\1\0\1\0", 6) + std::string(16, '\2');

TEST(PictureData, RoundTrip) {
    const struct {
        TPictureKind kind;
        std::string file;
    } cases[] = {
        {TPictureKind::Bitmap, TinyBmp},
        {TPictureKind::Icon, TinyIco},
        {TPictureKind::Bitmap, Slurp(KELTROP_SOURCE_DIR "/res/logo.bmp")},
        {TPictureKind::Icon, Slurp(KELTROP_SOURCE_DIR "/res/keltrop.ico")},
    };
    for (const auto& c : cases) {
        // An empty string means the file could not be read, which would make the round trip pass
        // trivially.
        ASSERT_FALSE(c.file.empty());
        const TPictureFile back = ReadPictureData(WritePictureData(c.kind, c.file));
        EXPECT_EQ(back.Kind, c.kind);
        EXPECT_EQ(back.Bytes, c.file);
    }
}

TEST(PictureData, DamagedDataIsRefused) {
    // Little-endian 26, the length of TinyBmp. The too-large case pairs it with 25 bytes of data,
    // the too-small case with 27. The no-size case leaves only two bytes where four are needed.
    const std::string bitmapSize("\x1A\0\0\0", 4);
    const struct {
        const char* name;
        std::string data;
        const char* message;
    } cases[] = {
        {"empty", "", "picture data without a class name"},
        {"name past the end", "\x08TBitmap", "picture data without a class name"},
        {"other class", "\x05TJpeg" + TinyBmp, "unsupported picture class TJpeg"},
        {"no bitmap size", "\x07TBitmap" + std::string("\x1A\0", 2),
         "bitmap size does not match its data"},
        {"bitmap size too large", "\x07TBitmap" + bitmapSize + TinyBmp.substr(1),
         "bitmap size does not match its data"},
        {"bitmap size too small", "\x07TBitmap" + bitmapSize + TinyBmp + "x",
         "bitmap size does not match its data"},
    };
    // "\x08TBitmap" claims eight characters but holds seven, so the name runs past the end.
    for (const auto& c : cases) {
        try {
            ReadPictureData(c.data);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, c.message) << c.name;
        }
    }
}

TEST(PictureData, LittleEndianNumbers) {
    const std::string bytes("\x01\x02\x03\x84\xFF", 5);
    EXPECT_EQ(ReadLe16(bytes, 0), 0x0201u);
    // Bytes 0x84 and 0xFF, above 0x7F, must come out as unsigned high bytes, not sign-extended.
    EXPECT_EQ(ReadLe16(bytes, 3), 0xFF84u);
    EXPECT_EQ(ReadLe32(bytes, 0), 0x84030201u);
    EXPECT_EQ(ReadLe32(bytes, 1), 0xFF840302u);
}

} // namespace
