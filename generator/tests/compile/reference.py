"""A second, independent reading of the settings dialect, in Python, for the read-back checks:
what each constant's qualified C++ name, type and value must be. Only as much of the naming rules
as the samples need (the unit tests cover naming in full)."""
import re

AVOIDED = {"class", "and", "int", "NULL", "linux", "namespace", "SEEK_SET", "M_PI", "EDOM",
           "INT_MAX", "stdin", "OVERFLOW"}
INT = re.compile(rb"[+-]?[0-9]+\Z")
HEX = re.compile(rb"0[xX][0-9a-fA-F]+\Z")
DOUBLE = re.compile(rb"[+-]?([0-9]+\.[0-9]*|\.[0-9]+|[0-9]+)([eE][+-]?[0-9]+)?\Z")


def identifier(name):
    text = name.decode("ascii")
    out = re.sub(r"_+", "_", re.sub(r"[^A-Za-z0-9_]", "_", text))
    if out[0].isdigit():
        out = "_" + out
    elif out[0] == "_" and len(out) > 1 and out[1].isupper():
        out = "x" + out
    return out + "_" if out in AVOIDED else out


def typed(raw):
    """(C++ type, value) of a value on its key line."""
    if len(raw) >= 2 and raw.startswith(b'"') and raw.endswith(b'"'):
        return "char* const", raw[1:-1]
    if raw.lower() in (b"true", b"false"):
        return "bool", raw.lower() == b"true"
    if HEX.match(raw) or INT.match(raw):
        n = int(raw, 16) if HEX.match(raw) else int(raw)
        for kind, low, high in (("int", -2**31, 2**31 - 1), ("unsigned int", 0, 2**32 - 1),
                                ("long long", -2**63, 2**63 - 1),
                                ("unsigned long long", 0, 2**64 - 1)):
            if low <= n <= high:
                return kind, n
        raise ValueError(raw)
    if DOUBLE.match(raw) and (b"." in raw or b"e" in raw.lower()):
        return "double", float(raw)
    return "char* const", raw


def decoded(text):
    """The bytes as keltrop reads them: UTF-16 with a byte order mark becomes UTF-8."""
    if text[:2] in (b"\xff\xfe", b"\xfe\xff"):
        return text.decode("utf-16").encode("utf-8")
    if text.startswith(b"\xef\xbb\xbf"):
        return text[3:]
    return text


def section_path(inner):
    """The identifiers of a section line's name: dots inside nest, dots at its ends do not."""
    name = inner.strip(b" \t")
    core = name.strip(b".")
    if not core:
        return [identifier(name)]
    lead = name[:len(name) - len(name.lstrip(b"."))]
    trail = name[len(name.rstrip(b".")):]
    parts = core.split(b".")
    parts[0] = lead + parts[0]
    parts[-1] = parts[-1] + trail
    return [identifier(p.strip(b" \t")) for p in parts]


def indentation(line):
    return len(line) - len(line.lstrip(b" \t"))


def constants(text, namespace):
    """{qualified name: (type, value)} of a settings file's bytes."""
    section = [namespace]
    result = {}
    key = None  # (qualified name, indentation, [parts], blank lines pending) of an open value

    def close():
        if key is None:
            return
        name, _, parts, _ = key
        assert name not in result, name
        result[name] = typed(parts[0]) if len(parts) == 1 else ("char* const", b"\n".join(parts))

    for line in re.split(rb"\r\n|\r|\n", decoded(text)):
        stripped = line.strip(b" \t")
        if not stripped:
            if key is not None:
                key[3] += 1
            continue
        if stripped[:1] in (b";", b"#"):
            continue
        if key is not None and indentation(line) > key[1]:
            key[2].extend([b""] * key[3] + [stripped])
            key[3] = 0
            continue
        close()
        key = None
        if stripped.startswith(b"["):
            section = [namespace] + section_path(stripped[1:stripped.index(b"]")])
            continue
        cut = min((i for i in (stripped.find(b"="), stripped.find(b":")) if i >= 0), default=-1)
        if cut < 0:
            name = "::".join(section + [identifier(stripped)])
            assert name not in result, name
            result[name] = ("bool", True)
            continue
        name = "::".join(section + [identifier(stripped[:cut].strip(b" \t"))])
        key = [name, indentation(line), [stripped[cut + 1:].strip(b" \t")], 0]
    close()
    return result
