/*
 * Checks QuoteArgument against a table of inputs, each paired with the exact quoted string it must
 * produce. The cases show the rules being tested: the result is wrapped in quotes even when the
 * input is plain or empty; a backslash run is doubled only when a quote or the closing quote
 * follows it; each embedded quote gets one backslash. For example, a trailing run of three
 * backslashes becomes six. PrintTo and the name lambda label each instance by its name, so
 * failures do not print raw wide strings.
 */
#include "CommandLine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Each name becomes the suffix of its test's name, so names must be unique and valid in a test
// name.
struct QuoteCase {
    const char* name;
    std::wstring text;
    std::wstring quoted;
};

// Found by gtest through argument-dependent lookup; printing just the name keeps parameter dumps
// readable.
void PrintTo(const QuoteCase& c, std::ostream* os) {
    *os << c.name;
}

class QuoteArgumentTest : public testing::TestWithParam<QuoteCase> {};

// The whole quoted string is compared, so a single extra or missing backslash fails the case.
TEST_P(QuoteArgumentTest, Quotes) {
    const QuoteCase& c = GetParam();
    EXPECT_EQ(QuoteArgument(c.text), c.quoted);
}

// U+8868 and U+30BD end in the backslash byte in code page 932; in UTF-16 they are single
// characters that must pass untouched, as must characters outside every code page.
INSTANTIATE_TEST_SUITE_P(
    Table, QuoteArgumentTest,
    testing::Values(
        QuoteCase{"Empty", L"", LR"("")"},
        QuoteCase{"Plain", LR"(C:\work\app.ini)", LR"("C:\work\app.ini")"},
        QuoteCase{"Blanks", LR"(C:\my work\a b.ini)", LR"("C:\my work\a b.ini")"},
        QuoteCase{"Unc", LR"(\\server\share\a.ini)", LR"("\\server\share\a.ini")"},
        QuoteCase{"InnerBackslashRuns", LR"(a\\\b\\c)", LR"("a\\\b\\c")"},
        QuoteCase{"DriveRoot", LR"(D:\)", LR"("D:\\")"},
        QuoteCase{"TrailingRun", LR"(C:\dir\\\)", LR"("C:\dir\\\\\\")"},
        QuoteCase{"OnlyBackslash", LR"(\)", LR"("\\")"},
        QuoteCase{"Quote", LR"(a"b)", LR"("a\"b")"}, QuoteCase{"QuoteOnly", LR"(")", LR"("\"")"},
        QuoteCase{"BackslashesBeforeQuote", LR"(a\\"b)", LR"("a\\\\\"b")"},
        QuoteCase{"QuoteAtEnd", LR"(ab")", LR"("ab\"")"},
        QuoteCase{"CodePageCharacters", L"caf\u00E9\\\u00FF.ini", L"\"caf\u00E9\\\u00FF.ini\""},
        QuoteCase{"Cp932TrailBackslashCharacterAtEnd", L"C:\\\u8868", L"\"C:\\\u8868\""},
        QuoteCase{"Cp932TrailBackslashCharacterBeforeQuote", L"\u30BD\"", L"\"\u30BD\\\"\""},
        QuoteCase{"BackslashAfterCp932TrailBackslashCharacter", L"C:\\\u8868\\",
                  L"\"C:\\\u8868\\\\\""},
        QuoteCase{"OutsideEveryCodePage", L"C:\\\uD55C\\\U0001F600 x\\",
                  L"\"C:\\\uD55C\\\U0001F600 x\\\\\""}),
    [](const testing::TestParamInfo<QuoteCase>& info) { return std::string(info.param.name); });

} // namespace
