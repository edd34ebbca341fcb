// The dialect as a table: settings files against the constants of their header, or against the
// report of their errors with line numbers.
#include "generate.h"
#include "report.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace keltrop {
namespace {

using namespace std::string_view_literals;

// What stands between "namespace t {\n\n" and "\n}  // namespace t".
std::string body(const std::string& header) {
    // Returns the constants of a header without the namespace t wrapper, so each expected string
    // holds only its own declarations. The opening marker includes the blank line after the brace,
    // so the body starts at the first declaration.
    const std::string open = "namespace t {\n\n";
    const std::size_t start = header.find(open);
    // The closing marker begins with its own newline, so the newline that ends the last
    // declaration stays in the body, as every non-empty expected string needs. rfind takes the
    // last match. A top-level section named t would close with the same unindented text inside the
    // body, and rfind still finds the outer close.
    const std::size_t end = header.rfind("\n}  // namespace t\n");
    // With either marker absent, the whole header comes back behind a tag that no expected string
    // starts with. The comparison then fails and shows what was generated, instead of a substring
    // cut at npos.
    if (start == std::string::npos || end == std::string::npos) {
        return "<no body in>\n" + header;
    }
    // Length is the distance from the end of the opening marker to the start of the closing one.
    // If the closing marker begins exactly where the opening one ends, the length is 0 and the
    // body is empty, as the cases of an empty file or a lone byte order mark expect.
    return header.substr(start + open.size(), end - start - open.size());
}

// Runs generate again on the same input and turns its errors into the report that the rejected
// cases compare against. The file names t.ini and t.h passed here are the ones that open every
// expected report line.
std::string errors_of(std::string_view input) {
    const Generated g = generate(input, "t.ini");
    // An input that produces no errors gives a fixed marker instead of an empty report. A rejected
    // case that is wrongly accepted then fails with a readable value. utf8_char_length is passed
    // to the report, which the case of long non-ASCII names relies on to cut them between
    // characters.
    return g.errors.empty() ? "<no errors>"
                            : error_report("t.ini", "t.h", g.errors, utf8_char_length);
}

// One row of a dialect table. The same struct serves accepted inputs, where expected is a header
// body, and rejected inputs, where expected is the whole error report.
struct Case {
    // Shown by PrintTo in failure messages and, through case_name, turned into the test name.
    const char* name;
    // A string_view, not a char pointer, so literals written with the sv suffix keep the bytes
    // after an embedded NUL. A plain C string literal would be cut at the first NUL byte, losing
    // most of the UTF-16 input.
    std::string_view input; // may hold NUL bytes (UTF-16)
    const char* expected;   // the header's body, or the report
};

// Used by googletest to print a parameter. Printing only the name keeps failure messages from
// dumping the raw, possibly binary bytes of the input.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Each row becomes one Accepted.HeaderBody test. Its position in the array becomes the numeric
// suffix of the test name, so reordering rows renames the tests.
const Case accepted[] = {
    {"empty file", "", ""},
    {"blank lines and comments", "\n   \n; a comment\n  # another\n\t;x = 1\n", ""},
    {"file level key", "a = 1\n", "static const int a = 1;\n"},
    {"blanks trimmed", " \t key \t = \t value  \t\n",
     "static const char* const key = \"value\";\n"},
    {"no blanks", "k=v\n", "static const char* const k = \"v\";\n"},
    // Where the '=' lies against the 16 bytes a line is first searched in.
    {"'=' the sixteenth byte", "abcdefghijklmno=1\n", "static const int abcdefghijklmno = 1;\n"},
    {"'=' past sixteen bytes", "abcdefghijklmnop=1\nabcdefghijklmnopqrstu = 2\n",
     "static const int abcdefghijklmnop = 1;\nstatic const int abcdefghijklmnopqrstu = 2;\n"},
    {"'=' of the next line is not the key's", "flag\nx=1\nabcdefghijklmnop\ny=2\n",
     "static const bool flag = true;\nstatic const int x = 1;\n"
     "static const bool abcdefghijklmnop = true;\nstatic const int y = 2;\n"},
    {"'=' past sixteen bytes of a line that has none", "abcdefghijklmnopq\nz = 3\n",
     "static const bool abcdefghijklmnopq = true;\nstatic const int z = 3;\n"},
    {"'=' at the very end of the text", "k=1", "static const int k = 1;\n"},
    {"value with '='", "k = a=b\n", "static const char* const k = \"a=b\";\n"},
    {"inline ';' and '#' belong to the value", "c = #FF0000 ; red\n",
     "static const char* const c = \"#FF0000 ; red\";\n"},
    {"empty value", "k =\n", "static const char* const k = \"\";\n"},
    {"int", "a = 640\nb = -480\nc = +7\nd = 007\ne = -0\n",
     "static const int a = 640;\nstatic const int b = -480;\nstatic const int c = 7;\n"
     "static const int d = 7;\nstatic const int e = 0;\n"},
    {"int limits", "a = 2147483647\nb = -2147483648\n",
     "static const int a = 2147483647;\nstatic const int b = (-2147483647 - 1);\n"},
    {"unsigned int", "a = 2147483648\nb = 4294967295\n",
     "static const unsigned int a = 2147483648u;\nstatic const unsigned int b = 4294967295u;\n"},
    {"hex", "a = 0xFF00FF\nb = 0XffFFffFF\nc = 0x7FFFFFFF\nd = 0x80000000\n",
     "static const int a = 0xFF00FF;\nstatic const unsigned int b = 0xffFFffFFu;\n"
     "static const int c = 0x7FFFFFFF;\nstatic const unsigned int d = 0x80000000u;\n"},
    {"64-bit",
     "a = 4294967296\nb = -2147483649\nc = 9223372036854775807\n"
     "d = -9223372036854775808\ne = 18446744073709551615\nf = 0xFFFFFFFFFF\n"
     "g = 0xFFFFFFFFFFFFFFFF\n",
     "static const long long a = 4294967296LL;\nstatic const long long b = -2147483649LL;\n"
     "static const long long c = 9223372036854775807LL;\n"
     "static const long long d = (-9223372036854775807LL - 1);\n"
     "static const unsigned long long e = 18446744073709551615ULL;\n"
     "static const long long f = 0xFFFFFFFFFFLL;\n"
     "static const unsigned long long g = 0xFFFFFFFFFFFFFFFFULL;\n"},
    {"leading zeros before the widest integers",
     "a = 00018446744073709551615\nb = -0009223372036854775808\nc = 0x000000000000000000FF\n"
     "d = 000\ne = -000\n",
     "static const unsigned long long a = 18446744073709551615ULL;\n"
     "static const long long b = (-9223372036854775807LL - 1);\n"
     "static const int c = 0x000000000000000000FF;\nstatic const int d = 0;\n"
     "static const int e = 0;\n"},
    {"names of every length the copies treat apart",
     "a = 0\nabc = 1\nabcd = 2\nabcdefg = 3\nabcdefgh = 4\nabcdefghi = 5\n"
     "abcdefghijklmnop = 6\nabcdefghijklmnopq = 7\n"
     "abcdefghijklmnopqrstuvwxyzABCDEF = 8\nabcdefghijklmnopqrstuvwxyzABCDEFG = 9\n",
     "static const int a = 0;\nstatic const int abc = 1;\nstatic const int abcd = 2;\n"
     "static const int abcdefg = 3;\nstatic const int abcdefgh = 4;\n"
     "static const int abcdefghi = 5;\nstatic const int abcdefghijklmnop = 6;\n"
     "static const int abcdefghijklmnopq = 7;\n"
     "static const int abcdefghijklmnopqrstuvwxyzABCDEF = 8;\n"
     "static const int abcdefghijklmnopqrstuvwxyzABCDEFG = 9;\n"},
    {"not integers are strings", "a = 0x\nb = 0xG1\nc = -0x10\nd = 12abc\ne = +\nf = 1 2\n",
     "static const char* const a = \"0x\";\nstatic const char* const b = \"0xG1\";\n"
     "static const char* const c = \"-0x10\";\nstatic const char* const d = \"12abc\";\n"
     "static const char* const e = \"+\";\nstatic const char* const f = \"1 2\";\n"},
    {"double", "a = 1.5\nb = -0.25\nc = +2.0\nd = 1e3\ne = 1.5E-3\nf = .5\ng = 5.\nh = 00.5\n",
     "static const double a = 1.5;\nstatic const double b = -0.25;\n"
     "static const double c = 2.0;\nstatic const double d = 1e3;\n"
     "static const double e = 1.5E-3;\nstatic const double f = .5;\n"
     "static const double g = 5.;\nstatic const double h = 00.5;\n"},
    {"double limits", "a = 1.7976931348623157e308\nb = 4.9e-324\nc = 0e999999\nd = 0.0e-999\n",
     "static const double a = 1.7976931348623157e308;\nstatic const double b = 4.9e-324;\n"
     "static const double c = 0e999999;\nstatic const double d = 0.0e-999;\n"},
    {"not doubles are strings", "a = 1.2.3\nb = 1e\nc = .\nd = e5\ne = 1e+\nf = inf\ng = NaN\n",
     "static const char* const a = \"1.2.3\";\nstatic const char* const b = \"1e\";\n"
     "static const char* const c = \".\";\nstatic const char* const d = \"e5\";\n"
     "static const char* const e = \"1e+\";\nstatic const char* const f = \"inf\";\n"
     "static const char* const g = \"NaN\";\n"},
    {"bool in any case", "a = true\nb = FALSE\nc = True\nd = yes\ne = truex\n",
     "static const bool a = true;\nstatic const bool b = false;\nstatic const bool c = true;\n"
     "static const char* const d = \"yes\";\nstatic const char* const e = \"truex\";\n"},
    {"quoted values are strings", "a = \"640\"\nb = \"true\"\nc = \"\"\nd = \" padded \"\n",
     "static const char* const a = \"640\";\nstatic const char* const b = \"true\";\n"
     "static const char* const c = \"\";\nstatic const char* const d = \" padded \";\n"},
    {"between the first and the last quote", "a = \"say \"hi\"\"\nb = x \"y\"\n",
     "static const char* const a = \"say \\\"hi\\\"\";\n"
     "static const char* const b = \"x \\\"y\\\"\";\n"},
    {"quotes kept unless at both ends",
     "a = \"\xE3\x82\xB9\" \xE3\x82\x92\nb = \"abc\nc = \"\nd = \"a\" # note\ne = \"640\nf = "
     "\"\"x\"\"\n",
     "static const char* const a = \"\\\"\\343\\202\\271\\\" \\343\\202\\222\";\n"
     "static const char* const b = \"\\\"abc\";\nstatic const char* const c = \"\\\"\";\n"
     "static const char* const d = \"\\\"a\\\" # note\";\n"
     "static const char* const e = \"\\\"640\";\nstatic const char* const f = \"\\\"x\\\"\";\n"},
    {"':' separates like '=', whichever comes first",
     "a: 1\nb : x = y\nurl = http://x\nt = 12:30\nq = \"a:b\"\nc:\n",
     "static const int a = 1;\nstatic const char* const b = \"x = y\";\n"
     "static const char* const url = \"http://x\";\nstatic const char* const t = \"12:30\";\n"
     "static const char* const q = \"a:b\";\nstatic const char* const c = \"\";\n"},
    {"keys without a value are true", "skip-networking\n[mysqld]\n  quick \nlog bin\n",
     "static const bool skip_networking = true;\nnamespace mysqld {\n"
     "    static const bool quick = true;\n    static const bool log_bin = true;\n"
     "}  // namespace mysqld\n"},
    {"continuation lines", "a = one\n  two\n\tthree\nb = 2\n",
     "static const char* const a = \"one\\012two\\012three\";\nstatic const int b = 2;\n"},
    {"continuation of an empty value", "deps =\n    x>=1\n    y\n",
     "static const char* const deps = \"\\012x>=1\\012y\";\n"},
    {"continued values are strings, quotes and all", "n = 1\n  2\nq = \"a\"\n  \"b\"\n",
     "static const char* const n = \"1\\0122\";\n"
     "static const char* const q = \"\\\"a\\\"\\012\\\"b\\\"\";\n"},
    {"blank lines inside a value kept, after it dropped",
     "a = 1\n  x\n\n \n  y\n\n\nb = 2\nc = 3\n  z\n\n",
     "static const char* const a = \"1\\012x\\012\\012\\012y\";\nstatic const int b = 2;\n"
     "static const char* const c = \"3\\012z\";\n"},
    {"a continuation after a comment", "a = 1\n; note\n  # indented note\n  x\n",
     "static const char* const a = \"1\\012x\";\n"},
    {"a continuation of the last line", "a = 1\n  x = [y]",
     "static const char* const a = \"1\\012x = [y]\";\n"},
    {"continuation is deeper than the key line, not the line before",
     "  a = 1\n      x\n   y\n  b = 2\n",
     "static const char* const a = \"1\\012x\\012y\";\nstatic const int b = 2;\n"},
    {"keys indented alike are keys", "[s]\n    a = 1\n    b = 2\n\tc = 3\n",
     "namespace s {\n    static const int a = 1;\n    static const int b = 2;\n"
     "    static const int c = 3;\n}  // namespace s\n"},
    {"no continuation after a bare key or a section", "flag\n  b = 2\n[s]\n  c = 3\n",
     "static const bool flag = true;\nstatic const int b = 2;\nnamespace s {\n"
     "    static const int c = 3;\n}  // namespace s\n"},
    {"comments after a section line", "[a] ; c\nk = 1\n[b]# x ]\n[c]\t;\n",
     "namespace a {\n    static const int k = 1;\n}  // namespace a\nnamespace b {\n"
     "}  // namespace b\nnamespace c {\n}  // namespace c\n"},
    {"dots at either end of a section name do not nest",
     "[.ShellClassInfo]\nk = 1\n[.x]\n[y.]\n[.a.b.]\n[..]\n",
     "namespace x_ShellClassInfo {\n    static const int k = 1;\n}  // namespace x_ShellClassInfo\n"
     "namespace _x {\n}  // namespace _x\nnamespace y_ {\n}  // namespace y_\n"
     "namespace _a {\n    namespace b_ {\n    }  // namespace b_\n}  // namespace _a\n"
     "namespace _ {\n}  // namespace _\n"},
    {"backslashes stay bytes", "p = C:\\dir\\n\n",
     "static const char* const p = \"C:\\\\dir\\\\n\";\n"},
    {"no trigraphs",
     "q = what?"
     "?!\nr = ?"
     "?"
     "?\n",
     "static const char* const q = \"what?\\?!\";\nstatic const char* const r = \"?\\?\\?\";\n"},
    {"non-ASCII bytes as octal", "u = caf\xC3\xA9\ns = \x83\x5C\nt = \x95\x5C\\\n",
     "static const char* const u = \"caf\\303\\251\";\n"
     "static const char* const s = \"\\203\\\\\";\n"
     "static const char* const t = \"\\225\\\\\\\\\";\n"},
    {"control bytes as octal", "a = x\x01y\x7F\tz\n",
     "static const char* const a = \"x\\001y\\177\\011z\";\n"},
    {"octal escapes take three digits",
     "a = \x01"
     "7\n",
     "static const char* const a = \"\\0017\";\n"},
    {"section", "[Window]\nWidth = 640\n",
     "namespace Window {\n    static const int Width = 640;\n}  // namespace Window\n"},
    {"blanks inside brackets", "[ Window ]\nw = 1\n[\tWindow . Main\t]\nv = 2\n",
     "namespace Window {\n    static const int w = 1;\n    namespace Main {\n"
     "        static const int v = 2;\n    }  // namespace Main\n}  // namespace Window\n"},
    {"dotted sections nest", "[A.B.C]\nx = 1\n",
     "namespace A {\n    namespace B {\n        namespace C {\n"
     "            static const int x = 1;\n        }  // namespace C\n"
     "    }  // namespace B\n}  // namespace A\n"},
    {"a section given twice is merged, in source order", "[A]\nx = 1\n[B]\ny = 2\n[A]\nz = 3\n",
     "namespace A {\n    static const int x = 1;\n    static const int z = 3;\n"
     "}  // namespace A\nnamespace B {\n    static const int y = 2;\n}  // namespace B\n"},
    {"file level before sections", "top = 1\n[S]\nk = 2\n",
     "static const int top = 1;\nnamespace S {\n    static const int k = 2;\n}  // namespace S\n"},
    {"empty section", "[Empty]\n", "namespace Empty {\n}  // namespace Empty\n"},
    {"same key in other sections", "[A]\nk = 1\n[B]\nk = 2\n",
     "namespace A {\n    static const int k = 1;\n}  // namespace A\n"
     "namespace B {\n    static const int k = 2;\n}  // namespace B\n"},
    {"names mapped", "my-key = 1\na.b c = 2\n_private = 3\n",
     "static const int my_key = 1;\nstatic const int a_b_c = 2;\nstatic const int _private = 3;\n"},
    {"keywords and reserved shapes avoided",
     "class = 1\nand = 2\nNULL = 3\nlinux = 4\n1st = 5\n_Cap = 6\na__b = 7\n",
     "static const int class_ = 1;\nstatic const int and_ = 2;\nstatic const int NULL_ = 3;\n"
     "static const int linux_ = 4;\nstatic const int _1st = 5;\nstatic const int x_Cap = 6;\n"
     "static const int a_b = 7;\n"},
    {"macros of the standard headers avoided",
     "SEEK_SET = 1\nINT_MAX = 2\nM_PI = 3\nsi_pid = 4\nEDOM = 5\nWEOF = 6\nSEEK_SETS = 7\n",
     "static const int SEEK_SET_ = 1;\nstatic const int INT_MAX_ = 2;\nstatic const int M_PI_ = "
     "3;\n"
     "static const int si_pid_ = 4;\nstatic const int EDOM_ = 5;\nstatic const int WEOF_ = 6;\n"
     "static const int SEEK_SETS = 7;\n"},
    {"keyword section", "[namespace]\nk = 1\n",
     "namespace namespace_ {\n    static const int k = 1;\n}  // namespace namespace_\n"},
    {"CRLF, CR and a last line without ending", "a = 1\r\nb = 2\rc = 3",
     "static const int a = 1;\nstatic const int b = 2;\nstatic const int c = 3;\n"},
    {"UTF-8 BOM skipped",
     "\xEF\xBB\xBF"
     "a = 1\n",
     "static const int a = 1;\n"},
    {"BOM only at the start", "a = \xEF\xBB\xBF\n",
     "static const char* const a = \"\\357\\273\\277\";\n"},
    {"UTF-16 little-endian", "\xFF\xFE[\0s\0]\0\r\0\n\0a\0=\0\xE9\0\x2D\x8A\r\0b\0=\0\x31\0"sv,
     "namespace s {\n    static const char* const a = \"\\303\\251\\350\\250\\255\";\n"
     "    static const int b = 1;\n}  // namespace s\n"},
    {"UTF-16 big-endian, a pair of surrogates", "\xFE\xFF\0a\0=\xD8\x3D\xDE\x00\0\n"sv,
     "static const char* const a = \"\\360\\237\\230\\200\";\n"},
    {"UTF-16 byte order mark alone", "\xFF\xFE"sv, ""},
    {"UTF-16 big-endian byte order mark alone", "\xFE\xFF"sv, ""},
    {"UTF-8 byte order mark alone", "\xEF\xBB\xBF", ""},
};

// Value-parameterised fixture; each instantiation receives one Case through GetParam.
class Accepted : public ::testing::TestWithParam<Case> {};

TEST_P(Accepted, HeaderBody) {
    const Case& c = GetParam();
    // The source name t.ini is the same one errors_of uses, so a report streamed on failure
    // describes exactly this run.
    const Generated g = generate(c.input, "t.ini");
    // ASSERT stops the test when errors were found, so the body of a rejected header is never
    // compared. The streamed report is built only when the assertion fails.
    ASSERT_TRUE(g.errors.empty()) << errors_of(c.input);
    // The whole body must match byte for byte, order of constants and namespace indentation
    // included.
    EXPECT_EQ(body(g.header), c.expected);
}

// googletest accepts only letters, digits and underscores in test names, so every other byte of
// the case name becomes an underscore.
std::string case_name(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        const char ch = *p;
        // Only ASCII ranges are tested, so any byte outside them, including a high byte, maps to
        // '_' rather than passing through.
        name += ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
                    ? ch
                    : '_';
    }
    // The index keeps names unique when two case names map to the same text. googletest rejects
    // duplicate names in one instantiation. Example: "'=' the sixteenth byte" at index 5 becomes
    // "____the_sixteenth_byte_5".
    return name + "_" + std::to_string(info.index);
}

