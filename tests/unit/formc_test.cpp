/*
 * Tests the form compiler by parsing form text into a TFormObject tree, writing that tree to the
 * binary stream with WriteFormStream, reading it back with ReadFormStream, building picture
 * payloads, and running RunFormc from the command line. The real main form is compiled from the
 * source tree together with its bitmap and icon. It is then checked against its expected component
 * tree, property values, memo lines and artwork format. The text-syntax tests parse small
 * one-property forms and match error messages, which carry the file, line and column. The program
 * tests run RunFormc in a fresh temporary directory and check the exit code and the error stream,
 * and that a failure leaves any earlier output untouched.
 */
#include "Formc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Root of the source tree, taken from the KELTROP_SOURCE_DIR macro; the real form and artwork are
// read relative to it, as in SourceDir + "/src/Unitselect.dfm".
const std::string SourceDir = KELTROP_SOURCE_DIR;

// Reads the whole file as raw bytes; binary mode keeps CR LF pairs and high bytes exactly as
// stored, which the picture and artwork checks compare byte for byte.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The unnamed stream is closed at the end of this statement, so the file is complete on disk
// before the caller goes on; an existing file is replaced.
void Spit(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

// A fresh directory per test, removed afterwards.
class TempDir {
public:
    // A random number in the name keeps tests that run at the same time out of each other's
    // folders.
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("formc_test_" + std::to_string(rd()));
        fs::create_directories(path_);
    }
    // remove_all deletes the whole tree, including any output RunFormc wrote there.
    ~TempDir() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Returns the first property whose name matches exactly, or nullptr; dotted names such as
// "Font.Height" are matched as one string, because the parser keeps them whole.
const TFormProperty* Find(const TFormObject& o, const std::string& name) {
    for (const auto& p : o.Properties)
        if (p.Name == name)
            return &p;
    return nullptr;
}

// Wraps the value text in a minimal one-property component so that any value syntax can be parsed
// on its own; Properties.at(0) throws if parsing yields no property.
TFormValue ParseValue(const std::string& valueText) {
    const TFormObject o = ParseFormText("object A: TA\n  P = " + valueText + "\nend\n", "t.dfm");
    return o.Properties.at(0).Value;
}

// Returns the EFormTextError message, or "(no error)" when parsing succeeds, so tests can search
// it for an expected fragment; messages begin with the file name given here, e.g.
// "Unitselect.dfm:2:8: ...".
std::string ParseError(const std::string& text) {
    try {
        ParseFormText(text, "Unitselect.dfm");
    } catch (const EFormTextError& e) {
        return e.Message;
    }
    return "(no error)";
}

// Gives any string value as UTF-16: vaWString already holds Wide, and every other type has each
// byte of Bytes turned into one code unit, e.g. "#0" gives a single u'\0'.
std::u16string AsWide(const TFormValue& v) {
    if (v.Type == TValueType::vaWString)
        return v.Wide;
    return std::u16string(v.Bytes.begin(), v.Bytes.end());
}

// The form description as the build compiles it, pictures included, read back from its bytes.
TFormObject CompiledMainForm() {
    // Follows the build's steps: parse, embed both pictures, write the stream and read it back.
    // The checks therefore see what a loaded stream holds, not just the parsed tree.
    TFormObject form = ParseFormText(Slurp(SourceDir + "/src/Unitselect.dfm"), "Unitselect.dfm");
    SetPicture(form, "Image1",
               WritePictureData(TPictureKind::Bitmap, Slurp(SourceDir + "/res/logo.bmp")));
    SetPicture(form, "Image2",
               WritePictureData(TPictureKind::Icon, Slurp(SourceDir + "/res/keltrop.ico")));
    const std::vector<std::uint8_t> bytes = WriteFormStream(form);
    return ReadFormStream(bytes.data(), bytes.size());
}

// Flattens the tree depth-first in child order into "parent/name:class" entries; the root has an
// empty parent, which gives "/FormSelect:TFormSelect".
void Outline(const TFormObject& o, const std::string& parent, std::vector<std::string>& out) {
    out.push_back(parent + "/" + o.Name + ":" + o.ClassName);
    for (const auto& c : o.Children)
        Outline(c, o.Name, out);
}

// ---- The real form

TEST(MainForm, CompilesToTheDocumentedComponentTree) {
    const TFormObject form = CompiledMainForm();
    std::vector<std::string> outline;
    Outline(form, "", outline);
    const std::vector<std::string> expected = {
        "/FormSelect:TFormSelect", "FormSelect/Memo1:TMemo", "FormSelect/Panel1:TPanel",
        "Panel1/Image1:TImage",    "Panel1/Image2:TImage",   "Panel1/LabelVersion:TLabel",
        "Panel1/LabelURL:TLabel",  "Panel1/BitBtn1:TBitBtn", "Panel1/BitBtn2:TBitBtn",
        "Panel1/EditPath:TEdit",   "Panel1/Memo2:TMemo",     "FormSelect/OpenDialog1:TOpenDialog",
    };
    // Comparing the whole outline also fixes the child order that the index lookups below rely on:
    // form.Children[1] is Panel1, [2] is OpenDialog1, and Panel1's [3] and [6] are LabelURL and
    // EditPath.
    EXPECT_EQ(outline, expected);

    // Stops the test outright if the form lost its properties, before any pointer from Find is
    // dereferenced.
    ASSERT_NE(Find(form, "ClientWidth"), nullptr);
    EXPECT_EQ(Find(form, "ClientWidth")->Value.Int, 392);
    EXPECT_EQ(Find(form, "ClientHeight")->Value.Int, 266);
    EXPECT_EQ(Find(form, "Font.Height")->Value.Int, -11);
    // Enumerated values such as Position are stored as identifiers, so their text sits in Bytes.
    EXPECT_EQ(Find(form, "Position")->Value.Bytes, "poDesktopCenter");
    EXPECT_EQ(Find(form, "OldCreateOrder")->Value.Type, TValueType::vaFalse);
    // An empty set must still arrive as a vaSet with no items rather than disappear.
    EXPECT_EQ(Find(form, "Font.Style")->Value.Type, TValueType::vaSet);
    EXPECT_TRUE(Find(form, "Font.Style")->Value.Items.empty());

    const TFormObject& panel = form.Children[1];
    const TFormObject& editPath = panel.Children[6];
    EXPECT_EQ(Find(editPath, "Anchors")->Value.Items,
              (std::vector<std::string>{"akLeft", "akTop", "akRight"}));
    EXPECT_EQ(Find(editPath, "Text")->Value.Bytes, "");
    const TFormObject& labelURL = panel.Children[3];
    // Event handlers are stored as identifiers that name the form's method.
    EXPECT_EQ(Find(labelURL, "OnMouseLeave")->Value.Type, TValueType::vaIdent);
    EXPECT_EQ(Find(labelURL, "OnMouseLeave")->Value.Bytes, "LabelURLMouseLeave");
    // A non-visual component carries nothing but its design position.
    const TFormObject& dialog = form.Children[2];
    // The size check guards the indexed reads of Properties[0] and [1] below.
    ASSERT_EQ(dialog.Properties.size(), 2u);
    EXPECT_EQ(dialog.Properties[0].Name, "Left");
    EXPECT_EQ(dialog.Properties[1].Name, "Top");
}

TEST(MainForm, MemoLinesAndPicturesAreStoredExactly) {
    const TFormObject form = CompiledMainForm();
    const TFormObject& panel = form.Children[1];
    // Panel1's child 7 is Memo2, per the outline checked in the test above.
    const TFormProperty* lines = Find(panel.Children[7], "Lines.Strings");
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->Value.List.size(), 4u);
    const std::u16string expected[4] = {
        u"\uFF29\uFF2E\uFF29\u30D5\u30A1\u30A4\u30EB\u3092\u9078\u629E\u3001\u53C8\u306F"
        u"\u30C9\u30ED\u30C3\u30D7\u3057\u3066\u4E0B\u3055\u3044\u3002",
        u"\uFF08\u62E1\u5F35\u5B50\u306FINI\u4EE5\u5916\u3067\u3082\u53EF\uFF09",
        u"",
        u"\u540C\u30D5\u30A9\u30EB\u30C0\u306B\u3001\uFF23++\u306E\u30D8\u30C3\u30C0"
        u"\u30D5\u30A1\u30A4\u30EB\u3092\u4F5C\u6210\u3057\u307E\u3059\u3002",
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(AsWide(lines->Value.List[std::size_t(i)]), expected[i]);
        // Each line keeps its own string type after the round trip: the empty line is a plain
        // vaString, and the lines with Japanese text are vaWString.
        EXPECT_EQ(lines->Value.List[std::size_t(i)].Type,
                  i == 2 ? TValueType::vaString : TValueType::vaWString);
    }
    EXPECT_EQ(AsWide(Find(form.Children[0], "Lines.Strings")->Value.List.at(0)), u"output");

    const TFormProperty* logo = Find(panel.Children[0], "Picture.Data");
    const TFormProperty* icon = Find(panel.Children[1], "Picture.Data");
    ASSERT_TRUE(logo && icon);
    // Picture data begins with the picture class name as a length-prefixed short string: a length
    // of 7 followed by "TBitmap", or a length of 5 followed by "TIcon".
    EXPECT_EQ(logo->Value.Bytes.compare(0, 8, "\x07TBitmap"), 0);
    EXPECT_EQ(icon->Value.Bytes.compare(0, 6, "\x05TIcon"), 0);
}

