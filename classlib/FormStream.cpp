/*
 * Reads and writes the binary form stream: a four-byte signature, then one component record. A
 * record holds an optional prefix byte, a class name, a component name, a property list and child
 * records, and each list ends with a zero byte. Reader walks a byte buffer with one cursor, FPos,
 * checks every length against what remains before reading, and throws EReadError with the offset
 * where the bad item began. Writer appends to out, picks the smallest integer encoding and the
 * short or long string form by size, and throws EWriteError for a tree the format cannot express.
 * Both count the nesting of components, lists and collections and stop past FormStreamMaxDepth;
 * multi-byte numbers are little-endian throughout.
 */
#include "FormStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

const char Signature[4] = {'T', 'P', 'F', '0'};
// A first byte whose top four bits are all set starts a prefix, and the prefix's low four bits
// hold the flags.
const std::uint8_t PrefixMask = 0xF0;

bool IsIntegerType(TValueType t) {
    return t == TValueType::vaInt8 || t == TValueType::vaInt16 || t == TValueType::vaInt32 ||
           t == TValueType::vaInt64;
}

// Size of an integer value of that type, one of vaInt8 to vaInt64.
int IntegerBytes(TValueType t) {
    // Only the four integer tags reach here; any other type would count as 8 bytes.
    return t == TValueType::vaInt8    ? 1
           : t == TValueType::vaInt16 ? 2
           : t == TValueType::vaInt32 ? 4
                                      : 8;
}

std::string Hex2(unsigned v) {
    char buf[8];
    // Masking to one byte keeps the output to four characters, such as 0x0A, so it always fits
    // buf.
    std::snprintf(buf, sizeof buf, "0x%02X", v & 0xFFu);
    return buf;
}

// Keeps the size comparisons free of "always false" warnings where size_t is 32 bits wide.
bool FitsU32(std::uint64_t n) {
    return n <= 0xFFFFFFFFull;
}

