"""Compile checks of generated headers: g++ and clang++ at C++98 (headers without 64-bit values),
C++11, C++17 and C++20 with -Wall -Wextra -pedantic -Werror, and i686-w64-mingw32-g++; the headers
of --style=c++17 (with --namespace) at C++17 and C++20. A read-back program includes the header,
prints every constant, and the values must be the settings file's.
"""
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from reference import constants
from samples import SAMPLES, needs_64_bit

KELTROP = Path(os.environ["KELTROP_NATIVE_BIN"]) / "keltrop"
FLAGS = ["-Wall", "-Wextra", "-pedantic", "-Werror"]
NATIVE = ["g++", "clang++"]
MINGW = "i686-w64-mingw32-g++"
# The standards each style must compile at.
STYLES = {"c++98": ["c++98", "c++11", "c++17", "c++20"], "c++17": ["c++17", "c++20"]}
CONSTANT = re.compile(r"^\s*(?:static const|inline constexpr) (.+?) (\w+) = .*;$")
# The outer namespace the c++17 style's headers are given.
OUTER = "cfg"


def combinations():
    for style, standards in STYLES.items():
        for sample in SAMPLES:
            for compiler in NATIVE + [MINGW]:
                for std in standards:
                    if std == "c++98" and needs_64_bit(sample):
                        continue
                    yield pytest.param(sample, style, compiler, std,
                                       id=f"{sample}-{style}-{compiler}-{std}")


@pytest.fixture(scope="module")
def headers(tmp_path_factory):
    """Each sample's header in each style, generated once."""
    folder = tmp_path_factory.mktemp("headers")
    made = {}
    for name, text in SAMPLES.items():
        (folder / name).write_bytes(text)
        r = subprocess.run([KELTROP, folder / name], capture_output=True)
        assert r.returncode == 0, r.stdout
        made[name, "c++98"] = folder / f"{stem(name)}.h"
        made[name, "c++17"] = folder / f"{stem(name)}.17.h"
        r = subprocess.run([KELTROP, "--style=c++17", "--namespace", f"{OUTER}::{stem(name)}",
                            "-o", made[name, "c++17"], folder / name], capture_output=True)
        assert r.returncode == 0, r.stdout
    return made


def stem(name):
    return name.rsplit(".", 1)[0]


def declared(header):
    """(qualified name, C++ type) of each constant, read from the header's lines."""
    path, out = [], []
    for line in header.read_text(encoding="ascii").splitlines():
        if m := re.match(r"^\s*namespace ([\w:]+) \{$", line):
            path.append(m.group(1))
        elif re.match(r"^\s*\}  // namespace [\w:]+$", line):
            path.pop()
        elif m := CONSTANT.match(line):
            kind = "char* const" if m.group(1) == "const char*" else m.group(1)  # c++17 style
            out.append(("::".join(path + [m.group(2)]), kind))
    assert not path
    return out


PRINT = {
    "int": 'std::printf("%s=int:%d\\n", "{n}", {n});',
    "unsigned int": 'std::printf("%s=unsigned int:%u\\n", "{n}", {n});',
    "long long": 'std::printf("%s=long long:%lld\\n", "{n}", {n});',
    "unsigned long long": 'std::printf("%s=unsigned long long:%llu\\n", "{n}", {n});',
    "double": 'std::printf("%s=double:%.17g\\n", "{n}", {n});',
    "bool": 'std::printf("%s=bool:%d\\n", "{n}", {n} ? 1 : 0);',
    "char* const": 'std::printf("%s=char* const:", "{n}"); hex({n});',
}


def read_back_source(header):
    body = "\n    ".join(PRINT[kind].replace("{n}", name) for name, kind in declared(header))
    return (f'#include "{header}"\n#include "{header}"  // twice: the include guard holds\n'
            "#include <cstdio>\n"
            "inline void hex(const char* s) {\n"
            "    for (; *s; ++s) std::printf(\"%02x\", static_cast<unsigned char>(*s));\n"
            "    std::printf(\"\\n\");\n}\n"
            f"int main() {{\n    {body}\n    return 0;\n}}\n")


def expected(name, style):
    out = {}
    for qualified, (kind, value) in constants(SAMPLES[name], stem(name)).items():
        if style == "c++17":
            qualified = f"{OUTER}::{qualified}"
        if kind == "char* const":
            value = value.split(b"\0")[0].hex()
        elif kind == "bool":
            value = int(value)
        out[qualified] = (kind, value)
    return out


def parsed(stdout):
    out = {}
    for line in stdout.decode("ascii").splitlines():
        qualified, _, rest = line.partition("=")
        kind, _, value = rest.rpartition(":")
        out[qualified] = (kind, float(value) if kind == "double" else
                          value if kind == "char* const" else int(value))
    return out


def text(s, encoding="utf-8"):
    return ("char* const", s.encode(encoding).hex())


