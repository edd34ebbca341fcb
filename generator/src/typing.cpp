#include "typing.h"

#include "quote.h"

#include <cstdlib>
#include <limits>
#include <string>

namespace keltrop {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != b[i]) {
            return false;
        }
    }
    return true;
}

// Chooses the smallest of int, unsigned int, long long, unsigned long long that holds the value.
ValueKind integer_kind(std::uint64_t magnitude, bool negative) {
    constexpr std::uint64_t int32_max = 0x7FFFFFFFu;
    constexpr std::uint64_t uint32_max = 0xFFFFFFFFu;
    constexpr std::uint64_t int64_max = 0x7FFFFFFFFFFFFFFFu;
    if (negative) {
        return magnitude <= int32_max + 1 ? ValueKind::Int : ValueKind::Int64;
    }
    if (magnitude <= int32_max) {
        return ValueKind::Int;
    }
    if (magnitude <= uint32_max) {
        return ValueKind::UInt;
    }
    return magnitude <= int64_max ? ValueKind::Int64 : ValueKind::UInt64;
}

// The value as Value() makes it, field by field: assigning a Value() copies it from a temporary
// whose last bytes are read back across two stores, which stalls the processor.
void clear(Value& value) {
    value.kind = ValueKind::String;
    value.text = {};
    value.magnitude = 0;
    value.negative = false;
    value.hex = false;
    value.boolean = false;
}

// NearLimits: a double in the right form that may be out of its range (see checked_floating()).
enum class Number { No, Yes, OutOfRange, NearLimits };

// What a value can be, by its first byte.
enum class Start : unsigned char { Text, Number, Boolean, Quote };
struct Starts {
    Start of[256];
    constexpr Starts() : of() {
        for (int b = '0'; b <= '9'; ++b) {
            of[b] = Start::Number;
        }
        of[static_cast<unsigned char>('+')] = of[static_cast<unsigned char>('-')] = Start::Number;
        of[static_cast<unsigned char>('.')] = Start::Number;
        of[static_cast<unsigned char>('t')] = of[static_cast<unsigned char>('T')] = Start::Boolean;
        of[static_cast<unsigned char>('f')] = of[static_cast<unsigned char>('F')] = Start::Boolean;
        of[static_cast<unsigned char>('"')] = Start::Quote;
    }
};
constexpr Starts starts;

// The value of each hex digit, either case; 16 for other bytes.
struct HexDigits {
    unsigned char of[256];
    constexpr HexDigits() : of() {
        for (int b = 0; b < 256; ++b) {
            of[b] = 16;
        }
        for (int d = 0; d < 10; ++d) {
            of['0' + d] = static_cast<unsigned char>(d);
        }
        for (int d = 0; d < 6; ++d) {
            of['a' + d] = of['A' + d] = static_cast<unsigned char>(10 + d);
        }
    }
};
constexpr HexDigits hex_digits;

// "0x" and hex digits (`s` starts with "0x" or "0X"); No if it is something else.
Number hex_integer(std::string_view s, Value& value) {
    const char* const digits = s.data() + 2;
    const char* const end = s.data() + s.size();
    std::uint64_t magnitude = 0; // modulo 2^64: checked below when it may have wrapped
    for (const char* p = digits; p < end; ++p) {
        const unsigned digit = hex_digits.of[static_cast<unsigned char>(*p)];
        if (digit > 15) {
            return Number::No;
        }
        magnitude = (magnitude << 4) | digit;
    }
    if (end - digits > 16) {
        const char* first = digits;
        while (first < end && *first == '0') {
            ++first;
        }
        if (end - first > 16) {
            return Number::OutOfRange;
        }
    }
    value.magnitude = magnitude;
    value.hex = true;
    value.text = std::string_view(digits, static_cast<std::size_t>(end - digits));
    value.kind = integer_kind(magnitude, false);
    return Number::Yes;
}

// decimal_floating() for a literal that may be near the limits of double: out of range when it is
// infinite or rounds a non-zero value to zero as a double, which compilers warn about.
[[gnu::noinline]] Number checked_floating(std::string_view s, Value& value) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::size_t mantissa_start = i;
    std::size_t int_digits = 0;    // without leading zeros
    std::size_t leading_zeros = 0; // zeros after the point before the first non-zero digit
    bool nonzero = false;
    bool any_digit = false;
    for (; i < s.size() && is_digit(s[i]); ++i) {
        any_digit = true;
        if (s[i] != '0' || nonzero) {
            nonzero = true;
            ++int_digits;
        }
    }
    bool point = false;
    if (i < s.size() && s[i] == '.') {
        point = true;
        ++i;
        for (; i < s.size() && is_digit(s[i]); ++i) {
            any_digit = true;
            if (!nonzero) {
                if (s[i] == '0') {
                    ++leading_zeros;
                } else {
                    nonzero = true;
                }
            }
        }
    }
    if (!any_digit || i == mantissa_start) {
        return Number::No;
    }
    bool exponent = false;
    long long exp_value = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        exponent = true;
        ++i;
        bool exp_negative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            exp_negative = s[i] == '-';
            ++i;
        }
        if (i == s.size()) {
            return Number::No;
        }
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) {
                return Number::No;
            }
            if (exp_value < 100000) {
                exp_value = exp_value * 10 + (s[i] - '0');
            }
        }
        if (exp_negative) {
            exp_value = -exp_value;
        }
    }
    if (i != s.size() || (!point && !exponent)) {
        return Number::No;
    }
    value.kind = ValueKind::Double;
    value.text = s[0] == '+' ? s.substr(1) : s;
    if (nonzero) {
        // Decimal exponent of the first significant digit; far from the limits no check is needed.
        const long long magnitude = int_digits > 0
                                        ? static_cast<long long>(int_digits) - 1 + exp_value
                                        : -static_cast<long long>(leading_zeros) - 1 + exp_value;
        if (magnitude > 300 || magnitude < -300) {
            const std::string copy(s);
            const double d = std::strtod(copy.c_str(), nullptr);
            if (d == 0.0 || d == std::numeric_limits<double>::infinity() ||
                d == -std::numeric_limits<double>::infinity()) {
                return Number::OutOfRange;
            }
        }
    }
    return Number::Yes;
}