// The Dialect prefix and case_name together form names such as
// Dialect/Accepted.HeaderBody/empty_file_0.
INSTANTIATE_TEST_SUITE_P(Dialect, Accepted, ::testing::ValuesIn(accepted), case_name);

// Each row is compared with the complete report. The first line states the verdict with a count.
// Then come errors in line order, most as file:line:column. Byte-level problems such as NUL bytes,
// odd UTF-16 lengths and unpaired surrogates give a line only.
const Case rejected[] = {
    {"directives", "a = 1\n!include /etc/x.cnf\n  !includedir C:\\conf.d\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:2:1: error: \"!include\" directives are not supported\n"
     "t.ini:3:3: error: \"!includedir\" directives are not supported\n"},
    {"missing ']'", "[Window\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:1:8: error: missing \"]\" at the end of the section name\n"},
    {"text after ']'", "\n[Window] main\n",
     "t.ini: 1 error, t.h not written\nt.ini:2:10: error: unexpected text after \"]\"; only a "
     "\";\" "
     "or \"#\" comment may follow it\n"},
    {"empty section name", "[ ]\n",
     "t.ini: 1 error, t.h not written\nt.ini:1:2: error: empty section name\n"},
    {"empty part", "[a..b]\n[.c..d]\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:1:4: error: empty part between dots in section name \"a..b\"\n"
     "t.ini:2:5: error: empty part between dots in section name \".c..d\"\n"},
    {"empty key", " = 1\n: 2\n",
     "t.ini: 2 errors, t.h not written\nt.ini:1:2: error: expected a key name before \"=\"\n"
     "t.ini:2:1: error: expected a key name before \":\"\n"},
    {"duplicate key", "a = 1\nb = 2\na: 3\nb\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:3:1: error: duplicate key \"a\" (first given at line 1); remove one, or use "
     "--duplicates=first|last\n"
     "t.ini:4:1: error: duplicate key \"b\" (first given at line 2); remove one, or use "
     "--duplicates=first|last\n"},
    {"duplicate key across a merged section", "[S]\nk = 1\n[T]\n[S]\nk = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:5:1: error: duplicate key \"k\" (first given at line 2); remove one, or use "
     "--duplicates=first|last\n"},
    {"a continued key given twice", "k = 1\n  2\n\nk = 3\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:4:1: error: duplicate key \"k\" (first given at line 1); remove one, or use "
     "--duplicates=first|last\n"},
    {"keys mapping to one identifier", "a-b = 1\na.b = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:2:1: error: key \"a.b\" and key \"a-b\" at line 1 both become \"a_b\"; rename one\n"},
    {"keyword and its mapping", "class = 1\nclass_ = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:2:1: error: key \"class_\" and key \"class\" at line 1 both become \"class_\"; rename "
     "one\n"},
    {"sections mapping to one identifier", "[a-b]\n[a_b]\n[.x]\n[_x]\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:2:2: error: section \"a_b\" and section \"a-b\" at line 1 both become \"a_b\"; rename "
     "one\n"
     "t.ini:4:2: error: section \"_x\" and section \".x\" at line 3 both become \"_x\"; rename "
     "one\n"},
    {"key and section of one name", "[W]\nMain = 1\n[W.Main]\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:3:4: error: section \"Main\" and key \"Main\" at line 2 both become \"Main\"; rename "
     "one\n"},
    {"section and key of one name", "[A.S]\n[A]\nS = 1\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:3:1: error: key \"S\" and section \"S\" at line 1 both become \"S\"; rename one\n"},
    {"a tab in a name is shown as such", "a\tb = 1\na b = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:2:1: error: key \"a b\" and key \"a\\tb\" at line 1 both become \"a_b\"; rename one\n"},
    {"non-ASCII key", "caf\xC3\xA9 = 1\n\xE3\x81\x93\xE3\x82\x8C\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:1:1: error: key name \"caf\xC3\xA9\" has non-ASCII bytes; use ASCII letters, digits "
     "and \"_\"\n"
     "t.ini:2:1: error: key without a value \"\xE3\x81\x93\xE3\x82\x8C\" has non-ASCII bytes; use "
     "ASCII letters, digits and \"_\", or make the line a comment\n"},
    {"non-ASCII section", "[\x95\x5C]\nk = 1\nk = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:1:2: error: section name \"\x95\x5C\" has non-ASCII bytes; use ASCII letters, digits "
     "and \"_\"\n"},
    {"long non-ASCII names are cut between characters",
     "\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD"
     "\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD = 1\n"
     "[\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8"
     "\x90\xDD\x92\xE8\x90\xDD\x92\xE8"
     "a\x90\xDD\x92\xE8\x90\xDD]\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:1:1: error: key name \"\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD"
     "\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD\xE8\xA8\xAD...\" has non-ASCII bytes; use "
     "ASCII letters, digits and \"_\"\n"
     "t.ini:2:2: error: section name \"\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD"
     "\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8\x90\xDD\x92\xE8"
     "a...\" has non-ASCII bytes; use "
     "ASCII letters, digits and \"_\"\n"},
    {"integer out of range",
     "a = 18446744073709551616\nb = -9223372036854775809\n"
     "c = 0x10000000000000000\nd = 99999999999999999999\ne = 00018446744073709551616\n"
     "f = 0x000000000000000000010000000000000000\n",
     "t.ini: 6 errors, t.h not written\n"
     "t.ini:1:5: error: integer \"18446744073709551616\" does not fit in 64 bits; put it in double "
     "quotes to make it a string\n"
     "t.ini:2:5: error: integer \"-9223372036854775809\" does not fit in 64 bits; put it in double "
     "quotes to make it a string\n"
     "t.ini:3:5: error: integer \"0x10000000000000000\" does not fit in 64 bits; put it in double "
     "quotes to make it a string\n"
     "t.ini:4:5: error: integer \"99999999999999999999\" does not fit in 64 bits; put it in double "
     "quotes to make it a string\n"
     "t.ini:5:5: error: integer \"00018446744073709551616\" does not fit in 64 bits; put it in "
     "double quotes to make it a string\n"
     "t.ini:6:5: error: integer \"0x000000000000000000010000000000...\" does not fit in 64 bits; "
     "put it in double quotes to make it a string\n"},
    {"double out of range", "a = 1e309\nb = -2e308\nc = 1e-400\n",
     "t.ini: 3 errors, t.h not written\n"
     "t.ini:1:5: error: number \"1e309\" is out of the range of double; put it in double quotes "
     "to make it a string\n"
     "t.ini:2:5: error: number \"-2e308\" is out of the range of double; put it in double quotes "
     "to make it a string\n"
     "t.ini:3:5: error: number \"1e-400\" is out of the range of double; put it in double quotes "
     "to make it a string\n"},
    {"UTF-16 with an odd number of bytes", "\xFF\xFEk\0=\0\x31\0\n\0x"sv,
     "t.ini: 1 error, t.h not written\n"
     "t.ini:2: error: the UTF-16 text has an odd number of bytes; its last byte is left over\n"},
    {"UTF-16 odd by one byte on the first line", "\xFF\xFE\n"sv,
     "t.ini: 1 error, t.h not written\n"
     "t.ini:1: error: the UTF-16 text has an odd number of bytes; its last byte is left over\n"},
    {"UTF-16 unpaired surrogates, in line order with other errors",
     "\xFF\xFE[\0\r\0\n\0a\0=\0\x00\xD8\r\0\n\0[\0\n\0b\0=\0\x00\xDC\x31\0"sv,
     "t.ini: 4 errors, t.h not written\n"
     "t.ini:1:2: error: missing \"]\" at the end of the section name\n"
     "t.ini:2: error: unpaired surrogate U+D800 in the UTF-16 text; is the file damaged?\n"
     "t.ini:3:2: error: missing \"]\" at the end of the section name\n"
     "t.ini:4: error: unpaired surrogate U+DC00 in the UTF-16 text; is the file damaged?\n"},
    {"errors by line, also those of a key that waited for its value to end",
     "a = 1e999\n\nb\0\n\xFF"sv,
     "t.ini: 3 errors, t.h not written\n"
     "t.ini:1:5: error: number \"1e999\" is out of the range of double; put it in double quotes "
     "to make it a string\n"
     "t.ini:3: error: NUL byte in the line; is this a text file?\n"
     "t.ini:4:1: error: key without a value \"\xFF\" has non-ASCII bytes; use ASCII letters, "
     "digits and \"_\", or make the line a comment\n"},
    {"keys of a broken section are not checked further", "[a..b]\nk = 1\nk = 2\nz = 1e999\n",
     "t.ini: 2 errors, t.h not written\n"
     "t.ini:1:4: error: empty part between dots in section name \"a..b\"\n"
     "t.ini:4:5: error: number \"1e999\" is out of the range of double; put it in double quotes to "
     "make it a string\n"},
    {"long names are cut in messages",
     "abcdefghijklmnopqrstuvwxyz0123456789 = 1\n"
     "abcdefghijklmnopqrstuvwxyz0123456789 = 2\n",
     "t.ini: 1 error, t.h not written\n"
     "t.ini:2:1: error: duplicate key \"abcdefghijklmnopqrstuvwxyz012345...\" (first given at line "
     "1); remove one, or use --duplicates=first|last\n"},
};