# A few constants of the realistic files spelled out, so that a fault shared by keltrop and the
# reading above still shows.
SPOT_CHECKS = {
    "my.cnf": {
        "my::client::port": ("int", 3306),
        "my::mysqld::skip_external_locking": ("bool", 1),
        "my::mysqld::skip_name_resolve": ("bool", 1),
        "my::mysqld::key_buffer_size": text("16M"),
        "my::mysqld::long_query_time": ("double", 0.5),
        "my::mysqld::sql_mode": text("STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION"),
        "my::mysqldump::quote_names": ("bool", 1),
    },
    "setup.cfg": {
        "setup::metadata::long_description": text("file: README.md"),
        "setup::metadata::version": text("1.4.2"),
        "setup::options::install_requires": text("\nrequests>=2.25\nclick==8.1.3"),
        "setup::options::zip_safe": ("bool", 0),
        "setup::options::entry_points::console_scripts":
            text("\nexample = example.cli:main\nexample-admin = example.admin:run"),
        "setup::flake8::exclude": text("\n.git,\nbuild,\n\ndist"),
        "setup::flake8::max_line_length": ("int", 100),
        "setup::tool_pytest::addopts": text("-ra -q"),
    },
    "desktop.ini": {
        "desktop::x_ShellClassInfo::IconIndex": ("int", -235),
        "desktop::x_ShellClassInfo::InfoTip": text("Documents shared with the team \u2014 Ünïcode"),
        "desktop::ViewState::Mode": text(""),
        "desktop::LocalizedFileNames::notes_txt": text("@表示"),
    },
    "lang_ja.ini": {
        "lang_ja::Language::Version": ("int", 2),
        "lang_ja::Menu::Open": text("開く...", "cp932"),
        "lang_ja::Menu::Style": text('"スタイル" を選択してください', "cp932"),
        "lang_ja::Menu::Quoted": text('表" と "ソ', "cp932"),  # begins and ends with '"'
        "lang_ja::Menu::Path": text("C:\\表\\ソ\\", "cp932"),
        "lang_ja::Menu::Padded": text("  余白  ", "cp932"),
    },
    "forms.ini": {
        "forms::flag": ("bool", 1),
        "forms::server::text": text("first\nsecond\n\nthird"),
        "forms::server::open": text('"abc'),
        "forms::_hidden::inner_::k": text("1\ncontinued"),
        "forms::macros::SEEK_SET_": ("int", 1),
    },
}


@pytest.mark.parametrize("sample,style,compiler,std", list(combinations()))
def test_compiles_and_reads_back(headers, tmp_path, sample, style, compiler, std):
    if shutil.which(compiler) is None:
        pytest.fail(f"{compiler} is not installed (tools/setup.sh installs it)")
    source = tmp_path / "read_back.cpp"
    source.write_text(read_back_source(headers[sample, style]))
    program = tmp_path / ("read_back.exe" if compiler == MINGW else "read_back")
    extra = ["-static"] if compiler == MINGW else []
    r = subprocess.run([compiler, f"-std={std}", *FLAGS, *extra, str(source), "-o", str(program)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    if compiler == MINGW:
        return  # the Wine tests run Windows programs
    run = subprocess.run([program], capture_output=True, check=True)
    values = parsed(run.stdout)
    assert values == expected(sample, style)
    prefix = f"{OUTER}::" if style == "c++17" else ""
    assert {prefix + k: v for k, v in SPOT_CHECKS.get(sample, {}).items()}.items() <= values.items()


def test_two_headers_in_one_program(headers, tmp_path):
    source = tmp_path / "both.cpp"
    source.write_text(f'#include "{headers["types.ini", "c++98"]}"\n'
                      f'#include "{headers["crlf_bom.ini", "c++98"]}"\n'
                      "int main() { return types::Version + crlf_bom::A::x - 4; }\n")
    r = subprocess.run(["g++", "-std=c++98", *FLAGS, str(source), "-o", str(tmp_path / "both")],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    assert subprocess.run([tmp_path / "both"]).returncode == 0


def test_same_input_same_bytes(headers, tmp_path):
    for name, text in SAMPLES.items():
        (tmp_path / name).write_bytes(text)
        subprocess.run([KELTROP, tmp_path / name], check=True, capture_output=True)
        assert (tmp_path / f"{stem(name)}.h").read_bytes() == headers[name, "c++98"].read_bytes()


def test_cpp17_style_is_constant_and_defined_once(headers, tmp_path):
    """Usable in static_assert and as a template argument, and one object across translation
    units (the C++98 style gives each its own copy)."""
    header = headers["types.ini", "c++17"]
    (tmp_path / "other.cpp").write_text(
        f'#include "{header}"\nconst void* other() {{ return &cfg::types::Version; }}\n')
    (tmp_path / "main.cpp").write_text(
        f'#include "{header}"\n'
        "static_assert(cfg::types::Version == 3, \"constant\");\n"
        "static_assert(cfg::types::Text::Plain[0] == 'M', \"constant string\");\n"
        "template <int N> struct Fixed { static constexpr int value = N; };\n"
        "const void* other();\n"
        "int main() {\n"
        "    return other() == &cfg::types::Version && Fixed<cfg::types::Numbers::IntMax>::value"
        " == 2147483647 ? 0 : 1;\n"
        "}\n")
    for compiler in NATIVE:
        program = tmp_path / f"odr-{compiler}"
        r = subprocess.run([compiler, "-std=c++17", *FLAGS, str(tmp_path / "main.cpp"),
                            str(tmp_path / "other.cpp"), "-o", str(program)],
                           capture_output=True, text=True)
        assert r.returncode == 0, r.stderr
        assert subprocess.run([program]).returncode == 0, compiler
