/*
 * Converts between the code page, UTF-8 and UTF-16. On Windows it goes through the Win32
 * conversion calls. Elsewhere it works by hand, where the code page is UTF-8 and each wchar_t
 * holds one code point.
 */
#include "Encoding.h"

#ifdef _WIN32
#include <windows.h>

namespace {

std::wstring ToWide(const std::string& s, UINT codePage) {
    // An empty input returns here, so the API is never asked about a zero length.
    if (s.empty())
        return std::wstring();
    // The first call, given no buffer, returns how many wide characters are needed. The second
    // call fills a string of exactly that size.
    const int n =
        MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
    return w;
}

} // namespace

std::wstring AnsiToWide(const AnsiString& s) {
    return ToWide(s, CP_ACP);
}

AnsiString WideToAnsi(const std::wstring& s) {
    if (s.empty())
        return AnsiString();
    const int n = WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0,
                                      nullptr, nullptr);
    AnsiString a(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s.data(), static_cast<int>(s.size()), &a[0], n, nullptr,
                        nullptr);
    return a;
}

std::wstring Utf8ToWide(const std::string& s) {
    return ToWide(s, CP_UTF8);
}

std::wstring Utf16ToWide(const std::u16string& s) {
    // On Windows wchar_t is one UTF-16 unit, so units are copied one for one, surrogate pairs
    // included.
    return std::wstring(s.begin(), s.end());
}

#else

namespace {

constexpr wchar_t Replacement = 0xFFFD;

bool IsSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

std::wstring Utf8ToWide(const std::string& s) {
    std::wstring w;
    for (size_t i = 0; i < s.size();) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        // Lead bytes 0x80 to 0xC1 (continuation bytes and overlong two-byte leads) and 0xF5
        // upwards give n = 0, which marks a lone invalid byte.
        const size_t n = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
        char32_t c = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
        size_t k = 1;
        while (k < n && i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80)
            c = c << 6 | (static_cast<unsigned char>(s[i + k++]) & 0x3F);
        const char32_t least = n == 3 ? 0x800 : n == 4 ? 0x10000 : 0;
        // Rejects truncated sequences, overlong three- and four-byte forms, values past U+10FFFF
        // and surrogates. Example: E2 82 followed by 'A' stops with k = 2, gives one U+FFFD and
        // resumes at 'A'. E0 80 80 decodes to 0, which is below 0x800, so all three bytes become
        // one U+FFFD.
        if (n == 0 || k < n || c < least || c > 0x10FFFF || IsSurrogate(c)) {
            w += Replacement;
            i += n == 0 ? 1 : k;
        } else {
            w += static_cast<wchar_t>(c);
            i += n;
        }
    }
    return w;
}

std::wstring AnsiToWide(const AnsiString& s) {
    return Utf8ToWide(s);
}

AnsiString WideToAnsi(const std::wstring& s) {
    AnsiString a;
    for (wchar_t wc : s) {
        char32_t c = static_cast<char32_t>(wc);
        // Values that cannot be encoded become U+FFFD, written as EF BF BD. Example: U+00E9 takes
        // the two-byte branch and gives C3 A9.
        if (c > 0x10FFFF || IsSurrogate(c))
            c = Replacement;
        if (c < 0x80) {
            a += char(c);
        } else if (c < 0x800) {
            a += char(0xC0 | c >> 6);
            a += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            a += char(0xE0 | c >> 12);
            a += char(0x80 | (c >> 6 & 0x3F));
            a += char(0x80 | (c & 0x3F));
        } else {
            a += char(0xF0 | c >> 18);
            a += char(0x80 | (c >> 12 & 0x3F));
            a += char(0x80 | (c >> 6 & 0x3F));
            a += char(0x80 | (c & 0x3F));
        }
    }
    return a;
}

std::wstring Utf16ToWide(const std::u16string& s) {
    std::wstring w;
    for (size_t i = 0; i < s.size(); ++i) {
        const char32_t c = s[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes
        // U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            w += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else {
            w += IsSurrogate(c) ? Replacement : static_cast<wchar_t>(c);
        }
    }
    return w;
}

#endif