// ---- Reader

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}

    TFormObject ReadRoot() {
        // The size test comes first, so memcmp never reads past a buffer shorter than the
        // signature.
        if (FSize < sizeof Signature || std::memcmp(FData, Signature, sizeof Signature) != 0)
            throw EReadError("form stream: bad signature");
        FPos = sizeof Signature;
        TFormObject root = ReadComponent(0);
        // Anything after the root's closing zero byte is refused.
        if (FPos != FSize)
            Fail("trailing bytes after the root component", FPos);
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what, std::size_t at) const {
        throw EReadError("form stream: " + what + " at offset " + std::to_string(at));
    }

    void Need(std::size_t n, const char* what, std::size_t at) const {
        // FPos never exceeds FSize, so comparing with the remainder avoids the overflow that FPos
        // + n could reach.
        if (n > FSize - FPos)
            Fail(std::string("truncated ") + what, at);
    }

    void Enter(int& depth, std::size_t at) const {
        // Callers pass depth by value, so each level increments its own copy. The root component
        // counts as 1, and a child of it, or a list among its properties, counts as 2.
        if (++depth > FormStreamMaxDepth)
            Fail("nesting deeper than " + std::to_string(FormStreamMaxDepth), at);
    }

    std::uint8_t Byte(const char* what) {
        Need(1, what, FPos);
        return FData[FPos++];
    }

    std::uint8_t Peek(const char* what) const {
        Need(1, what, FPos);
        return FData[FPos];
    }

    std::uint64_t Unsigned(int bytes, const char* what) {
        Need(std::size_t(bytes), what, FPos);
        std::uint64_t v = 0;
        // Little-endian: the highest-addressed byte is shifted in first, so bytes 34 12 read as
        // 0x1234.
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | FData[FPos + std::size_t(i)];
        FPos += std::size_t(bytes);
        return v;
    }

    std::int64_t Signed(int bytes, const char* what) {
        const std::uint64_t u = Unsigned(bytes, what);
        const std::uint64_t mask =
            bytes == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bytes)) - 1;
        // Example with two bytes: 0xFFFE has the sign bit set, ~u & mask is 0x0001, and the result
        // is -1 - 1 = -2.
        const std::uint64_t signBit = std::uint64_t(1) << (8 * bytes - 1);
        // Two's complement by arithmetic, not by implementation-defined conversions.
        if (u & signBit)
            return -std::int64_t(~u & mask) - 1;
        return std::int64_t(u);
    }

    std::string Bytes(std::size_t n, const char* what, std::size_t at) {
        Need(n, what, at);
        std::string s(reinterpret_cast<const char*>(FData + FPos), n);
        FPos += n;
        return s;
    }

    std::string ShortString(const char* what) {
        const std::size_t at = FPos;
        const std::size_t n = Byte(what);
        // A single length byte, so short strings hold at most 255 bytes; errors point at the
        // length byte.
        return Bytes(n, what, at);
    }

    std::size_t Length32(const char* what, std::size_t unit) {
        const std::size_t at = FPos;
        const std::uint64_t n = Unsigned(4, what);
        // Dividing the remainder by unit keeps n * unit from overflowing. For wide strings, unit
        // is 2 bytes per code unit.
        if (n > (FSize - FPos) / unit)
            Fail(std::string(what) + " length " + std::to_string(n) + " runs past the end", at);
        return std::size_t(n);
    }

    std::int64_t Integer(const char* what) {
        const std::size_t at = FPos;
        const TValueType type = TValueType(Byte(what));
        if (!IsIntegerType(type))
            Fail(std::string("expected an integer for ") + what + ", found value type " +
                     Hex2(FData[at]),
                 at);
        // Unlike Value, accepts only integer tags and returns the bare number without a
        // TFormValue.
        return Signed(IntegerBytes(type), what);
    }

    TFormValue Value(int depth) {
        // at is the offset of the type tag, and every error about this value reports it.
        const std::size_t at = FPos;
        TFormValue v;
        const std::uint8_t tag = Byte("value type");
        v.Type = TValueType(tag);
        switch (v.Type) {
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
        case TValueType::vaInt64:
            v.Int = Signed(IntegerBytes(v.Type), "integer");
            break;
        case TValueType::vaExtended:
            Need(10, "extended", at);
            v.Float = DecodeExtended80(FData + FPos);
            FPos += 10;
            break;
        case TValueType::vaSingle: {
            const std::uint32_t bits = std::uint32_t(Unsigned(4, "single"));
            float f;
            // Copies the bit pattern into a float, which then widens to double exactly.
            std::memcpy(&f, &bits, sizeof f);
            v.Float = f;
            break;
        }
        case TValueType::vaDouble:
        // vaDate shares the double layout; only the tag tells the two apart.
        case TValueType::vaDate: {
            const std::uint64_t bits = Unsigned(8, "double");
            std::memcpy(&v.Float, &bits, sizeof v.Float);
            break;
        }
        case TValueType::vaCurrency:
            // Currency is a 64-bit fixed-point count of ten-thousandths, so a stored 12345 reads
            // as 1.2345.
            v.Float = double(Signed(8, "currency")) / 10000.0;
            break;
        case TValueType::vaString:
        case TValueType::vaIdent:
            v.Bytes = ShortString("string");
            break;
        case TValueType::vaLString:
        case TValueType::vaUTF8String:
        case TValueType::vaBinary: {
            const char* what = v.Type == TValueType::vaBinary ? "binary" : "string";
            const std::size_t n = Length32(what, 1);
            v.Bytes = Bytes(n, what, at);
            break;
        }
        case TValueType::vaWString: {
            const std::size_t n = Length32("wide string", 2);
            v.Wide.resize(n);
            for (std::size_t i = 0; i < n; ++i)
                v.Wide[i] = char16_t(Unsigned(2, "wide string"));
            break;
        }
        case TValueType::vaFalse:
        case TValueType::vaTrue:
        case TValueType::vaNil:
            break;
        case TValueType::vaSet:
            for (;;) {
                // Elements are short strings, and a zero length byte ends the set, so no element
                // can be empty.
                std::string item = ShortString("set");
                if (item.empty())
                    break;
                v.Items.push_back(std::move(item));
            }
            break;
        case TValueType::vaList:
            Enter(depth, at);
            // Items follow until a vaNull byte, which the increment after the loop consumes.
            while (Peek("list") != std::uint8_t(TValueType::vaNull))
                v.List.push_back(Value(depth));
            ++FPos;
            break;
        case TValueType::vaCollection:
            Enter(depth, at);
            while (Peek("collection") != std::uint8_t(TValueType::vaNull)) {
                // Each item is an optional integer, then the vaList tag, then a property list
                // ended by a zero byte.
                if (IsIntegerType(TValueType(FData[FPos])))
                    Integer("collection item order"); // the model keeps no order
                const std::size_t itemAt = FPos;
                if (Byte("collection item") != std::uint8_t(TValueType::vaList))
                    Fail("collection item does not start with a list", itemAt);
                v.Collection.push_back(Properties(depth));
            }
            ++FPos;
            break;
        case TValueType::vaNull:
            // Unambiguous here, but a list could not hold it: refuse it everywhere.
            Fail("end marker where a value belongs", at);
        default:
            Fail("unknown value type " + Hex2(tag), at);
        }
        return v;
    }

    std::vector<TFormProperty> Properties(int depth) {
        std::vector<TFormProperty> props;
        // The list ends at a zero byte, which is also the length byte of an empty name, so
        // property names cannot be empty.
        while (Peek("property list") != std::uint8_t(TValueType::vaNull)) {
            TFormProperty prop;
            // The offset of the name's length byte; TFormReader reports it in its errors.
            prop.Offset = FPos;
            prop.Name = ShortString("property name");
            prop.Value = Value(depth);
            props.push_back(std::move(prop));
        }
        ++FPos;
        return props;
    }

    TFormObject ReadComponent(int depth) {
        TFormObject obj;
        obj.Offset = FPos;
        Enter(depth, FPos);
        const std::uint8_t first = Peek("component");
        // Class names start with a length byte, so a byte of 0xF0 or more here is taken as the
        // prefix. The writer adds an empty prefix for class names that long.
        if ((first & PrefixMask) == PrefixMask) {
            ++FPos;
            obj.Flags = first & 0x0F;
            if (obj.Flags & ffChildPos) {
                const std::size_t at = FPos;
                const std::int64_t position = Integer("child position");
                // Positions are stored as 64-bit integers but must fit a non-negative int.
                if (position < 0 || position > std::numeric_limits<int>::max())
                    Fail("child position " + std::to_string(position) + " out of range", at);
                obj.Position = int(position);
            }
        }
        obj.ClassName = ShortString("class name");
        // An empty class name would start with a zero byte, the same byte that ends a child list.
        if (obj.ClassName.empty())
            Fail("empty class name", obj.Offset);
        obj.Name = ShortString("component name");
        obj.Properties = Properties(depth);
        // Children follow until a zero byte, and each is read one level deeper.
        while (Peek("child list") != std::uint8_t(TValueType::vaNull))
            obj.Children.push_back(ReadComponent(depth));
        ++FPos;
        return obj;
    }

    const std::uint8_t* FData;
    std::size_t FSize;
    std::size_t FPos = 0;
};