// Shares Case with Accepted, but expected now holds the full report text.
class Rejected : public ::testing::TestWithParam<Case> {};

// A rejected input that generates without errors yields "<no errors>", which never equals an
// expected report, so the test fails.
TEST_P(Rejected, Report) {
    const Case& c = GetParam();
    // Comparing the whole string checks the count in the verdict line, the wording, the columns
    // and the order of every error at once.
    EXPECT_EQ(errors_of(c.input), c.expected);
}

// Same naming scheme as Accepted, so one case name may appear in both suites with different
// indices.
INSTANTIATE_TEST_SUITE_P(Dialect, Rejected, ::testing::ValuesIn(rejected), case_name);

// One row for the duplicates option. body is the expected header body under that mode, and notes
// is the expected notes report for keys that were dropped instead of rejected.
struct DuplicatesCase {
    const char* name;
    // Copied into ParseOptions::duplicates before generate runs.
    Duplicates mode;
    const char* input;
    const char* body;
    // Empty when nothing was dropped, as in the last row, where the same key sits in two different
    // sections.
    const char* notes;
};

const DuplicatesCase duplicates[] = {
    {"first kept", Duplicates::First, "a = 1\nb = 2\na = 3\na: x\n",
     "static const int a = 1;\nstatic const int b = 2;\n",
     "t.ini:3:1: note: duplicate key \"a\" dropped (first given at line 1)\n"
     "t.ini:4:1: note: duplicate key \"a\" dropped (first given at line 1)\n"},
    {"last kept, where it stands", Duplicates::Last, "a = 1\nb = 2\na = 3\na: x\n",
     "static const int b = 2;\nstatic const char* const a = \"x\";\n",
     "t.ini:1: note: duplicate key \"a\" dropped (given again at line 3)\n"
     "t.ini:3: note: duplicate key \"a\" dropped (given again at line 4)\n"},
    {"last across a merged section", Duplicates::Last, "[S]\nk = 1\n[T]\nx\n[S]\nk = 2.5\n",
     "namespace S {\n    static const double k = 2.5;\n}  // namespace S\n"
     "namespace T {\n    static const bool x = true;\n}  // namespace T\n",
     "t.ini:2: note: duplicate key \"k\" dropped (given again at line 6)\n"},
    {"first of a continued value", Duplicates::First, "k =\n  1\n  2\nk = 3\n",
     "static const char* const k = \"\\0121\\0122\";\n",
     "t.ini:4:1: note: duplicate key \"k\" dropped (first given at line 1)\n"},
    {"no duplicates, no notes", Duplicates::Last, "[A]\nk = 1\n[B]\nk = 2\n",
     "namespace A {\n    static const int k = 1;\n}  // namespace A\n"
     "namespace B {\n    static const int k = 2;\n}  // namespace B\n",
     ""},
};