// The committed artwork has the sizes and depths the form and the icon resource rely on.
TEST(MainForm, ArtworkHasTheExpectedFormat) {
    // Little-endian reader of n bytes starting at offset at. It takes the last byte first and
    // shifts each earlier byte in below it, so bytes 36 00 00 00 give 0x36 = 54. b.at throws if
    // the read runs past the end.
    const auto le = [](const std::string& b, std::size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = v << 8 | std::uint8_t(b.at(at + std::size_t(i)));
        return v;
    };
    const std::string bmp = Slurp(SourceDir + "/res/logo.bmp");
    // 54 bytes are the 14-byte file header plus the 40-byte info header, enough for every header
    // read below.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(le(bmp, 2, 4), bmp.size());
    // Pixels start after the 14-byte file header, the 40-byte info header and a 1024-byte palette
    // of 256 four-byte entries for 8 bits per pixel.
    EXPECT_EQ(le(bmp, 10, 4), 14u + 40 + 1024);
    EXPECT_EQ(le(bmp, 14, 4), 40u);                   // BITMAPINFOHEADER
    EXPECT_EQ(le(bmp, 18, 4), 88u);                   // width
    EXPECT_EQ(le(bmp, 22, 4), 31u);                   // bottom-up height
    EXPECT_EQ(le(bmp, 28, 2), 8u);                    // bits per pixel
    // Rows are padded to a multiple of 4 bytes, and 88 is already one, so the file is 14 + 40 +
    // 1024 + 2728 = 3806 bytes.
    EXPECT_EQ(bmp.size(), 14u + 40 + 1024 + 88 * 31); // rows of 88 bytes need no padding

    const std::string ico = Slurp(SourceDir + "/res/keltrop.ico");
    // 22 bytes are the 6-byte ICO header plus one 16-byte directory entry, and 40 more cover the
    // image's info header read at offset + 8.
    ASSERT_GE(ico.size(), 22u + 40);
    EXPECT_EQ(le(ico, 0, 4), 0x00010000u); // reserved 0, type 1 (icon)
    EXPECT_EQ(le(ico, 4, 2), 1u);          // one image
    // The directory entry's width and height bytes are both 32, and its bit count at offset 12 is
    // 8.
    EXPECT_EQ(std::uint8_t(ico[6]), 32);
    EXPECT_EQ(std::uint8_t(ico[7]), 32);
    EXPECT_EQ(le(ico, 12, 2), 8u);
    const std::uint32_t size = le(ico, 14, 4), offset = le(ico, 18, 4);
    // The single image must end exactly at the end of the file.
    EXPECT_EQ(offset + size, ico.size());
    // The stored height is 64, twice 32, because it spans the colour image and its mask.
    EXPECT_EQ(le(ico, offset + 8, 4), 64u); // XOR and AND halves
    // 40-byte header + 1024-byte palette + 32 × 32 one-byte pixels + a mask of 32 rows × 4 bytes =
    // 2216.
    EXPECT_EQ(size, 40u + 1024 + 32 * 32 + 32 * 4);
}

