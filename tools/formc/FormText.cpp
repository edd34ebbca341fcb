/*
 * Parses the text form of a component tree into a TFormObject. ParseFormText runs a
 * recursive-descent Parser that walks the text byte by byte, tracking line and column. It reads
 * each object, inherited or inline block with its optional name, class and child position, then
 * its properties, its children and a closing end. Values become integers, floats, strings,
 * identifiers, sets, lists, binary data or collections, with integer and string widths left loose
 * for the stream writer to narrow. Any error throws EFormTextError as file:line:column: message
 * and ends the parse; limits on nesting depth, name length, ASCII-only source and unique component
 * names are enforced along the way.
 */
#include "FormText.h"

#include <charconv>
#include <limits>
#include <cstdio>
#include <map>

namespace {

// ASCII letters and underscore only. Bytes from 0x80 up never start an identifier.
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || IsDigit(c);
}
// Value of a hex digit in either case, or -1, which callers use as the stop signal.
int HexDigit(char c) {
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// ASCII case-insensitive equality of a and the C string b. Both must end together, so "END"
// matches "end" but "Ends" does not.
bool SameText(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return i == a.size() && !b[i];
}

// 1-based position of the next byte. Advance keeps it in step with FPos, and every error message
// uses it.
struct Where {
    int Line = 1;
    int Col = 1;
};

// Holds references to the text and the file name, so both must outlive the parser. ParseFormText
// keeps this true by using a temporary.
class Parser {
public:
    Parser(const std::string& text, const std::string& fileName)
        : FText(text), FFileName(fileName) {}

    // The root is read at depth 0, and Object raises that to 1 before checking it.
    TFormObject File() {
        Skip();
        TFormObject root = Object(0);
        Skip();
        if (FPos < FText.size())
            Fail(Here(), "text after the root component's 'end'");
        return root;
    }

private:
    // Prefixes every message with file, line and column.
    [[noreturn]] void Fail(Where at, const std::string& msg) const {
        throw EFormTextError(FFileName + ":" + std::to_string(at.Line) + ":" +
                             std::to_string(at.Col) + ": " + msg);
    }

    Where Here() const { return FWhere; }
    // Past the end, Cur and At return '\0', which no character test matches, so scanning loops
    // stop at the end without their own bounds check.
    char Cur() const { return FPos < FText.size() ? FText[FPos] : '\0'; }
    char At(std::size_t ahead) const {
        return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0';
    }
    bool AtEnd() const { return FPos >= FText.size(); }

    // Must only be called with FPos inside the text, as it reads FText[FPos]. A newline moves to
    // column 1 of the next line; any other byte, '\r' included, adds one column.
    void Advance() {
        if (FText[FPos] == '\n') {
            ++FWhere.Line;
            FWhere.Col = 1;
        } else {
            ++FWhere.Col;
        }
        ++FPos;
    }

    // Reports the byte in hex, since a raw high byte could not be shown in the message.
    void CheckAscii() const {
        const unsigned char c = static_cast<unsigned char>(Cur());
        if (c >= 0x80) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", c);
            Fail(Here(),
                 std::string("non-ASCII byte ") + buf + " (write such characters as #nnn codes)");
        }
    }

    // Only the first byte after whitespace is checked for ASCII. Token readers stop at any byte
    // they do not accept, so a high byte that ends a token is reported by the next Skip, and
    // Quoted checks its own bytes.
    void Skip() {
        while (!AtEnd()) {
            const char c = Cur();
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
                Advance();
            else
                break;
        }
        if (!AtEnd())
            CheckAscii();
    }

    // Names the offending token for messages: end of file, a control byte in hex, a whole dotted
    // identifier, or the single character.
    std::string Describe() const {
        if (AtEnd())
            return "end of file";
        const char c = Cur();
        if (c < ' ' || c == 0x7F) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "character 0x%02X", unsigned(c));
            return buf;
        }
        if (IsIdentStart(c)) {
            std::size_t e = FPos;
            while (e < FText.size() && (IsIdentChar(FText[e]) || FText[e] == '.'))
                ++e;
            return "'" + FText.substr(FPos, e - FPos) + "'";
        }
        return std::string("'") + c + "'";
    }

    // Skips whitespace first, so the expected character may follow on another line.
    void Expect(char c, const std::string& context) {
        Skip();
        if (Cur() != c)
            Fail(Here(), std::string("expected '") + c + "' " + context + ", found " + Describe());
        Advance();
    }

    // Letters, digits and '_', with dotted parts when allowed ("Font.Height").
    std::string Ident(bool dotted, const std::string& what) {
        // A dotted part is taken only when a letter or '_' follows the dot. Otherwise the cursor
        // moves past the dot before failing, so "Font.3" is reported at the 3.
        Skip();
        if (!IsIdentStart(Cur()))
            Fail(Here(), "expected " + what + ", found " + Describe());
        const std::size_t start = FPos;
        for (;;) {
            while (IsIdentChar(Cur()))
                Advance();
            if (!dotted || Cur() != '.')
                break;
            if (!IsIdentStart(At(1))) {
                Advance();
                Fail(Here(), "expected a name after '.'");
            }
            Advance();
        }
        return FText.substr(start, FPos - start);
    }

    // Looks ahead without consuming. The whole identifier at the cursor must equal word, ignoring
    // case, and must not be followed by '.', so "End.Value" and "ending" are not the keyword end.
    bool PeekKeyword(const char* word) {
        Skip();
        std::size_t e = FPos;
        while (e < FText.size() && IsIdentChar(FText[e]))
            ++e;
        return e > FPos && SameText(FText.substr(FPos, e - FPos), word) &&
               (e == FText.size() || FText[e] != '.');
    }

    bool PeekObjectKeyword() {
        return PeekKeyword("object") || PeekKeyword("inherited") || PeekKeyword("inline");
    }

    // depth counts this component, so the root is 1 and a component FormStreamMaxDepth levels deep
    // is the deepest allowed.
    TFormObject Object(int depth) {
        if (++depth > FormStreamMaxDepth)
            Fail(Here(), "components nested deeper than " + std::to_string(FormStreamMaxDepth));
        TFormObject obj;
        const Where start = Here();
        if (!PeekObjectKeyword())
            Fail(Here(), "expected 'object', found " + Describe());
        // PeekObjectKeyword has already matched the keyword. A plain object leaves Flags at its
        // default.
        const std::string keyword = Ident(false, "'object'");
        if (SameText(keyword, "inherited"))
            obj.Flags = ffInherited;
        else if (SameText(keyword, "inline"))
            obj.Flags = ffInline;

        // nameAt is taken after skipping whitespace, so errors about the name point at its first
        // letter.
        const Where nameAt = (Skip(), Here());
        std::string first = Ident(false, "a component name");
        Skip();
        // "Name: Class" names the component, while a lone identifier is the class of an unnamed
        // one.
        if (Cur() == ':') {
            Advance();
            obj.Name = std::move(first);
            obj.ClassName = Ident(false, "a class name after ':'");
        } else {
            obj.ClassName = std::move(first); // unnamed component
        }
        Skip();
        // An optional [n] child position is read as an integer with no float form allowed. It must
        // lie in 0 to 0x7FFFFFFF so that it fits int.
        if (Cur() == '[') {
            Advance();
            Skip();
            const Where at = Here();
            const TFormValue v = Number(false);
            if (!v.IsInteger() || v.Int < 0 || v.Int > 0x7FFFFFFF)
                Fail(at, "child position must be a non-negative integer");
            obj.Flags |= ffChildPos;
            obj.Position = int(v.Int);
            Expect(']', "after the child position");
        }
        if (obj.Name.size() > 255 || obj.ClassName.size() > 255)
            Fail(nameAt, "names are limited to 255 characters");
        // FNames lasts for the whole parse, so a name repeated anywhere in the file, not only
        // among siblings, fails, and the message cites the first use. Unnamed components are
        // exempt.
        if (!obj.Name.empty()) {
            const auto seen = FNames.emplace(obj.Name, nameAt);
            if (!seen.second)
                Fail(nameAt, "duplicate component name '" + obj.Name + "' (first at line " +
                                 std::to_string(seen.first->second.Line) + ")");
        }

        // Loops until end. Nested objects recurse at this depth and anything else is a property;
        // once a child has been read, an identifier can only be another child or end.
        for (;;) {
            Skip();
            if (AtEnd())
                Fail(Here(), "missing 'end' for the component started at line " +
                                 std::to_string(start.Line));
            if (PeekKeyword("end")) {
                Ident(false, "'end'");
                break;
            }
            if (PeekObjectKeyword()) {
                obj.Children.push_back(Object(depth));
                continue;
            }
            if (!obj.Children.empty() && IsIdentStart(Cur()))
                Fail(Here(), "property after a child component; properties come first");
            obj.Properties.push_back(Property(depth));
        }
        return obj;
    }

    // Property names may be dotted, as in Font.Height. The value is read at the owner's depth, so
    // nested lists count from there.
    TFormProperty Property(int depth) {
        TFormProperty prop;
        const Where at = (Skip(), Here());
        prop.Name = Ident(true, "a property name, 'object' or 'end'");
        if (prop.Name.size() > 255)
            Fail(at, "property names are limited to 255 characters");
        Skip();
        if (Cur() != '=')
            Fail(Here(), "expected '=' after property name, found " + Describe());
        Advance();
        prop.Value = Value(depth);
        return prop;
    }

    TFormValue Value(int depth) {
        Skip();
        const Where at = Here();
        const char c = Cur();
        // A missing value before "end" would otherwise read "end" as an identifier.
        if (AtEnd() || PeekKeyword("end") || PeekObjectKeyword())
            Fail(at, "expected a value, found " + Describe());
        // A sign counts as a number only when a digit or '$' follows, so "-x" falls through to the
        // final error.
        if (IsDigit(c) || c == '$' || ((c == '-' || c == '+') && (IsDigit(At(1)) || At(1) == '$')))
            return Number(true);
        if (c == '\'' || c == '#')
            return StringValue();
        if (IsIdentStart(c)) {
            TFormValue v;
            v.Bytes = Ident(true, "a value");
            // True, False and nil match without regard to case and keep no text. Any other word,
            // dotted or not, becomes an identifier of at most 255 characters.
            if (SameText(v.Bytes, "True"))
                v.Type = TValueType::vaTrue;
            else if (SameText(v.Bytes, "False"))
                v.Type = TValueType::vaFalse;
            else if (SameText(v.Bytes, "nil"))
                v.Type = TValueType::vaNil;
            else if (v.Bytes.size() > 255)
                Fail(at, "identifiers are limited to 255 characters");
            else
                v.Type = TValueType::vaIdent;
            if (v.Type != TValueType::vaIdent)
                v.Bytes.clear();
            return v;
        }
        switch (c) {
        case '[':
            return Set();
        case '(':
            return List(depth, at);
        case '{':
            return Binary();
        case '<':
            return Collection(depth, at);
        default:
            Fail(at, "expected a value, found " + Describe());
        }
    }

    // Lists and collections share one depth count with components. A list given directly as a root
    // property is therefore level 2, and the root plus 63 nested lists is the deepest allowed.
    void Nest(int& depth, Where at) const {
        if (++depth > FormStreamMaxDepth)
            Fail(at, "values nested deeper than " + std::to_string(FormStreamMaxDepth));
    }

    // allowFloat is false for a child position, so [1.5] fails instead of returning a float.
    TFormValue Number(bool allowFloat) {
        const Where at = Here();
        bool neg = false;
        if (Cur() == '-' || Cur() == '+') {
            neg = Cur() == '-';
            Advance();
        }
        TFormValue v;
        v.Type = TValueType::vaInt32; // the writer picks the width
        std::uint64_t mag = 0;
        // Negative decimals may reach 2^63 so that -9223372036854775808 parses; positive ones stop
        // at 2^63 - 1.
        const std::uint64_t limit = neg ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull;
        if (Cur() == '$') {
            Advance();
            int digits = 0;
            // At most 16 hex digits, the width of 64 bits, so mag cannot overflow.
            for (int d; (d = HexDigit(Cur())) >= 0; Advance()) {
                if (++digits > 16)
                    Fail(at, "hexadecimal number longer than 16 digits");
                mag = (mag << 4) | std::uint64_t(d);
            }
            if (digits == 0)
                Fail(Here(), "expected hexadecimal digits after '$'");
            // Hex spells the bit pattern: $FFFFFFFFFFFFFFFF is -1.
            const std::int64_t bits =
                mag > 0x7FFFFFFFFFFFFFFFull ? -std::int64_t(~mag) - 1 : std::int64_t(mag);
            // -$8000000000000000 is refused because negating the minimum would overflow. -$FF
            // gives -255, and $FFFFFFFFFFFFFFFF gives -1 since ~mag is 0.
            if (neg && bits == std::numeric_limits<std::int64_t>::min())
                Fail(at, "integer out of range");
            v.Int = neg ? -bits : bits;
        } else {
            const std::size_t start = FPos;
            while (IsDigit(Cur()))
                Advance();
            // A '.' or an exponent after the digits hands over to Float, which reparses from the
            // first digit. The sign has already been consumed, so Float applies it afterwards.
            const bool isFloat = Cur() == '.' || Cur() == 'e' || Cur() == 'E';
            if (isFloat) {
                if (!allowFloat)
                    Fail(at, "expected an integer");
                return Float(start, neg, at);
            }
            // The check keeps mag * 10 + d within limit. For a positive number, mag
            // 922337203685477580 accepts a final 7, giving 2^63 - 1, but refuses 8, since (limit -
            // 8) / 10 is 922337203685477579.
            for (std::size_t i = start; i < FPos; ++i) {
                const std::uint64_t d = std::uint64_t(FText[i] - '0');
                if (mag > (limit - d) / 10)
                    Fail(at, "integer out of range");
                mag = mag * 10 + d;
            }
            // Only a negative number can reach 2^63. It is mapped straight to the minimum, because
            // negating it as int64 would overflow.
            v.Int = mag == 0x8000000000000000ull ? std::numeric_limits<std::int64_t>::min()
                                                 : (neg ? -std::int64_t(mag) : std::int64_t(mag));
        }
        // Rejects a number run into letters or digits, such as 12px or $1G.
        if (IsIdentChar(Cur()))
            Fail(Here(), "unexpected " + Describe() + " after a number");
        return v;
    }

    TFormValue Float(std::size_t start, bool neg, Where at) {
        // A decimal point must be followed by a digit, so "1." fails. An exponent may carry its
        // own sign.
        if (Cur() == '.') {
            Advance();
            if (!IsDigit(Cur()))
                Fail(Here(), "expected digits after the decimal point");
            while (IsDigit(Cur()))
                Advance();
        }
        if (Cur() == 'e' || Cur() == 'E') {
            Advance();
            if (Cur() == '+' || Cur() == '-')
                Advance();
            if (!IsDigit(Cur()))
                Fail(Here(), "expected digits in the exponent");
            while (IsDigit(Cur()))
                Advance();
        }
        TFormValue v;
        // from_chars parses only the unsigned text scanned above, in the locale-independent C
        // format. A result that does not fit, such as 1e999, is an error.
        const auto r = std::from_chars(FText.data() + start, FText.data() + FPos, v.Float);
        if (r.ec != std::errc())
            Fail(at, "floating-point number out of range");
        if (neg)
            v.Float = -v.Float;
        // Suffixes pick the stored type, as a form's text form spells them.
        v.Type = TValueType::vaExtended;
        // A suffix can only follow float syntax, so 1.5s is vaSingle but 1s fails as a letter
        // after a number.
        switch (Cur()) {
        case 's':
        case 'S':
            v.Type = TValueType::vaSingle;
            break;
        case 'c':
        case 'C':
            v.Type = TValueType::vaCurrency;
            break;
        case 'd':
        case 'D':
            v.Type = TValueType::vaDate;
            break;
        default:
            break;
        }
        if (v.Type != TValueType::vaExtended)
            Advance();
        if (IsIdentChar(Cur()))
            Fail(Here(), "unexpected " + Describe() + " after a number");
        return v;
    }

    // 'quoted' runs and #codes written together form one piece; '+' joins pieces across lines.
    TFormValue StringValue() {
        // Whitespace is allowed only around '+'. Inside a piece, quoted runs and # codes must
        // touch, since the inner loop does not skip.
        std::vector<std::uint32_t> codes;
        for (;;) {
            Skip();
            if (Cur() != '\'' && Cur() != '#')
                Fail(Here(), "expected a string after '+', found " + Describe());
            while (Cur() == '\'' || Cur() == '#') {
                if (Cur() == '\'')
                    Quoted(codes);
                else
                    Code(codes);
            }
            Skip();
            if (Cur() != '+')
                break;
            Advance();
        }
        TFormValue v;
        bool wide = false;
        // Any code above 127 makes the whole value wide, so #233 alone already gives vaWString.
        for (std::uint32_t c : codes)
            wide = wide || c > 127;
        if (!wide) {
            v.Type = TValueType::vaString; // vaLString when long: the writer decides
            v.Bytes.assign(codes.begin(), codes.end());
            return v;
        }
        v.Type = TValueType::vaWString;
        for (std::uint32_t c : codes) {
            if (c < 0x10000) {
                v.Wide.push_back(char16_t(c));
            } else {
                c -= 0x10000;
                v.Wide.push_back(char16_t(0xD800 + (c >> 10)));
                v.Wide.push_back(char16_t(0xDC00 + (c & 0x3FF)));
            }
        }
        return v;
    }

    // A doubled quote inside the run stands for one quote. A line break or the end of text before
    // the closing quote fails, and the error is reported at the opening quote.
    void Quoted(std::vector<std::uint32_t>& codes) {
        const Where at = Here();
        Advance();
        for (;;) {
            if (AtEnd() || Cur() == '\n' || Cur() == '\r')
                Fail(at, "unterminated string");
            // CheckAscii keeps every byte below 0x80, so casting the char to uint32 never
            // sign-extends.
            CheckAscii();
            if (Cur() == '\'') {
                Advance();
                if (Cur() != '\'')
                    return;
            }
            codes.push_back(std::uint32_t(Cur()));
            Advance();
        }
    }

    // Reads a decimal code, or a hex one after '$'. The value is tested after each digit, so it
    // fails as soon as it passes 0x10FFFF and cannot overflow 32 bits; #1114112, for example,
    // fails on its last digit.
    void Code(std::vector<std::uint32_t>& codes) {
        const Where at = Here();
        Advance();
        std::uint32_t v = 0;
        int digits = 0;
        const bool hex = Cur() == '$';
        if (hex)
            Advance();
        for (;;) {
            const int d = hex ? HexDigit(Cur()) : (IsDigit(Cur()) ? Cur() - '0' : -1);
            if (d < 0)
                break;
            v = v * (hex ? 16 : 10) + std::uint32_t(d);
            if (v > 0x10FFFF)
                Fail(at, "character code beyond U+10FFFF");
            ++digits;
            Advance();
        }
        if (digits == 0)
            Fail(Here(), "expected a character code after '#'");
        codes.push_back(v);
    }

    // Elements are plain, undotted identifiers separated by commas. [] is an empty set, and a
    // trailing comma fails because an element must follow it.
    TFormValue Set() {
        Advance();
        TFormValue v;
        v.Type = TValueType::vaSet;
        Skip();
        if (Cur() == ']') {
            Advance();
            return v;
        }
        for (;;) {
            const Where at = (Skip(), Here());
            v.Items.push_back(Ident(false, "a set element"));
            if (v.Items.back().size() > 255)
                Fail(at, "set elements are limited to 255 characters");
            Skip();
            if (Cur() == ']') {
                Advance();
                return v;
            }
            if (Cur() != ',')
                Fail(Here(), "expected ',' or ']' in a set, found " + Describe());
            Advance();
        }
    }

    // Inside brackets opened at at: true (and past it) at the closing one.
    bool Closes(char close, Where at, const char* what) {
        // An unterminated list or collection is reported at its opening bracket rather than at the
        // end of file.
        Skip();
        if (AtEnd())
            Fail(at, std::string("unterminated ") + what);
        if (Cur() != close)
            return false;
        Advance();
        return true;
    }

    // Past the opening bracket of a list or collection at at, one level deeper.
    TFormValue Open(TValueType type, int& depth, Where at) {
        // depth is passed by reference, so the caller reads its items one level deeper. Each List
        // or Collection call holds its own copy, so sibling lists do not add up.
        Nest(depth, at);
        Advance();
        TFormValue v;
        v.Type = type;
        return v;
    }

    // Items are separated only by whitespace, with no commas.
    TFormValue List(int depth, Where at) {
        TFormValue v = Open(TValueType::vaList, depth, at);
        while (!Closes(')', at, "list"))
            v.List.push_back(Value(depth));
        return v;
    }

    // Digits may be split by whitespace or line breaks anywhere, even inside a byte. Pairs form
    // bytes, high nibble first, so {0A FF} gives 0x0A and 0xFF.
    TFormValue Binary() {
        const Where at = Here();
        Advance();
        TFormValue v;
        v.Type = TValueType::vaBinary;
        int high = -1;
        for (;;) {
            Skip();
            if (AtEnd())
                Fail(at, "unterminated binary data");
            if (Cur() == '}')
                break;
            const int d = HexDigit(Cur());
            if (d < 0)
                Fail(Here(),
                     "expected a hexadecimal digit or '}' in binary data, found " + Describe());
            if (high < 0) {
                high = d;
            } else {
                v.Bytes.push_back(char(high << 4 | d));
                high = -1;
            }
            Advance();
        }
        // An unpaired last digit fails rather than being padded.
        if (high >= 0)
            Fail(Here(), "binary data has an odd number of hexadecimal digits");
        Advance();
        return v;
    }

    // Each item is 'item', properties, 'end'. An item with no properties gives an empty property
    // vector, and item properties nest from the collection's depth.
    TFormValue Collection(int depth, Where at) {
        TFormValue v = Open(TValueType::vaCollection, depth, at);
        while (!Closes('>', at, "collection")) {
            if (!PeekKeyword("item"))
                Fail(Here(), "expected 'item' or '>' in a collection, found " + Describe());
            const Where itemAt = Here();
            Ident(false, "'item'");
            std::vector<TFormProperty> props;
            for (;;) {
                Skip();
                if (AtEnd())
                    Fail(itemAt, "missing 'end' for the collection item");
                if (PeekKeyword("end")) {
                    Ident(false, "'end'");
                    break;
                }
                props.push_back(Property(depth));
            }
            v.Collection.push_back(std::move(props));
        }
        return v;
    }

    // References to the caller's strings, not copies.
    const std::string& FText;
    const std::string& FFileName;
    // Byte offset of the next unread byte; FWhere holds the same place as line and column.
    std::size_t FPos = 0;
    Where FWhere;
    // Each component name and where it first appeared, for duplicate detection.
    std::map<std::string, Where> FNames;
};

} // namespace

// Each call uses a fresh Parser, so duplicate-name tracking starts empty every time.
TFormObject ParseFormText(const std::string& text, const std::string& fileName) {
    return Parser(text, fileName).File();
}

// Searches depth-first in document order, checking root before its children, and returns the first
// match or nullptr. The pointer refers into the Children vectors, so adding or removing siblings
// can invalidate it.
TFormObject* FindDescendant(TFormObject& root, const std::string& name) {
    if (root.Name == name)
        return &root;
    for (TFormObject& child : root.Children)
        if (TFormObject* found = FindDescendant(child, name))
            return found;
    return nullptr;
}
