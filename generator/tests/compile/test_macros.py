"""A header whose keys are named after every object-like macro that the compilers predefine or
that the standard C and C++ library headers define (as glibc, libstdc++ and MinGW-w64 define them,
POSIX's additions included), compiled after all of those headers: each name must have been
avoided, or the preprocessor would rewrite the constant's name."""
import os
import re
import shutil
import subprocess
from pathlib import Path

import pytest

KELTROP = Path(os.environ["KELTROP_NATIVE_BIN"]) / "keltrop"
COMPILERS = ["g++", "clang++", "i686-w64-mingw32-g++"]
DIALECTS = ["c++20", "gnu++20"]
FLAGS = ["-Wall", "-Wextra", "-pedantic", "-Werror"]
HEADERS = """cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg
cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype assert.h ctype.h errno.h fenv.h
float.h inttypes.h limits.h locale.h math.h setjmp.h signal.h stdarg.h stddef.h stdint.h stdio.h
stdlib.h string.h time.h uchar.h wchar.h wctype.h algorithm any array atomic barrier bit bitset
charconv chrono codecvt compare complex concepts condition_variable coroutine deque exception
execution filesystem forward_list fstream functional future initializer_list iomanip ios iosfwd
iostream istream iterator latch limits list locale map memory memory_resource mutex new numbers
numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set
shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view
syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set
utility valarray variant vector version""".split()
# Shapes that keltrop never makes: "__" anywhere, or '_' and a capital first.
MADE = re.compile(r"(?!_[A-Z])(?!.*__)[A-Za-z_][A-Za-z0-9_]*\Z")


def includes():
    return "".join(f"#include <{h}>\n" for h in HEADERS)


def macros(compiler, dialect):
    r = subprocess.run([compiler, f"-std={dialect}", "-E", "-dM", "-x", "c++", "-"],
                       input=includes(), capture_output=True, text=True)
    assert r.returncode == 0, r.stderr
    names = set()
    for line in r.stdout.splitlines():
        m = re.match(r"#define (\S+)", line)
        if m and "(" not in m.group(1) and MADE.match(m.group(1)):
            names.add(m.group(1))
    return names


@pytest.fixture(scope="module")
def every_macro():
    names = set()
    for compiler in COMPILERS:
        if shutil.which(compiler) is None:
            pytest.fail(f"{compiler} is not installed (tools/setup.sh installs it)")
        for dialect in DIALECTS:
            names |= macros(compiler, dialect)
    assert {"SEEK_SET", "INT_MAX", "EDOM", "SIGINT", "M_PI", "stdin"} <= names
    return sorted(names)


@pytest.fixture(scope="module")
def header(every_macro, tmp_path_factory):
    folder = tmp_path_factory.mktemp("macros")
    ini = folder / "macros.ini"
    ini.write_text("[SEEK_CUR]\n[M_PI.si_pid]\n[k]\n" + "".join(f"{name} = 1\n" for name in every_macro))
    r = subprocess.run([KELTROP, ini], capture_output=True)
    assert r.returncode == 0, r.stdout
    return folder / "macros.h"


def test_no_constant_is_named_after_a_macro(every_macro, header):
    made = re.compile(r"^\s*(?:static const [^=]*? |namespace )(\w+)(?: =| \{)", re.MULTILINE)
    declared = set(made.findall(header.read_text()))
    assert len(declared) >= len(every_macro)
    assert declared.isdisjoint(every_macro), sorted(declared & set(every_macro))


@pytest.mark.parametrize("compiler", COMPILERS)
@pytest.mark.parametrize("dialect", DIALECTS)
def test_compiles_after_every_standard_header(header, tmp_path, compiler, dialect):
    source = tmp_path / "after_all.cpp"
    source.write_text(includes() + f'#include "{header}"\n'
                      "namespace m = macros::M_PI_::si_pid_;\n"
                      "int main() { return macros::k::SEEK_SET_ - 1; }\n")
    r = subprocess.run([compiler, f"-std={dialect}", *FLAGS, "-fsyntax-only", str(source)],
                       capture_output=True, text=True)
    assert r.returncode == 0, r.stderr[:4000]