// ---- Text syntax

TEST(FormText, StringSyntax) {
    struct Case {
        const char* text;
        TValueType type;
        std::u16string value;
    };
    // Strings mix quoted runs, doubled quotes, #decimal and #$hex codes, and '+' joins across LF
    // or CR LF. Among these cases, values whose codes all stay below 128 stay vaString. A single
    // code of 128 or more makes the whole value vaWString.
    const Case cases[] = {
        {"'it''s'", TValueType::vaString, u"it's"},
        {"''", TValueType::vaString, u""},
        {"'a'#13#10'b'", TValueType::vaString, u"a\r\nb"},
        {"#$41#66'C'", TValueType::vaString, u"ABC"},
        {"'ab' +\n    'cd' +\r\n  #33", TValueType::vaString, u"abcd!"},
        {"#0", TValueType::vaString, std::u16string(1, u'\0')},
        {"'x'#128", TValueType::vaWString, u"x\u0080"},
        {"#12354'!'", TValueType::vaWString, u"\u3042!"},
        {"'ok' + #65321", TValueType::vaWString, u"ok\uFF29"},
        {"#128512", TValueType::vaWString, u"\U0001F600"}, // beyond 16 bits: a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TFormValue v = ParseValue(c.text);
        EXPECT_EQ(v.Type, c.type);
        EXPECT_EQ(AsWide(v), c.value);
    }
}