// ---- Writer

class Writer {
public:
    // The encoded bytes. WriteFormStream seeds them with the signature before writing the root.
    std::vector<std::uint8_t> out;

    void Component(const TFormObject& obj, int depth) {
        Enter(depth, obj.Name);
        if (obj.Flags > 0x0F)
            Fail("flags " + Hex2(obj.Flags) + " do not fit the prefix", obj.Name);
        // A class name of 240 bytes or more would read as a prefix byte: give it an empty prefix.
        if (obj.Flags != 0 || obj.ClassName.size() >= PrefixMask)
            out.push_back(std::uint8_t(PrefixMask | obj.Flags));
        if (obj.Flags & ffChildPos) {
            if (obj.Position < 0)
                Fail("child position flag without a position", obj.Name);
            // Written with the smallest integer tag that holds it, as every integer is.
            Integer(obj.Position);
        }
        if (obj.ClassName.empty())
            Fail("empty class name", obj.Name);
        ShortString(obj.ClassName, "class name");
        ShortString(obj.Name, "component name");
        Properties(obj.Properties, depth);
        for (const TFormObject& child : obj.Children)
            Component(child, depth);
        out.push_back(0);
    }

private:
    [[noreturn]] static void Fail(const std::string& what, const std::string& where) {
        // where names the component or property at fault; an empty where adds nothing.
        throw EWriteError("form stream: " + what + (where.empty() ? "" : " in '" + where + "'"));
    }

    static void Enter(int& depth, const std::string& where) {
        if (++depth > FormStreamMaxDepth)
            Fail("nesting deeper than " + std::to_string(FormStreamMaxDepth), where);
    }

    void Tag(TValueType t) { out.push_back(std::uint8_t(t)); }

    void Le(std::uint64_t v, int bytes) {
        // Low byte first. Bits above 8 * bytes are dropped, which lets Integer store negatives in
        // their two's-complement width: -2 in two bytes gives FE FF.
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    }

    void Raw(const std::string& s) { out.insert(out.end(), s.begin(), s.end()); }