// [+-]? (digits '.' digits? | '.' digits | digits) ([eE] [+-]? digits)?, with a point or an
// exponent. Nearly all are far from the limits of double: shorter than 200 bytes, an exponent of
// at most two digits.
// `mantissa`: where its digits start; `p`: the first byte after the digits before any point.
Number decimal_floating(std::string_view s, const char* mantissa, const char* p, Value& value) {
    const char* const end = s.data() + s.size();
    const bool point = p < end && *p == '.';
    if (point) {
        ++p;
        while (p < end && is_digit(*p)) {
            ++p;
        }
    }
    if (p - mantissa == (point ? 1 : 0)) {
        return Number::No; // no digit
    }
    std::ptrdiff_t exponent_digits = 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        p += p < end && (*p == '+' || *p == '-') ? 1 : 0;
        const char* const digits = p;
        while (p < end && is_digit(*p)) {
            ++p;
        }
        exponent_digits = p - digits;
        if (exponent_digits == 0) {
            return Number::No;
        }
    }
    if (p != end || (!point && exponent_digits == 0)) {
        return Number::No;
    }
    if (s.size() >= 200 || exponent_digits > 2) {
        return Number::NearLimits;
    }
    value.kind = ValueKind::Double;
    value.text = s[0] == '+' ? s.substr(1) : s;
    return Number::Yes;
}

// [+-]? digits, all of `s` (not empty): an integer, whose text kept is the digits without leading
// zeros, which with the sign is the literal. Anything else after the digits may make a double.
Number decimal(std::string_view s, Value& value) {
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = *p == '-';
    p += *p == '+' || *p == '-' ? 1 : 0;
    const char* digits = p;
    std::uint64_t magnitude = 0; // modulo 2^64: checked below when it may have wrapped
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9) {
            return decimal_floating(s, digits, p, value);
        }
        magnitude = magnitude * 10 + digit;
    }
    if (p == digits) {
        return Number::No;
    }
    while (*digits == '0' && end - digits > 1) {
        ++digits;
    }
    // 2^64 - 1 has 20 digits.
    if (end - digits >= 20 &&
        (end - digits > 20 || std::string_view(digits, 20) > "18446744073709551615")) {
        return Number::OutOfRange;
    }
    constexpr std::uint64_t int64_min_magnitude = 0x8000000000000000u;
    if (negative && magnitude > int64_min_magnitude) {
        return Number::OutOfRange;
    }
    value.negative = negative && magnitude != 0;
    value.magnitude = magnitude;
    value.text = std::string_view(digits, static_cast<std::size_t>(end - digits));
    value.kind = integer_kind(magnitude, value.negative);
    return Number::Yes;
}

// The error for a number that types as out of range.
[[gnu::noinline]] bool out_of_range(std::string_view text, bool floating, std::string& error) {
    error = (floating ? "number " : "integer ") + quote(text) +
            (floating ? " is out of the range of double" : " does not fit in 64 bits") +
            "; put it in double quotes to make it a string";
    return false;
}

[[gnu::noinline]] bool too_long(std::size_t size, std::string& error) {
    error = "string value is " + std::to_string(size) +
            " bytes long; C++ compilers need to accept only " + std::to_string(max_string_length) +
            "; shorten it";
    return false;
}

// A double that may be out of range, in the right form.
[[gnu::noinline]] bool checked_double(std::string_view text, Value& value, std::string& error) {
    return checked_floating(text, value) == Number::Yes || out_of_range(text, true, error);
}

// A value that starts like a number. Its own function, so that the registers that reading numbers
// needs are saved for numbers alone.
[[gnu::noinline]] bool type_number(std::string_view text, Value& value, std::string& error) {
    // "0x" begins only hex integers; of the rest, those with neither point nor exponent are
    // integers.
    const Number n = text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')
                         ? hex_integer(text, value)
                         : decimal(text, value);
    // Every call below is the last thing done, so the common paths save no registers.
    switch (n) {
    case Number::Yes:
        return true;
    case Number::OutOfRange:
        return out_of_range(text, value.kind == ValueKind::Double, error);
    case Number::NearLimits:
        return checked_double(text, value, error);
    case Number::No:
        break;
    }
    clear(value);
    if (text.size() > max_string_length) {
        return too_long(text.size(), error);
    }
    value.text = text;
    return true;
}

} // namespace

bool type_value(std::string_view text, Value& value, std::string& error) {
    clear(value);
    const Start start = text.empty() ? Start::Text : starts.of[static_cast<unsigned char>(text[0])];
    if (start == Start::Number) { // the most common, tested first
        return type_number(text, value, error);
    }
    if (start == Start::Boolean &&
        (equals_ignoring_case(text, "true") || equals_ignoring_case(text, "false"))) {
        value.kind = ValueKind::Bool;
        value.boolean = text.size() == 4;
        value.text = text;
        return true;
    }
    if (start == Start::Quote && text.size() >= 2 && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.size() > max_string_length) {
        return too_long(text.size(), error);
    }
    value.text = text;
    return true;
}

bool string_value(std::string_view text, Value& value, std::string& error) {
    if (text.size() > max_string_length) {
        return too_long(text.size(), error);
    }
    clear(value);
    value.text = text;
    return true;
}

} // namespace keltrop