// Prints the name only, as PrintTo for Case does, so failures do not dump the input.
void PrintTo(const DuplicatesCase& c, std::ostream* os) {
    *os << c.name;
}

class Duplicate : public ::testing::TestWithParam<DuplicatesCase> {};

// Checks one duplicates row three ways: no errors, the expected body and the expected notes. It
// also checks that the constant count reported in g.counts agrees with the header.
TEST_P(Duplicate, KeepsOneAndNotesTheOthers) {
    const DuplicatesCase& c = GetParam();
    ParseOptions options;
    options.duplicates = c.mode;
    // The three-argument generate takes the options. The other tests use the overload without
    // them.
    const Generated g = generate(c.input, "t.ini", options);
    // The test expects errors.empty() to be true while notes_report still finds notes in the same
    // g.errors. Dropped duplicates must therefore not count as errors under either mode.
    ASSERT_TRUE(g.errors.empty()) << error_report("t.ini", "t.h", g.errors, utf8_char_length);
    EXPECT_EQ(body(g.header), c.body);
    // Notes come from the same object as errors but are reported separately, without the error
    // verdict line.
    EXPECT_EQ(notes_report("t.ini", g.errors, utf8_char_length), c.notes);
    // Counts declarations by searching the whole header for "static const", including the part
    // outside the body. Any such text elsewhere in the header would raise the count.
    std::size_t constants = 0;
    // Advancing at by one past each hit lets the next search start after it, so every occurrence
    // is counted once. The loop ends when find returns npos.
    for (std::size_t at = 0; (at = g.header.find("static const", at)) != std::string::npos; ++at) {
        ++constants;
    }
    // Example: "last across a merged section" has one constant in S and one in T, so two hits must
    // equal counts.constants.
    EXPECT_EQ(g.counts.constants, constants);
}