    void ShortString(const std::string& s, const char* what) {
        // The error shows at most the first 40 bytes of the string.
        if (s.size() > 255)
            Fail(std::string(what) + " longer than 255 bytes", s.substr(0, 40));
        out.push_back(std::uint8_t(s.size()));
        Raw(s);
    }

    void Length32(std::size_t n, const char* what) {
        if (!FitsU32(n))
            Fail(std::string(what) + " longer than 4 GiB", "");
        Le(n, 4);
    }

    void Integer(std::int64_t v) {
        // The tag is chosen by value, not by the type in the tree: 100 becomes vaInt8, and 200
        // becomes vaInt16, written as C8 00.
        if (v >= -128 && v <= 127) {
            Tag(TValueType::vaInt8);
            Le(std::uint64_t(v), 1);
        } else if (v >= -32768 && v <= 32767) {
            Tag(TValueType::vaInt16);
            Le(std::uint64_t(v), 2);
        } else if (v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::int32_t>::max()) {
            Tag(TValueType::vaInt32);
            Le(std::uint64_t(v), 4);
        } else {
            Tag(TValueType::vaInt64);
            Le(std::uint64_t(v), 8);
        }
    }

    void Value(const TFormValue& v, int depth, const std::string& where) {
        switch (v.Type) {
        case TValueType::vaInt8:
        case TValueType::vaInt16:
        case TValueType::vaInt32:
        case TValueType::vaInt64:
            // Integer picks its own tag, so the type read back may differ from v.Type.
            Integer(v.Int);
            break;
        case TValueType::vaExtended: {
            Tag(v.Type);
            std::uint8_t b[10];
            EncodeExtended80(v.Float, b);
            out.insert(out.end(), b, b + 10);
            break;
        }
        case TValueType::vaSingle: {
            // Finite values too large for a float are refused; infinities and NaN pass through the
            // cast unchanged.
            if (std::isfinite(v.Float) && std::fabs(v.Float) > std::numeric_limits<float>::max())
                Fail("value out of single range", where);
            const float f = float(v.Float);
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            Tag(v.Type);
            Le(bits, 4);
            break;
        }
        case TValueType::vaDouble:
        case TValueType::vaDate: {
            std::uint64_t bits;
            std::memcpy(&bits, &v.Float, sizeof bits);
            Tag(v.Type);
            Le(bits, 8);
            break;
        }
        case TValueType::vaCurrency: {
            // Scaled to ten-thousandths and rounded half away from zero: 1.23456 becomes 12345.6,
            // which is written as 12346.
            const double scaled = std::round(v.Float * 10000.0);
            // 2^63 is exactly representable; anything at or above it (or NaN) does not fit.
            if (!(scaled >= -9223372036854775808.0 && scaled < 9223372036854775808.0))
                Fail("value out of currency range", where);
            Tag(v.Type);
            Le(std::uint64_t(std::int64_t(scaled)), 8);
            break;
        }
        case TValueType::vaString:
        case TValueType::vaLString:
            // vaString and vaLString are interchangeable here. Strings of 255 bytes or fewer take
            // the one-byte length; longer ones take the four-byte length.
            if (v.Bytes.size() <= 255) {
                Tag(TValueType::vaString);
                ShortString(v.Bytes, "string");
            } else {
                Tag(TValueType::vaLString);
                Length32(v.Bytes.size(), "string");
                Raw(v.Bytes);
            }
            break;
        // These keep their own tag and a four-byte length whatever their size.
        case TValueType::vaUTF8String:
        case TValueType::vaBinary:
            Tag(v.Type);
            Length32(v.Bytes.size(), "string");
            Raw(v.Bytes);
            break;
        case TValueType::vaIdent:
            Tag(v.Type);
            ShortString(v.Bytes, "identifier");
            break;
        case TValueType::vaWString:
            Tag(v.Type);
            Length32(v.Wide.size(), "wide string");
            // Each UTF-16 unit is written as two bytes, low byte first.
            for (char16_t c : v.Wide)
                Le(c, 2);
            break;
        case TValueType::vaFalse:
        case TValueType::vaTrue:
        case TValueType::vaNil:
            Tag(v.Type);
            break;
        case TValueType::vaSet:
            Tag(v.Type);
            for (const std::string& item : v.Items) {
                if (item.empty())
                    Fail("empty set element (it would end the set)", where);
                ShortString(item, "set element");
            }
            out.push_back(0);
            break;
        case TValueType::vaList:
            Enter(depth, where);
            Tag(v.Type);
            for (const TFormValue& item : v.List)
                Value(item, depth, where);
            out.push_back(0);
            break;
        case TValueType::vaCollection:
            Enter(depth, where);
            Tag(v.Type);
            for (const std::vector<TFormProperty>& item : v.Collection) {
                // Items are written without the optional order integer that the reader accepts.
                Tag(TValueType::vaList);
                Properties(item, depth);
            }
            out.push_back(0);
            break;
        case TValueType::vaNull:
            Fail("end marker as a value", where);
        default:
            Fail("unknown value type " + Hex2(unsigned(v.Type)), where);
        }
    }

