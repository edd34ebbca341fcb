"""keltrop.exe under Wine, run the way the front end runs it: one argument, the path, from a
current folder that is not the input's, with the report read from standard output.

Covers paths with blanks, code page 932 (a 0x5C second byte in a value, a file name and a folder
name), paths longer than 260 characters, the report's CRLF line ends, write-if-changed and the
header left alone on errors.
"""
import os
import shutil
import signal
import struct
import subprocess
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path
from xml.etree import ElementTree

import pytest

from harness.wine import WineSession

WIN32_BIN = Path(os.environ.get("KELTROP_WIN32_BIN", ""))
EXE = WIN32_BIN / "keltrop.exe"
NATIVE = Path(os.environ.get("KELTROP_NATIVE_BIN", "")) / "keltrop"
MINGW = shutil.which("i686-w64-mingw32-g++")
JA = "ja_JP.UTF-8"

# cp932 characters whose second byte is 0x5C ('\'): 表 = 95 5C, ソ = 83 5C.
HYOU = "表"
SO = "ソ"


@pytest.fixture(scope="module")
def exe():
    if not EXE.is_file():
        pytest.fail(f"{EXE} is missing: build the Windows tree first (tools/build.sh)")
    return EXE


@pytest.fixture(scope="module")
def wine():
    with WineSession(locale=None, display=False) as w:
        yield w


@pytest.fixture(scope="module")
def wine_ja():
    # The tests below expect the report in cp932 bytes: they fail unless the ANSI code page is 932.
    with WineSession(locale=JA, display=False) as w:
        yield w


def run(w, exe, path, cwd):
    """Like the front end: the path as the single argument, the current folder elsewhere."""
    return w.run([exe, w.winpath(path)], cwd=cwd)


def lines(stdout):
    """The report's lines; every one must end in CRLF, as a Windows edit control needs."""
    assert stdout.endswith(b"\r\n"), stdout
    body = stdout[:-2].split(b"\r\n")
    assert all(b"\n" not in line and b"\r" not in line for line in body), stdout
    return body


def test_path_with_blanks(wine, exe, tmp_path):
    folder = tmp_path / "my settings" / "for the app"
    folder.mkdir(parents=True)
    (folder / "app config.ini").write_bytes(b"[Window]\r\nWidth = 640\r\nTitle = Main window\r\n")
    elsewhere = tmp_path / "front end"
    elsewhere.mkdir()
    r = run(wine, exe, folder / "app config.ini", cwd=elsewhere)
    assert lines(r.stdout) == [b"app config.ini -> app config.h: 1 section, 2 constants"]
    assert r.returncode == 0
    header = (folder / "app config.h").read_bytes()
    assert b"static const int Width = 640;\n" in header
    assert b"\r" not in header  # the header is written as bytes: the same on every system
    assert b"namespace app_config {" in header
    assert sorted(os.listdir(folder)) == ["app config.h", "app config.ini"]
    assert os.listdir(elsewhere) == []


def test_relative_path_is_taken_from_the_current_folder(wine, exe, tmp_path):
    (tmp_path / "sub").mkdir()
    (tmp_path / "sub" / "rel.ini").write_bytes(b"k = 1\n")
    r = wine.run([exe, "sub\\rel.ini"], cwd=tmp_path)
    assert lines(r.stdout) == [b"rel.ini -> rel.h: 0 sections, 1 constant"]
    assert (tmp_path / "sub" / "rel.h").is_file()


def test_unchanged_header_keeps_its_time_stamp(wine, exe, tmp_path):
    ini = tmp_path / "same.ini"
    ini.write_bytes(b"[A]\nx = 1\n")
    assert run(wine, exe, ini, cwd=tmp_path).returncode == 0
    header = tmp_path / "same.h"
    os.utime(header, (1_000_000_000, 1_000_000_000))
    r = run(wine, exe, ini, cwd=tmp_path)
    assert lines(r.stdout) == [b"same.ini -> same.h: 1 section, 1 constant, unchanged"]
    assert header.stat().st_mtime == 1_000_000_000