TEST(FormText, OtherValues) {
    EXPECT_EQ(ParseValue("-11").Int, -11);
    EXPECT_EQ(ParseValue("$00FF0000").Int, 0xFF0000);
    EXPECT_EQ(ParseValue("-$10").Int, -16);
    // Sixteen hex F's are all 64 bits set, so the value wraps to -1 instead of failing.
    EXPECT_EQ(ParseValue("$FFFFFFFFFFFFFFFF").Int, -1);
    EXPECT_EQ(ParseValue("9223372036854775807").Int, std::numeric_limits<std::int64_t>::max());
    // The magnitude 9223372036854775808 is one past the int64 maximum, yet with the minus sign it
    // must still parse to the minimum.
    EXPECT_EQ(ParseValue("-9223372036854775808").Int, std::numeric_limits<std::int64_t>::min());
    EXPECT_TRUE(ParseValue("7").IsInteger());

    struct FloatCase {
        const char* text;
        TValueType type;
        double value;
    };
    // A suffix of s, c or d selects single, currency or date, and no suffix gives extended.
    // EXPECT_EQ compares the doubles exactly.
    const FloatCase floats[] = {
        {"1.5", TValueType::vaExtended, 1.5},          {"-2.5e3", TValueType::vaExtended, -2500},
        {"1E-2", TValueType::vaExtended, 0.01},        {"0.25s", TValueType::vaSingle, 0.25},
        {"12.3456c", TValueType::vaCurrency, 12.3456}, {"45000.5d", TValueType::vaDate, 45000.5}};
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(c.text);
        const TFormValue v = ParseValue(c.text);
        EXPECT_EQ(v.Type, c.type);
        EXPECT_EQ(v.Float, c.value);
    }

    EXPECT_EQ(ParseValue("True").Type, TValueType::vaTrue);
    // Boolean keywords match regardless of case: "True" and "false" both parse.
    EXPECT_EQ(ParseValue("false").Type, TValueType::vaFalse);
    EXPECT_EQ(ParseValue("nil").Type, TValueType::vaNil);
    EXPECT_EQ(ParseValue("clBtnFace").Bytes, "clBtnFace");
    EXPECT_EQ(ParseValue("Form1.Menu").Bytes, "Form1.Menu");
    EXPECT_EQ(ParseValue("[ akLeft,akTop ,\n akRight ]").Items,
              (std::vector<std::string>{"akLeft", "akTop", "akRight"}));
    // Hex digits may be in either case and may be split by spaces and newlines. The explicit
    // length 4 keeps the trailing \x00 byte in the expected string.
    EXPECT_EQ(ParseValue("{ 0A1b\n   FF 00 }").Bytes, std::string("\x0A\x1B\xFF\x00", 4));
    EXPECT_EQ(ParseValue("{}").Bytes, "");

    // List items are separated by whitespace alone and may be lists or empty sets themselves.
    const TFormValue list = ParseValue("(\n 'a'\n 1 (True) [])");
    ASSERT_EQ(list.List.size(), 4u);
    EXPECT_EQ(list.List[1].Int, 1);
    EXPECT_EQ(list.List[2].List.at(0).Type, TValueType::vaTrue);
    EXPECT_EQ(list.List[3].Type, TValueType::vaSet);

    // Each collection item becomes a vector of its properties, so an item with no properties gives
    // an empty vector.
    const TFormValue coll = ParseValue("<\n item\n Width = 64\n Caption = 'x'\n end\n item\n end>");
    ASSERT_EQ(coll.Type, TValueType::vaCollection);
    ASSERT_EQ(coll.Collection.size(), 2u);
    EXPECT_EQ(coll.Collection[0].at(1).Name, "Caption");
    EXPECT_TRUE(coll.Collection[1].empty());
}