    void Properties(const std::vector<TFormProperty>& props, int depth) {
        for (const TFormProperty& prop : props) {
            if (prop.Name.empty())
                Fail("empty property name (it would end the property list)", "");
            ShortString(prop.Name, "property name");
            Value(prop.Value, depth, prop.Name);
        }
        out.push_back(0);
    }
};

} // namespace

// ---- x87 80-bit extended, by hand so that it works wherever long double is not that type.

double DecodeExtended80(const std::uint8_t p[10]) {
    // The layout is a 64-bit mantissa with an explicit integer bit in bytes 0 to 7. Bytes 8 and 9
    // hold 15 exponent bits biased by 16383, plus the sign.
    std::uint64_t mant = 0;
    for (int i = 7; i >= 0; --i)
        mant = (mant << 8) | p[i];
    const unsigned se = p[8] | (unsigned(p[9]) << 8);
    const bool neg = (se & 0x8000) != 0;
    const int exp = int(se & 0x7FFF);
    // Finite values are mant * 2^(exp - 16383 - 63); for 1.0 the mantissa is 2^63 and exp is
    // 16383, giving 2^0. Exponents beyond the range of double give infinity or zero from ldexp.
    // Mantissas wider than 53 bits are rounded when converted to double.
    double v;
    if (exp == 0x7FFF) {
        // With the top exponent, a mantissa whose bits below the integer bit are all zero is
        // infinity; anything else is NaN.
        v = (mant << 1) == 0 ? std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    } else if (mant == 0) {
        // Zero keeps its sign through the negation below.
        v = 0.0;
    } else {
        // Denormals have the same scale as exponent 1.
        v = std::ldexp(double(mant), (exp == 0 ? 1 : exp) - 16383 - 63);
    }
    return neg ? -v : v;
}

void EncodeExtended80(double v, std::uint8_t p[10]) {
    std::uint64_t mant = 0;
    // signbit keeps the sign of -0.0 and of negative infinity.
    unsigned se = std::signbit(v) ? 0x8000u : 0u;
    if (std::isnan(v)) {
        se |= 0x7FFF;
        // A quiet NaN pattern, with the integer bit and the top fraction bit set.
        mant = 0xC000000000000000ull;
    } else if (std::isinf(v)) {
        se |= 0x7FFF;
        mant = 0x8000000000000000ull;
    } else if (v != 0) {
        int e = 0;
        const double m = std::frexp(std::fabs(v), &e); // [0.5, 1): exact in 64 bits
        // frexp gives v = m * 2^e. Scaling m by 2^64 sets the mantissa's integer bit, and the
        // stored exponent e - 1 + 16383 restores the scale. Example: 1.0 gives m = 0.5 and e = 1,
        // so the mantissa is 2^63 and the exponent 16383.
        mant = std::uint64_t(std::ldexp(m, 64));
        se |= unsigned(e - 1 + 16383);
    }
    for (int i = 0; i < 8; ++i)
        p[i] = std::uint8_t(mant >> (8 * i));
    p[8] = std::uint8_t(se);
    p[9] = std::uint8_t(se >> 8);
}

bool TFormValue::IsInteger() const {
    return IsIntegerType(Type);
}

TFormObject ReadFormStream(const void* data, std::size_t size) {
    // A null pointer with size zero reaches Reader and fails its signature check instead.
    if (data == nullptr && size != 0)
        throw EReadError("form stream: no data");
    return Reader(static_cast<const std::uint8_t*>(data), size).ReadRoot();
}

std::vector<std::uint8_t> WriteFormStream(const TFormObject& root) {
    Writer w;
    w.out.assign(Signature, Signature + sizeof Signature);
    w.Component(root, 0);
    return std::move(w.out);
}