def test_new_digest_line_keeps_the_time_stamp(wine, exe, tmp_path):
    """Only the digest line changes (a comment the header does not carry, a header without the
    line): unchanged, and the header gets the native build's line but keeps its time stamp."""
    ini, header, native = tmp_path / "app.ini", tmp_path / "app.h", tmp_path / "native.h"
    ini.write_bytes(b"[A]\r\nx = 1\r\n")
    assert run(wine, exe, ini, cwd=tmp_path).returncode == 0
    for change in ("a comment", "no digest line"):
        if change == "a comment":
            ini.write_bytes(b"; a note\r\n\r\n[A]\r\nx = 1\r\n")
        else:
            header.write_bytes(header.read_bytes().rsplit(b"\n", 2)[0] + b"\n")
        os.utime(header, (1_000_000_000, 1_000_000_000))
        r = run(wine, exe, ini, cwd=tmp_path)
        assert lines(r.stdout) == [b"app.ini -> app.h: 1 section, 1 constant, unchanged"], change
        subprocess.run([NATIVE, "-o", native, ini], check=True, capture_output=True)
        assert header.read_bytes() == native.read_bytes(), change
        assert header.read_bytes().splitlines()[-1].startswith(b"// keltrop "), change
        assert header.stat().st_mtime == 1_000_000_000, change
        assert sorted(os.listdir(tmp_path)) == ["app.h", "app.ini", "native.h"]


def test_errors_leave_the_old_header_and_no_temporary_file(wine, exe, tmp_path):
    ini = tmp_path / "app.ini"
    ini.write_bytes(b"k = 1\n")
    assert run(wine, exe, ini, cwd=tmp_path).returncode == 0
    good = (tmp_path / "app.h").read_bytes()
    ini.write_bytes(b"k = 1\nk = 2\n!include other.ini\n")
    r = run(wine, exe, ini, cwd=tmp_path)
    assert r.returncode == 1
    assert lines(r.stdout) == [
        b"app.ini: 2 errors, app.h not written",
        b'app.ini:2:1: error: duplicate key "k" (first given at line 1); remove one, or use '
        b"--duplicates=first|last",
        b'app.ini:3:1: error: "!include" directives are not supported',
    ]
    assert (tmp_path / "app.h").read_bytes() == good
    assert sorted(os.listdir(tmp_path)) == ["app.h", "app.ini"]


def test_header_that_cannot_be_written(wine, exe, tmp_path):
    (tmp_path / "app.ini").write_bytes(b"k = 1\n")
    (tmp_path / "app.h").mkdir()  # a folder stands where the header goes
    r = run(wine, exe, tmp_path / "app.ini", cwd=tmp_path)
    assert r.returncode == 2
    [line] = lines(r.stdout)
    assert line.startswith(b'keltrop: error: cannot write "Z:'), line
    assert b'\\app.h": ' in line
    assert sorted(os.listdir(tmp_path)) == ["app.h", "app.ini"]


def test_header_name_with_a_trailing_blank_is_the_header_itself(wine, exe, tmp_path):
    # Windows drops trailing blanks: "app.h " opens app.h, whose header would be app.h again.
    (tmp_path / "app.h").write_bytes(b"k = 1\n")
    r = wine.run([exe, wine.winpath(tmp_path / "app.h") + " "], cwd=tmp_path)
    assert r.returncode == 2
    [line] = lines(r.stdout)
    assert line.startswith(b'keltrop: error: refusing to write "Z:'), line
    assert line.endswith(b'\\app.h": it is the settings file itself'), line
    assert (tmp_path / "app.h").read_bytes() == b"k = 1\n"
    assert os.listdir(tmp_path) == ["app.h"]


NOT_A_FILE = b"it is a device, a pipe or a socket, not a file"


@pytest.mark.parametrize("argument", [
    "COM1", "com9", "LPT1", "CON", "nul", "AUX", "PRN", "CONIN$", "CONOUT$", "aux.ini", "Com1.cfg",
    "NUL .txt", "\\\\.\\COM1", "\\\\.\\pipe\\keltrop", "//./nul",
])
def test_device_names_are_refused_at_once(wine, exe, tmp_path, argument):
    # Opening a serial port or the console would block for ever (and the front end with it):
    # each run is bounded by the harness's timeout.
    r = wine.run([exe, argument], cwd=tmp_path, timeout=20)
    assert r.returncode == 2
    [line] = lines(r.stdout)
    assert line.startswith(b'keltrop: error: cannot read "'), line
    assert line.endswith(b'": ' + NOT_A_FILE), line
    assert os.listdir(tmp_path) == []