// Keeps only lowercase letters and turns everything else into '_'. There is no index suffix, so
// every name in the duplicates table must still be unique after mapping. "first kept" becomes
// "first_kept".
std::string duplicates_case_name(const ::testing::TestParamInfo<DuplicatesCase>& info) {
    std::string name;
    for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += (*p >= 'a' && *p <= 'z') ? *p : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Dialect, Duplicate, ::testing::ValuesIn(duplicates), duplicates_case_name);

// The duplicates option covers only a key given again under the same name. Different names that
// map to one identifier, and a section that takes a key's name, stay errors in both modes.
TEST(Duplicates, NamesThatOnlyMapAlikeStayErrors) {
    for (const Duplicates mode : {Duplicates::First, Duplicates::Last}) {
        ParseOptions options;
        options.duplicates = mode;
        // "a-b" and "a_b" both map to a_b. Section s holds key k while section s.k would create a
        // namespace k inside s, so two errors are expected.
        const Generated g = generate("a-b = 1\na_b = 2\n[s]\nk = 1\n[s.k]\n", "t.ini", options);
        // The report is the same for First and Last, which the loop over both modes checks.
        EXPECT_EQ(
            error_report("t.ini", "t.h", g.errors, utf8_char_length),
            "t.ini: 2 errors, t.h not written\n"
            "t.ini:2:1: error: key \"a_b\" and key \"a-b\" at line 1 both become \"a_b\"; "
            "rename one\n"
            "t.ini:5:4: error: section \"k\" and key \"k\" at line 4 both become \"k\"; rename "
            "one\n");
    }
}