TEST(FormText, ComponentHeaders) {
    // Keywords match in any case (OBJECT, End, END). A header without a colon gives only a class
    // name and leaves Name empty.
    const TFormObject o = ParseFormText("OBJECT F: TF\n"
                                        "  inherited A: TA [2]\n  end\n"
                                        "  inline B: TB\n  end\n"
                                        "  object TC\n  End\n"
                                        "END",
                                        "t.dfm");
    ASSERT_EQ(o.Children.size(), 3u);
    EXPECT_EQ(o.Children[0].Flags, 1 | 2);
    EXPECT_EQ(o.Children[0].Position, 2);
    EXPECT_EQ(o.Children[1].Flags, 4);
    EXPECT_EQ(o.Children[2].ClassName, "TC");
    EXPECT_EQ(o.Children[2].Name, "");
}

TEST(FormText, ErrorsNameLineAndColumn) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Positions are 1-based line:column pointing at the offending token; in "  Left 0" column 8 is
    // the '0', and in "  Caption = 'abc" column 13 is the opening quote. An error at end of input
    // points to the line after the last.
    const Case cases[] = {
        {"object F: TF\n  Left 0\nend", "Unitselect.dfm:2:8: expected '=' after property name"},
        {"object F: TF\n  Caption = 'abc\nend", "Unitselect.dfm:2:13: unterminated string"},
        {"object F: TF\n  Caption = 'a\xE3\x81\x82'\nend",
         "Unitselect.dfm:2:15: non-ASCII byte 0xE3"},
        {"object F: TF\n  Caption = 'a' +\nend", "Unitselect.dfm:3:1: expected a string after '+'"},
        {"object F: TF\n  Left = 1\n", "Unitselect.dfm:3:1: missing 'end' for the component"},
        {"object F: TF\n  object A: TA\n  end\n  Left = 1\nend",
         "Unitselect.dfm:4:3: property after a child component"},
        {"object F: TF\nend\nend", "Unitselect.dfm:3:1: text after the root component's 'end'"},
        {"", "Unitselect.dfm:1:1: expected 'object', found end of file"},
        {"object F TF\nend", "Unitselect.dfm:2:1: expected '=' after property name, found 'end'"},
        {"object F: TF\n  Left = 99999999999999999999\nend",
         "Unitselect.dfm:2:10: integer out of range"},
        {"object F: TF\n  Left = 12px\nend", "Unitselect.dfm:2:12: unexpected 'px' after a number"},
        {"object F: TF\n  Caption = #1114112\nend", "2:13: character code beyond U+10FFFF"},
        {"object F: TF\n  Caption = #\nend", "2:14: expected a character code after '#'"},
        {"object F: TF\n  Data = {0A1}\nend", "2:14: binary data has an odd number"},
        {"object F: TF\n  Data = {0G}\nend", "2:12: expected a hexadecimal digit"},
        {"object F: TF\n  S = [a b]\nend", "2:10: expected ',' or ']' in a set"},
        {"object F: TF\n  L = ('a'\nend", "3:1: expected a value, found 'end'"},
        {"object F: TF\n  L = ('a'", "2:7: unterminated list"},
        {"object F: TF\n  P =\nend", "3:1: expected a value, found 'end'"},
        {"object F: TF\n  Font. = 1\nend", "2:8: expected a name after '.'"},
        {"object F: TF\n  object A: TA\n  end\n  object A: TB\n  end\nend",
         "4:10: duplicate component name 'A' (first at line 2)"},
        {"object F: TF\n  P = <item X = 1>\nend", "2:18: expected a property name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_NE(ParseError(c.text).find(c.message), std::string::npos) << ParseError(c.text);
    }
}

