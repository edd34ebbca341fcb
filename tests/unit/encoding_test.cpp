// The native build's encodings, where the system code page is UTF-8: what the form reader's tests
// rely on to see text as a Windows build would.
#include "Encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Encoding, Utf8DecodesAndBadBytesBecomeReplacements) {
    const struct {
        const char* name;
        std::string bytes;
        std::wstring wide;
        bool roundTrips;
    } cases[] = {
        {"ascii", "ini", L"ini", true},
        {"two bytes", "caf\xC3\xA9", L"caf\u00E9", true},
        {"three bytes", "\xE8\xA1\xA8", L"\u8868", true},
        {"four bytes", "\xF0\x9F\x98\x80", std::wstring(1, wchar_t(0x1F600)), true},
        {"cut short", "a\xE8\xA1", L"a\uFFFD", false},
        {"stray continuation", "\x80z", L"\uFFFDz", false},
        {"overlong", "\xE0\x80\xAF", L"\uFFFD", false},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToWide(c.bytes), c.wide) << c.name;
        EXPECT_EQ(AnsiToWide(c.bytes), c.wide) << c.name;
        if (c.roundTrips) {
            EXPECT_EQ(WideToAnsi(c.wide), c.bytes) << c.name;
        }
    }
}

TEST(Encoding, Utf16PairsJoinAndLoneHalvesBecomeReplacements) {
    EXPECT_EQ(Utf16ToWide(u"a\U0001F600b"), (std::wstring{L'a', wchar_t(0x1F600), L'b'}));
    EXPECT_EQ(Utf16ToWide(std::u16string{u'a', char16_t(0xD83D)}), L"a\uFFFD");
    EXPECT_EQ(Utf16ToWide(std::u16string{char16_t(0xDE00), u'b'}), L"\uFFFDb");
}

} // namespace