TEST(Duplicates, TenNotesShownThenACount) {
    ParseOptions options;
    options.duplicates = Duplicates::First;
    std::string input;
    // Lines are numbered from 1, so value i sits on line i + 1.
    for (int i = 0; i < 13; ++i) {
        input += "k = " + std::to_string(i) + "\n";
    }
    const Generated g = generate(input, "t.ini", options);
    // Dropped duplicates in First mode are notes, so generation must still succeed.
    ASSERT_TRUE(g.errors.empty());
    const std::string notes = notes_report("t.ini", g.errors, utf8_char_length);
    EXPECT_EQ(notes.substr(0, notes.find('\n')),
              "t.ini:2:1: note: duplicate key \"k\" dropped (first given at line 1)");
    EXPECT_NE(notes.find("t.ini:11:1: note:"), std::string::npos);
    EXPECT_EQ(notes.find("t.ini:12:1: note:"), std::string::npos);
    // rfind starts at size() - 2 to skip the final newline. It finds the newline before the last
    // line, so the substring is that last line. Twelve notes minus ten shown leaves "and 2 more
    // notes".
    EXPECT_EQ(notes.substr(notes.rfind('\n', notes.size() - 2) + 1), "and 2 more notes\n");
}

// Most doubles are checked by their form alone; a long literal, or one with a long exponent,
// also by its value.
TEST(Doubles, LongLiteralsByTheirValue) {
    // 250 zeros after the point and then a 1 place the value at 1e-251, which is small but still
    // representable.
    const std::string tiny = "0." + std::string(250, '0') + "1"; // 1e-251
    // One digit plus 198 zeros is a value near 1e198, well inside the range of double. Its length
    // sits just under the point where checking by value begins.
    const std::string wide = "1" + std::string(198, '0') + ".5"; // just too short to be checked
    // A 1 followed by 320 zeros is about 1e320, above the largest double near 1.8e308, so checking
    // it by value must report it out of range.
    const std::string huge = "1" + std::string(320, '0') + ".5"; // infinite
    // tiny and wide go in one input, so neither may raise an error. The body check below would
    // otherwise compare against an empty or tagged string.
    const Generated g = generate("a = " + tiny + "\nb = " + wide + "\n", "t.ini");
    // Accepted doubles are written exactly as given, so the body repeats each literal verbatim.
    EXPECT_EQ(body(g.header),
              "static const double a = " + tiny + ";\nstatic const double b = " + wide + ";\n");
    // The error points to column 5, just past "a = ". The literal is cut to its first 32 bytes
    // followed by "...", the same limit seen for long names and long integers in the rejected
    // table.
    EXPECT_EQ(
        errors_of("a = " + huge + "\n"),
        "t.ini: 1 error, t.h not written\n"
        "t.ini:1:5: error: number \"10000000000000000000000000000000...\" is out of the range "
        "of double; put it in double quotes to make it a string\n");
}

