"""Settings files for the compile and read-back checks, as bytes (some are not text in any one
code page), by file name; those with 64-bit values need C++11. Besides the samples made here,
the realistic files of files/, one in each common style: a database server's my.cnf (flags without
values, tab-aligned keys), a Python setup.cfg (continued values, ':' in values, dotted and
colon-named sections), a desktop.ini (UTF-16 with a byte order mark, a leading dot in a section
name) and a Japanese language file in cp932 (quoted phrases, 0x5C second bytes)."""
from pathlib import Path

ALL_BYTES = bytes(b for b in range(1, 256) if b not in (0x0A, 0x0D))

SAMPLES = {
    "types.ini": (
        b"; every type, with the edges of each range\r\n"
        b"Version = 3\r\n"
        b"[Numbers]\r\n"
        b"Zero = 0\nNegative = -480\nPlus = +7\nLeadingZeros = 007\n"
        b"IntMax = 2147483647\nIntMin = -2147483648\n"
        b"UIntMin = 2147483648\nUIntMax = 4294967295\n"
        b"Colour = 0xFF00FF\nOpaque = 0xFFFFFFFF\nSmallHex = 0x0\n"
        b"Pi = 3.14159265358979\nTiny = 4.9e-324\nHuge = 1.7976931348623157e308\n"
        b"Half = .5\nFive = 5.\nExp = -1.5E-3\nNegZero = -0.0\n"
        b"[Flags]\nOn = true\nOff = FALSE\nMixed = True\n"
        b"[Text]\n"
        b"Empty =\nQuotedEmpty = \"\"\nPlain = Main window\nPadded = \"  both ends  \"\n"
        b"Inner = \"say \"hi\"\"\nBackslashes = C:\\dir\\n\\\nTrigraphs = ??= ??/ ??' ??( ??! ???\n"
        b"Hash = #FF0000 ; not a comment\nQuotedNumber = \"640\"\n"
        b"Cp932 = \x95\x5c\x83\x5c\\\nUtf8 = caf\xc3\xa9 \xe8\xa1\xa8\n"
        b"Cp1252 = na\xefve \x80\n"
        b"AllBytes = " + ALL_BYTES + b"\n"
        b"[Text.Nested.Deeper]\nclass = 1\nand = 2\nNULL = 3\nlinux = 4\nmy-key = 5\n1st = 6\n"
        b"_Cap = 7\n"
        b"[Flags]\nAgain = false\n"
        b"[namespace]\nint = 8\n"
        b"[Empty]\n"
    ),
    "wide.ini": (
        b"Small = 1\n[Wide]\nBig = 5000000000\nNeg = -2147483649\n"
        b"Max = 9223372036854775807\nMin = -9223372036854775808\n"
        b"UMax = 18446744073709551615\nHex = 0xFFFFFFFFFF\nUHex = 0xFFFFFFFFFFFFFFFF\n"
    ),
    "crlf_bom.ini": b"\xef\xbb\xbf[A]\r\nx = 1\r\n[B]\ry = 2\r[A.C]\nz = \"3\"",
    "forms.ini": (
        b"; the forms the common readers agree on\n"
        b"flag\n"
        b"[server] ; main\n"
        b"host: example.org\nurl = http://example.org:8080/x\ntime = 12:30\n"
        b"verbose\n"
        b"phrase = \"quoted\" and more\nopen = \"abc\nboth = \"a:b\"\n"
        b"text = first\n  second\n\n  # a comment inside\n\tthird\n\n\n"
        b"list =\n    one\n    two\n"
        b"last = 1\n"
        b"[.hidden.inner.]\n"
        b"k = 1\n  continued\n"
        b"[macros]\nSEEK_SET = 1\nM_PI = 3.14\nEDOM: 33\nINT_MAX\nstdin = in\nOVERFLOW = x\n"
    ),
    # Comment lines that become documentation: none may splice the next line into a comment (a
    # cp932 0x5C second byte, a backslash or "??/" at the end), nor open or close one.
    "comments.ini": (
        b"; ends in a cp932 0x5C second byte: \x95\x5c\n"
        b"First = 1\n"
        b"# ends in a backslash \\\n"
        b"; and in a trigraph ??/\n"
        b"Second = 2\n"
        b"; */ closes nothing, /* opens nothing\n"
        b"Third = 3\n"
        b"; above a section\n"
        b"[Section]\n"
        b"  ; indented \x83\x5c \t \n"
        b"Inner = \"x\"\n"
        b"; apart from the key, by a blank line\n\n"
        b"Fourth = 4\n"
    ),
    "utf16le.ini": b"\xff\xfe" + "[Text]\r\nname = caf\u00e9 \u8868\U0001F600\r\n  more\r\nn: 5\r\n"
    .encode("utf-16-le"),
    "utf16be.ini": b"\xfe\xff" + "[Text]\nname = \u30bd\u30d5\u30c8\nflag\n".encode("utf-16-be"),
}
SAMPLES.update((f.name, f.read_bytes())
               for f in sorted((Path(__file__).parent / "files").iterdir()))


def needs_64_bit(name):
    return name == "wide.ini"
