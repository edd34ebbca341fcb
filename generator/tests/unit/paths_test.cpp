/*
 * Tests how a path splits into folder and base name under two path styles, how a settings file's
 * name becomes a header name, and which names Windows treats as devices. Each style pairs a flag
 * with a function giving the byte length of the character starting at a position; going by the
 * tests, the style built with true also splits at a backslash and after a drive colon. Separators
 * are looked for only at character starts, so a trail byte equal to a backslash never splits.
 */
#include "paths.h"

#include <gtest/gtest.h>

namespace keltrop {
namespace {

// Code page 932: lead bytes 0x81-0x9F and 0xE0-0xFC.
std::size_t cp932_length(std::string_view s, std::size_t i) {
    // Reading as unsigned keeps bytes above 0x7F positive, so the range checks work where char is
    // signed.
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    // A lead byte as the last byte counts as one byte, so the length never runs past the end;
    // "\x95\x5C" at 0 gives 2, so the 0x5C is skipped.
    return lead && i + 1 < s.size() ? 2 : 1;
}

// In this style only '/' separates, so a backslash stays in the base name, as the last case below
// shows.
const PathStyle posix{false, utf8_char_length};
const PathStyle windows{true, cp932_length};

TEST(Paths, SplitPosix) {
    EXPECT_EQ(split_path("/work/app.ini", posix).folder, "/work/");
    EXPECT_EQ(split_path("/work/app.ini", posix).base, "app.ini");
    EXPECT_EQ(split_path("app.ini", posix).folder, "");
    EXPECT_EQ(split_path("dir\\app.ini", posix).base, "dir\\app.ini");
}

TEST(Paths, SplitWindows) {
    EXPECT_EQ(split_path("D:\\work\\app.ini", windows).folder, "D:\\work\\");
    EXPECT_EQ(split_path("D:\\work\\app.ini", windows).base, "app.ini");
    EXPECT_EQ(split_path("D:/work/app.ini", windows).base, "app.ini");
    // A drive with no separator after it still splits: "D:" is the folder.
    EXPECT_EQ(split_path("D:app.ini", windows).folder, "D:");
    EXPECT_EQ(split_path("\\\\server\\share\\a b.ini", windows).base, "a b.ini");
}

// In "D:\\\x95\x5C\\\x83\x5C.ini" both 0x5C bytes follow a lead byte, so only the real backslashes
// split, and the last one comes after "\x95\x5C".
TEST(Paths, TrailByte5CIsNoSeparator) {
    // 0x95 0x5C is one character; its second byte is no backslash.
    const std::string path = "D:\\\x95\x5C\\\x83\x5C.ini";
    EXPECT_EQ(split_path(path, windows).folder, "D:\\\x95\x5C\\");
    EXPECT_EQ(split_path(path, windows).base, "\x83\x5C.ini");
    EXPECT_EQ(split_path("D:\\dir\\\x95\x5C", windows).base, "\x95\x5C");
}

// Only the last extension is replaced; a name that is nothing but an extension, like ".ini", keeps
// it and gets ".h" added.
TEST(Paths, HeaderName) {
    EXPECT_EQ(header_name("app.ini"), "app.h");
    EXPECT_EQ(header_name("a.b.cfg"), "a.b.h");
    EXPECT_EQ(header_name("settings"), "settings.h");
    EXPECT_EQ(header_name(".ini"), ".ini.h");
    EXPECT_EQ(header_name("\x83\x5C.ini"), "\x83\x5C.h");
    EXPECT_EQ(stem_of("a.b.cfg"), "a.b");
}

TEST(Paths, HeaderInputIsRecognised) {
    EXPECT_TRUE(is_header_name("app.h"));
    EXPECT_TRUE(is_header_name("APP.H"));
    EXPECT_FALSE(is_header_name("app.hpp"));
    EXPECT_FALSE(is_header_name("app.ini"));
    // A bare ".h" has no stem, so it is not taken as a header.
    EXPECT_FALSE(is_header_name(".h"));
}

// Device names match in any case, with an extension, blanks before the dot, or a trailing colon;
// COM and LPT take only one digit from 1 to 9.
TEST(Paths, WindowsDeviceNames) {
    for (const char* name : {"CON", "nul", "Aux.ini", "aux .ini", "PRN.a.b", "COM1", "com9.cfg",
                             "LPT1", "lpt9.ini", "CONIN$", "conout$.txt", "NUL:"}) {
        EXPECT_TRUE(is_device_name(name)) << name;
    }
    for (const char* name : {"CONFIG", "console.ini", "COM", "COM10", "COM0x", "LPT", "xnul",
                             "auxiliary.ini", ".aux", "com1x.ini", ""}) {
        EXPECT_FALSE(is_device_name(name)) << name;
    }
}

} // namespace
} // namespace keltrop