TEST(Errors, NulByte) {
    EXPECT_EQ(errors_of(std::string("a = 1\nb = x\0y\nc = 2\n", 19)),
              "t.ini: 1 error, t.h not written\n"
              "t.ini:2: error: NUL byte in the line; is this a text file?\n");
}

// Thirteen lines that each open a section without "]" give thirteen errors. The verdict line
// counts all of them, while the listing stops after ten.
TEST(Errors, TenShownThenACount) {
    std::string input;
    for (int i = 0; i < 13; ++i) {
        // "[bad" is 4 bytes, so the missing "]" is reported at column 5, one past the end of the
        // line, as "[Window" reports column 8.
        input += "[bad\n";
    }
    const std::string report = errors_of(input);
    // The verdict and the total come first, before any single error.
    EXPECT_EQ(report.substr(0, report.find('\n')), "t.ini: 13 errors, t.h not written");
    EXPECT_NE(report.find("t.ini:10:5: error:"), std::string::npos);
    EXPECT_EQ(report.find("t.ini:11:5: error:"), std::string::npos);
    // Same last-line extraction as in the notes test. Thirteen errors minus ten shown leaves 3.
    EXPECT_EQ(report.substr(report.rfind('\n', report.size() - 2) + 1), "and 3 more errors\n");
}