@pytest.mark.parametrize("runs", [2, 8])
def test_racing_runs_all_succeed(wine, exe, tmp_path, runs):
    # A few megabytes of header, so that the runs overlap while each replaces it; a new value
    # each round, so that every round replaces it.
    ini = tmp_path / "race.ini"
    body = b"".join(b"[S%d]\n" % s + b"".join(b"key%d = value %d\n" % (k, s * k)
                                              for k in range(200)) for s in range(300))
    for round in range(4):
        ini.write_bytes(b"round = %d\n" % round + body)
        with ThreadPoolExecutor(runs) as pool:
            results = list(pool.map(lambda _: run(wine, exe, ini, cwd=tmp_path), range(runs)))
        for r in results:
            assert r.returncode == 0, r.stdout
            [line] = lines(r.stdout)
            assert line.startswith(b"race.ini -> race.h: 300 sections, 60001 constants"), line
        # The native build finds the header complete and current.
        again = subprocess.run([NATIVE, ini], capture_output=True, check=True)
        assert again.stdout.endswith(b"unchanged\n"), again.stdout
        assert sorted(os.listdir(tmp_path)) == ["race.h", "race.ini"]


@pytest.mark.parametrize("signal_name", ["SIGINT", "SIGKILL"])
def test_interrupted_run_leaves_no_temporary_file(wine, exe, tmp_path, signal_name):
    # Ctrl+C reaches keltrop.exe as a console control event, whose handler removes the temporary
    # file; a run killed outright leaves it to the next run in the folder, which removes it.
    ini = tmp_path / "big.ini"
    ini.write_bytes(b"".join(b"[S%d]\n" % s + b"".join(b"key%d = \"\x01\x02 %d\"\n" % (k, k)
                                                          for k in range(400))
                             for s in range(3000)))
    (tmp_path / "big.h").write_bytes(b"old\n")
    proc = subprocess.Popen(["wine", exe, wine.winpath(ini)], env=wine.env, cwd=tmp_path,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while not any(name.endswith(".tmp") for name in os.listdir(tmp_path)):
            assert proc.poll() is None and time.monotonic() < deadline, "no temporary file"
            time.sleep(0.01)
        proc.send_signal(getattr(signal, signal_name))
        proc.wait(timeout=20)
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()
    assert (tmp_path / "big.h").read_bytes() == b"old\n"
    if signal_name == "SIGINT":
        assert sorted(os.listdir(tmp_path)) == ["big.h", "big.ini"]
    (tmp_path / "small.ini").write_bytes(b"k = 1\n")
    assert run(wine, exe, tmp_path / "small.ini", cwd=tmp_path).returncode == 0
    assert sorted(os.listdir(tmp_path)) == ["big.h", "big.ini", "small.h", "small.ini"]


HOLDER = r"""
#include <windows.h>
#include <stdio.h>
/* Opens a file without sharing its deletion (as editors and compilers read files), says so, and
   keeps it open until its standard input ends. */
int main(int argc, char** argv) {
    char c;
    DWORD n;
    HANDLE h = CreateFileA(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (argc != 2 || h == INVALID_HANDLE_VALUE) return 1;
    printf("held\n");
    fflush(stdout);
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, NULL) && n == 1) {}
    CloseHandle(h);
    return 0;
}
"""


@pytest.mark.skipif(MINGW is None, reason="needs i686-w64-mingw32-g++")
def test_header_held_open_by_another_program(wine, exe, tmp_path):
    source = tmp_path / "holder.c"
    source.write_text(HOLDER)
    holder = tmp_path / "holder.exe"
    subprocess.run([MINGW, "-x", "c", "-O2", "-static", source, "-o", holder], check=True)
    work = tmp_path / "work"
    work.mkdir()
    ini = work / "held.ini"
    ini.write_bytes(b"k = 1\n")
    assert run(wine, exe, ini, cwd=tmp_path).returncode == 0
    old = (work / "held.h").read_bytes()
    ini.write_bytes(b"k = 2\n")
    said = tmp_path / "holder.out"
    with open(said, "wb") as out:
        proc = subprocess.Popen(["wine", holder, wine.winpath(work / "held.h")], env=wine.env,
                                cwd=tmp_path, stdin=subprocess.PIPE, stdout=out,
                                stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        while b"held" not in said.read_bytes():
            assert proc.poll() is None and time.monotonic() < deadline, "the holder did not start"
            time.sleep(0.05)
        r = run(wine, exe, ini, cwd=tmp_path)
    finally:
        proc.stdin.close()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    assert r.returncode == 2, r.stdout
    [line] = lines(r.stdout)
    assert line.startswith(b'keltrop: error: cannot write "Z:'), line
    assert (work / "held.h").read_bytes() == old
    assert sorted(os.listdir(work)) == ["held.h", "held.ini"]


def test_missing_file_names_the_full_path(wine, exe, tmp_path):
    r = run(wine, exe, tmp_path / "missing.ini", cwd="/")
    assert r.returncode == 2
    [line] = lines(r.stdout)
    expected = b'keltrop: error: cannot read "' + wine.winpath(tmp_path / "missing.ini").encode()
    assert line.startswith(expected + b'": '), line


def test_empty_argument(wine, exe, tmp_path):
    r = wine.run([exe, ""], cwd=tmp_path)
    assert r.returncode == 2
    assert lines(r.stdout) == [b"keltrop: error: the path of the settings file is empty"]


def test_path_longer_than_260_characters(wine, exe, tmp_path):
    folder = tmp_path
    while len(wine.winpath(folder)) < 300:
        folder = folder / ("a long folder name " + "x" * 30)
    folder.mkdir(parents=True)
    ini = folder / "deep settings.ini"
    ini.write_bytes(b"[Deep]\nk = 1\n")
    assert len(wine.winpath(ini)) > 260
    r = run(wine, exe, ini, cwd=tmp_path)
    assert lines(r.stdout) == [b"deep settings.ini -> deep settings.h: 1 section, 1 constant"]
    assert b"static const int k = 1;" in (folder / "deep settings.h").read_bytes()
    # Again, now over an existing header, and once more unchanged.
    ini.write_bytes(b"[Deep]\nk = 2\n")
    assert run(wine, exe, ini, cwd=tmp_path).returncode == 0
    assert b"static const int k = 2;" in (folder / "deep settings.h").read_bytes()
    r = run(wine, exe, ini, cwd=tmp_path)
    assert r.stdout.endswith(b", unchanged\r\n")
    assert sorted(os.listdir(folder)) == ["deep settings.h", "deep settings.ini"]


def test_same_bytes_as_the_native_build(wine, exe, tmp_path):
    # Among them a file whose first section comes back after more than a megabyte of header:
    # what went to the temporary file is dropped and the header is built in memory instead.
    big = b"[A]\n" + b"".join(b"key%d = value %d\n" % (i, i) for i in range(60000))
    inputs = {
        "plain.ini": b"[Window]\r\nWidth = 640\r\nTitle = \"a \\ b\"\r\n",
        "types.ini": b"i = -2147483648\nu = 0xFFFFFFFF\nl = 5000000000\nd = 1e-3\nb = TRUE\n",
        "again.ini": big + b"[B]\nb = 1\n[A]\nlast = 2\n",
        "forms.ini": b"flag\n[s] ; c\nk: v\nlist =\n  a\n\n  b\n[.x.]\nq = \"a\" b\n",
        "utf16.ini": b"\xff\xfe" + "[S]\r\nk = \u8868\u793a\U0001F600\r\n".encode("utf-16-le"),
    }
    for name, text in inputs.items():
        native = tmp_path / "native"
        windows = tmp_path / "windows"
        for folder in (native, windows):
            folder.mkdir(exist_ok=True)
            (folder / name).write_bytes(text)
        subprocess.run([NATIVE, native / name], check=True, capture_output=True)
        r = run(wine, exe, windows / name, cwd=tmp_path)
        assert r.returncode == 0, r.stdout
        header = Path(name).with_suffix(".h").name
        assert (windows / header).read_bytes() == (native / header).read_bytes(), name
        assert sorted(os.listdir(windows)) == sorted(os.listdir(native))


def test_report_stays_small_with_many_errors(wine, exe, tmp_path):
    ini = tmp_path / "bad.ini"
    ini.write_bytes(b"".join(b"[section %d without its bracket\n" % i for i in range(5000)))
    r = run(wine, exe, ini, cwd=tmp_path)
    body = lines(r.stdout)
    assert body[0] == b"bad.ini: 5000 errors, bad.h not written"
    assert body[-1] == b"and 4990 more errors"
    assert len(r.stdout) < 1023


# -- code page 932 -------------------------------------------------------------------------------

def test_utf16_names_in_messages_in_the_ansi_code_page(wine_ja, exe, tmp_path):
    ini = tmp_path / "u.ini"
    ini.write_bytes(b"\xff\xfe" + f"{HYOU}示 = 1\r\nk = {SO}\r\n".encode("utf-16-le"))
    r = run(wine_ja, exe, ini, cwd=tmp_path)
    assert r.returncode == 1
    assert lines(r.stdout)[1] == (f'u.ini:1:1: error: key name "{HYOU}示" has non-ASCII bytes; use '
                                  'ASCII letters, digits and "_"').encode("cp932")


def test_cp932_trail_byte_5c_in_names_and_values(wine_ja, exe, tmp_path):
    folder = tmp_path / f"{HYOU}示 dir"
    folder.mkdir()
    name = f"{HYOU}{SO}.ini"  # on the Unix side Wine keeps names as UTF-8
    value = f"{SO}フト{HYOU}\\"  # ends in a real backslash after a 0x5C trail byte
    (folder / name).write_bytes(f"; {HYOU}\n[Text]\nLabel = {value}\nQuoted = \"{HYOU}\"\n"
                                .encode("cp932"))
    r = run(wine_ja, exe, folder / name, cwd=tmp_path)
    assert r.returncode == 0, r.stdout
    assert lines(r.stdout) == [f"{HYOU}{SO}.ini -> {HYOU}{SO}.h: 1 section, 2 constants"
                               .encode("cp932")]
    header = (folder / f"{HYOU}{SO}.h").read_bytes()
    assert max(header) < 0x80, "the header must be pure ASCII"
    assert header.startswith(b"// Generated by keltrop from \\225\\\\\\203\\\\.ini. ")
    assert b'static const char* const Label = "\\203\\\\\\203t\\203g\\225\\\\\\\\";' in header
    assert b'static const char* const Quoted = "\\225\\\\";' in header
    assert b"namespace x95_x83_ {" in header
    if MINGW:
        assert read_back(wine_ja, tmp_path, folder / f"{HYOU}{SO}.h", "x95_x83_::Text::Label") \
            == value.encode("cp932")


def test_cp932_file_name_ending_in_trail_byte_5c(wine_ja, exe, tmp_path):
    # No extension: the quoted argument ends in 0x95 0x5C right before the closing quote, which a
    # byte-wise command-line split would read as an escaped quote.
    name = f"設定 {HYOU}"
    (tmp_path / name).write_bytes(b"k = 1\n")
    r = run(wine_ja, exe, tmp_path / name, cwd="/")
    assert lines(r.stdout) == [f"{name} -> {name}.h: 0 sections, 1 constant".encode("cp932")]
    assert (tmp_path / f"{name}.h").is_file()


def test_cp932_missing_file_is_reported_in_the_code_page(wine_ja, exe, tmp_path):
    r = run(wine_ja, exe, tmp_path / f"{SO}.ini", cwd="/")
    assert r.returncode == 2
    [line] = lines(r.stdout)
    assert f'\\{SO}.ini": '.encode("cp932") in line


def test_cp932_non_ascii_key_is_an_error(wine_ja, exe, tmp_path):
    ini = tmp_path / "keys.ini"
    ini.write_bytes(f"{HYOU} = 1\n".encode("cp932"))
    r = run(wine_ja, exe, ini, cwd=tmp_path)
    assert r.returncode == 1
    assert lines(r.stdout)[1] == (f'keys.ini:1:1: error: key name "{HYOU}" has non-ASCII bytes; '
                                  'use ASCII letters, digits and "_"').encode("cp932")
    assert not (tmp_path / "keys.h").exists()


# -- names outside the ANSI code page ------------------------------------------------------------

# The file's name, the session's code page, its namespace, and its name as the report shows it.
# A character outside the code page is "u" and its code point in the names, "?" in the report;
# characters inside it keep the names they always had.
OUTSIDE_CODE_PAGE = [
    ("korean-under-932", "한글.ini", "ja", "uD55CuAE00", "??.ini"),
    ("emoji-under-932", "😀.ini", "ja", "u1F600", "??.ini"),  # the system's "?" per UTF-16 unit
    ("mixed-under-932", "設定한 x.ini", "ja", "x90xDDx92xE8uD55C_x", "設定? x.ini"),
    ("japanese-under-1252", "設定.ini", "en", "u8A2Du5B9A", "??.ini"),
    ("mixed-under-1252", "café_設.ini", "en", "cafxE9_u8A2D", "café_?.ini"),
]


@pytest.mark.parametrize("name, session, namespace, shown",
                         [c[1:] for c in OUTSIDE_CODE_PAGE], ids=[c[0] for c in OUTSIDE_CODE_PAGE])
def test_name_outside_the_code_page_is_read_and_its_header_written(
        request, exe, tmp_path, name, session, namespace, shown):
    w = request.getfixturevalue("wine_ja" if session == "ja" else "wine")
    codec = "cp932" if session == "ja" else "cp1252"
    folder = tmp_path / "폴더 😀"  # outside both code pages: the folder must come through too
    folder.mkdir()
    (folder / name).write_bytes(b"[Window]\nWidth = 640\n")
    r = run(w, exe, folder / name, cwd=tmp_path)
    assert r.returncode == 0, r.stdout
    header_name = Path(name).with_suffix(".h").name
    shown_header = Path(shown).with_suffix(".h").name
    assert lines(r.stdout) == [f"{shown} -> {shown_header}: 1 section, 1 constant".encode(codec)]
    header = (folder / header_name).read_bytes()
    assert f"namespace {namespace} {{".encode() in header
    assert f"#ifndef KELTROP_{namespace.upper()}_H".encode() in header
    assert max(header) < 0x80, "the header must be pure ASCII"
    assert sorted(os.listdir(folder)) == sorted([name, header_name])


def test_name_outside_the_code_page_in_a_message(wine_ja, exe, tmp_path):
    # The report stays in the code page: what it cannot hold shows as "?".
    r = run(wine_ja, exe, tmp_path / "없음" / "한.ini", cwd="/")
    assert r.returncode == 2
    [line] = lines(r.stdout)
    assert b'\\??\\?.ini": ' in line, line


def read_back(w, tmp_path, header, constant):
    """Compiles a Windows program that includes the header and prints the string's bytes."""
    source = tmp_path / "readback.cpp"
    source.write_text('#include <cstdio>\n'
                      'int main() {\n'
                      f'    for (const char* p = {constant}; *p; ++p)\n'
                      '        std::printf("%02x", static_cast<unsigned char>(*p));\n'
                      '    return 0;\n'
                      '}\n')
    program = tmp_path / "readback.exe"
    subprocess.run([MINGW, "-std=c++98", "-Wall", "-Wextra", "-pedantic", "-Werror", "-static",
                    "-include", str(header), str(source), "-o", str(program)], check=True)
    r = w.run([program], cwd=tmp_path)
    assert r.returncode == 0
    return bytes.fromhex(r.stdout.decode())


def test_build_options(wine, exe, tmp_path):
    """-o, --style, --namespace and --depfile give the native build's bytes; --check compares."""
    ini = tmp_path / "app.ini"
    ini.write_bytes(b"; the width\r\nWidth = 640\r\n[S]\r\nTitle = x\r\n")
    (tmp_path / "gen").mkdir()
    header, dep = tmp_path / "gen" / "app.h", tmp_path / "gen" / "app.d"
    options = ["--style=c++17", "--namespace", "cfg::app"]
    r = wine.run([exe, *options, "-o", wine.winpath(header), "--depfile", wine.winpath(dep),
                  wine.winpath(ini)], cwd=tmp_path)
    assert r.returncode == 0, r.stdout
    assert lines(r.stdout) == [b"app.ini -> app.h: 1 section, 2 constants"]
    native = tmp_path / "native.h"
    subprocess.run([NATIVE, *options, "-o", native, ini], check=True, capture_output=True)
    assert header.read_bytes() == native.read_bytes()
    assert b"/// the width\ninline constexpr int Width = 640;\n" in header.read_bytes()
    assert dep.read_bytes() == (wine.winpath(header) + ": " + wine.winpath(ini) + "\n").encode()

    check = [exe, "--check", *options, "-o", wine.winpath(header), wine.winpath(ini)]
    assert lines(wine.run(check, cwd=tmp_path).stdout) == [b"app.ini -> app.h: current"]
    ini.write_bytes(b"Width = 641\r\n")
    r = wine.run(check, cwd=tmp_path)
    assert r.returncode == 1
    assert lines(r.stdout) == [
        b"app.ini -> app.h: stale (the settings file gives another header)"]
    assert header.read_bytes() == native.read_bytes()


# --- The program's resources --------------------------------------------------------------------


def test_version_resource(wine, exe):
    v = wine.driver.version(wine.winpath(exe), table="040904B0",
                            keys=["CompanyName", "FileVersion", "ProductName", "ProductVersion",
                                  "OriginalFilename"])
    f = v["fixed"]
    assert f is not None and f["signature"] == 0xFEEF04BD
    assert (f["file_version_ms"], f["file_version_ls"]) == (0x00010006, 0x00020000)
    assert (f["product_version_ms"], f["product_version_ls"]) == (0x00010006, 0x00020000)
    assert (f["os"], f["type"]) == (0x4, 1)
    assert v["translations"] == [[0x0409, 0x04B0]]
    assert v["query"] == {"CompanyName": "Keltrop Team", "FileVersion": "1.6.2.0",
                          "ProductName": "keltrop", "ProductVersion": "1.6",
                          "OriginalFilename": "keltrop.exe"}


def pe_resource(data, rtype, rid):
    """The bytes of resource rtype/rid (first language) of a PE file."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional
    for i in range(sections):
        name, _, rva, _, offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        if name.rstrip(b"\0") == b".rsrc":
            break
    else:
        raise AssertionError("no .rsrc section")

    def entry(directory, wanted):
        named, ids = struct.unpack_from("<12xHH", data, offset + directory)
        for k in range(named + ids):
            key, target = struct.unpack_from("<II", data, offset + directory + 16 + 8 * k)
            if wanted is None or key == wanted:
                return target & 0x7FFFFFFF
        raise AssertionError(f"no resource entry {wanted}")

    leaf = entry(entry(entry(0, rtype), rid), None)
    data_rva, size = struct.unpack_from("<II", data, offset + leaf)
    start = offset + data_rva - rva
    return data[start:start + size]


def test_manifest(exe):
    ns = {"asm": "urn:schemas-microsoft-com:asm.v1",
          "c": "urn:schemas-microsoft-com:compatibility.v1",
          "ws": "http://schemas.microsoft.com/SMI/2016/WindowsSettings"}
    root = ElementTree.fromstring(pe_resource(exe.read_bytes(), 24, 1))
    identity = root.find("asm:assemblyIdentity", ns)
    assert identity.get("version") == "1.6.2.0" and identity.get("processorArchitecture") == "X86"
    ids = [e.get("Id") for e in root.iterfind(".//c:supportedOS", ns)]
    assert len(ids) == 5 and "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}" in ids  # up to Windows 10/11
    assert [e.text for e in root.iterfind(".//ws:longPathAware", ns)] == ["true"]
    # Paths and reports are in the user's ANSI code page: no UTF-8 code page may be forced.
    assert b"activeCodePage" not in ElementTree.tostring(root)