// 10000 unclosed headers, and then 10000 '(' in a value, must end in a depth error past 64 levels
// rather than exhausting the stack.
TEST(FormText, DeepNestingIsRefusedNotOverflowed) {
    std::string text;
    for (int i = 0; i < 10000; ++i)
        text += "object A" + std::to_string(i) + ": T\n";
    EXPECT_NE(ParseError(text).find("nested deeper than 64"), std::string::npos);
    EXPECT_NE(ParseError("object F: TF\n P = " + std::string(10000, '(')).find("nested deeper"),
              std::string::npos);
}

// ---- Pictures and the program

// Smallest files of each kind that pass the checks.
std::string TinyBmp() {
    // 26 bytes: the "BM" signature the picture check looks for, plus filler.
    return "BM" + std::string(24, '\1');
}
std::string TinyIco() {
    // A six-byte header of reserved 0, type 1 and one image, followed by 16 bytes that fill that
    // image's directory entry.
    return std::string("\0\0\1\0\1\0", 6) + std::string(16, '\2');
}

TEST(FormcPicture, PayloadLayout) {
    const std::string bmp = TinyBmp();
    // A bitmap payload has a four-byte little-endian length, here 0x1A = 26, the size of TinyBmp,
    // between the class name and the file. An icon payload has none.
    EXPECT_EQ(WritePictureData(TPictureKind::Bitmap, bmp),
              std::string("\x07TBitmap\x1A\0\0\0", 12) + bmp);
    const std::string ico = TinyIco();
    EXPECT_EQ(WritePictureData(TPictureKind::Icon, ico), "\x05TIcon" + ico);

    EXPECT_THROW(WritePictureData(TPictureKind::Bitmap, ico), Exception);
    EXPECT_THROW(WritePictureData(TPictureKind::Icon, bmp), Exception);
    // A header that announces two images but holds only the header itself is refused.
    EXPECT_THROW(WritePictureData(TPictureKind::Icon, std::string("\0\0\1\0\2\0", 6)), Exception);
    // The extension is matched regardless of case, so LOGO.BMP counts as a bitmap.
    EXPECT_EQ(PictureKindForFile("res/LOGO.BMP"), TPictureKind::Bitmap);
    EXPECT_EQ(PictureKindForFile("a.ico"), TPictureKind::Icon);
    EXPECT_THROW(PictureKindForFile("a.png"), Exception);
}

TEST(FormcPicture, ReplacesDataGivenInTheText) {
    TFormObject o = ParseFormText("object F: TF\n object I: TImage\n  Picture.Data = {00}\n"
                                  "  Transparent = True\n end\nend",
                                  "t.dfm");
    // The existing Picture.Data is replaced in place, not appended to, so the property count stays
    // 2 and Transparent is kept.
    SetPicture(o, "I", "new");
    ASSERT_EQ(o.Children[0].Properties.size(), 2u);
    EXPECT_EQ(o.Children[0].Properties[0].Value.Bytes, "new");
    EXPECT_THROW(SetPicture(o, "Missing", "x"), Exception);
}

class FormcProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Spit(dir / "f.dfm", "object F: TF\n  object I: TImage\n  end\n  object J: TImage\n"
                            "  end\nend\n");
        Spit(dir / "p.bmp", TinyBmp());
        Spit(dir / "p.ico", TinyIco());
    }

    // Clearing err first means each run's messages are checked on their own.
    int Run(std::vector<std::string> args) {
        err.str("");
        return RunFormc(args, err);
    }

    std::string P(const std::string& name) const { return (dir / name).string(); }

    TempDir dir;
    std::ostringstream err;
};

TEST_F(FormcProgram, CompilesWithBothKindsOfPicture) {
    // Covers both option spellings: "--picture" followed by a separate argument, and
    // "--picture=J=...".
    ASSERT_EQ(Run({P("f.dfm"), P("out.bin"), "--picture", "I=" + P("p.bmp"),
                   "--picture=J=" + P("p.ico")}),
              0)
        << err.str();
    const std::string out = Slurp(dir / "out.bin");
    const TFormObject o = ReadFormStream(out.data(), out.size());
    // Both images were empty in the text, so Picture.Data is each image's first and only property.
    EXPECT_EQ(o.Children.at(0).Properties.at(0).Value.Bytes,
              WritePictureData(TPictureKind::Bitmap, TinyBmp()));
    EXPECT_EQ(o.Children.at(1).Properties.at(0).Value.Bytes,
              WritePictureData(TPictureKind::Icon, TinyIco()));
    EXPECT_FALSE(fs::exists(dir / "out.bin.tmp"));
}

TEST_F(FormcProgram, FailuresExitOneAndLeaveTheOldOutput) {
    Spit(dir / "bad.dfm", "object F: TF\n  Left 1\nend\n");
    Spit(dir / "p.png", "x");
    Spit(dir / "fake.ico", TinyBmp());
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Covers bad pictures, repeated or malformed options, parse errors that keep the
    // file:line:column prefix, missing files and arguments, and an output directory that does not
    // exist.
    const Case cases[] = {
        {{P("f.dfm"), P("out.bin"), "--picture", "K=" + P("p.bmp")}, "no component 'K'"},
        {{P("f.dfm"), P("out.bin"), "--picture", "I=" + P("p.png")}, "neither a .bmp nor"},
        {{P("f.dfm"), P("out.bin"), "--picture", "I=" + P("fake.ico")}, "not an ICO file"},
        {{P("f.dfm"), P("out.bin"), "--picture", "I=" + P("gone.bmp")}, "cannot open"},
        {{P("f.dfm"), P("out.bin"), "--picture", "I=" + P("p.bmp"), "--picture", "I=" + P("p.bmp")},
         "given twice"},
        {{P("f.dfm"), P("out.bin"), "--picture"}, "--picture needs Component=FILE"},
        {{P("f.dfm"), P("out.bin"), "--picture", "I"}, "--picture needs Component=FILE"},
        {{P("bad.dfm"), P("out.bin")}, "bad.dfm:2:8: expected '='"},
        {{P("missing.dfm"), P("out.bin")}, "cannot open"},
        {{P("f.dfm")}, "usage: formc"},
        {{P("f.dfm"), P("out.bin"), "--frobnicate"}, "unknown option"},
        {{P("f.dfm"), P("nodir/out.bin")}, "cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // out.bin is reset to "previous" before each run, so every failing case is checked for
        // leaving the earlier output unchanged.
        Spit(dir / "out.bin", "previous");
        EXPECT_EQ(Run(c.args), 1);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(Slurp(dir / "out.bin"), "previous");
        EXPECT_FALSE(fs::exists(dir / "out.bin.tmp"));
    }
}

} // namespace