// Eleven errors leave exactly one unlisted, and the count line must then use the singular "error".
TEST(Errors, OneMoreIsSingular) {
    std::string input;
    for (int i = 0; i < 11; ++i) {
        input += "[bad\n";
    }
    const std::string report = errors_of(input);
    // Only the last line matters here; the first ten errors are checked by the previous test.
    EXPECT_EQ(report.substr(report.rfind('\n', report.size() - 2) + 1), "and 1 more error\n");
}

TEST(Errors, WorstCaseReportStaysSmall) {
    // Long names in every message: the verdict still comes first and the whole report stays far
    // below the 4 KiB of a pipe's buffer (the front end reads only after the generator has
    // ended, so a longer report would make the generator wait for ever).
    const std::string name(3000, 'n');
    // Each of the 20 rounds gives a key pair and a section pair, "-" against "_" in each, that map
    // to one identifier. Every message then carries names over 3000 bytes long.
    std::string input;
    for (int i = 0; i < 20; ++i) {
        input += "[" + name + "-" + std::to_string(i) + "]\n" + name + "-k = 1\n" + name +
                 "_k = 2\n[" + name + "_" + std::to_string(i) + "]\n";
    }
    const Generated g = generate(input, "t.ini");
    // More than ten errors guarantee that the listing is cut and ends with the count line.
    ASSERT_GT(g.errors.total(), 10u);
    // File names longer than 250 bytes are passed on purpose. With them, even the verdict line
    // would be over 500 bytes unless the report shortened them.
    const std::string report = error_report(
        std::string(250, 'f') + ".ini", std::string(250, 'f') + ".h", g.errors, utf8_char_length);
    // Long names are expected to be cut in every message, so about ten listed errors plus the
    // verdict and count lines stay under 2600 bytes.
    EXPECT_LT(report.size(), 2600u) << report;
    // The first newline must come before byte 200, so the verdict line itself stays short despite
    // both long file names.
    EXPECT_LT(report.find('\n'), 200u);
}

} // namespace
} // namespace keltrop
