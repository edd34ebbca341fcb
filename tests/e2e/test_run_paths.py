"""Paths with characters outside the system's code page, chosen by drop, by dialog or by typing:
they reach the generator exactly, as UTF-16, and the real generator writes the header beside
the file. The report stays in the code page, with "?" for what it cannot hold."""

import time

import pytest

from harness.frontend import FrontEnd
from harness.poll import wait_for

CODEC = {"en": "cp1252", "ja": "cp932"}

# Session, folder and file names: Korean and emoji under code page 932, Japanese under 1252,
# and a mix of characters inside and outside 932 (the first of them with a 0x5C second byte).
NAMES = [
    ("korean-under-932", "ja", "설정 폴더", "설정.ini"),
    ("emoji-under-932", "ja", "😀 emoji", "😀.ini"),
    ("mixed-under-932", "ja", "表 한글 😀", "設定 한.ini"),
    ("japanese-under-1252", "en", "設定フォルダ", "ソフト設定.ini"),
]
CASES = [c[1:] for c in NAMES]
IDS = [c[0] for c in NAMES]


def session_of(request, locale):
    return request.getfixturevalue("wine_ja" if locale == "ja" else "wine")


@pytest.fixture(scope="module")
def front_ends(request, tmp_path_factory):
    """One front end per locale and generator, made when first asked for."""
    made = {}

    def get(locale, generator):
        key = locale, generator
        if key not in made:
            folder = tmp_path_factory.mktemp(f"{locale}-{generator}") / "app"
            made[key] = FrontEnd(session_of(request, locale), folder=folder, generator=generator)
        return made[key]

    yield get
    for fe in made.values():
        fe.stop()


def make(path, text=b"[settings]\n"):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text)
    return path


def type_path(fe, text):
    """Types text into the empty path box with the real keyboard. X types a character outside
    the keyboard map by remapping a key for it, and Wine may read the key before the new map:
    one such character at a time, each seen in the box before the next, and typed again when
    the box did not change at all, after a pause that grows (a loaded machine may need several
    tries before Wine takes in the new map)."""
    fe.set_path("")
    fe.click("EditPath")
    assert wait_for(fe.focused, lambda n: n == "EditPath") == "EditPath"
    typed = ""
    while typed != text:
        rest = text[len(typed):]
        ascii_run = len(rest) - len(rest.lstrip("".join(map(chr, range(32, 127)))))
        piece = rest[:ascii_run] if ascii_run else rest[0]
        for attempt in range(6):
            time.sleep(0.2 * attempt)
            fe.session.xdotool("type", "--delay", "10", piece)
            now = wait_for(fe.path, lambda p, t=typed + piece: p == t, timeout=2)
            if now != typed:
                break
        typed += piece
        assert now == typed


def choose(fe, way, path):
    winpath = fe.session.winpath(path)
    if way == "drop":
        fe.set_path("")
        fe.drop([path], onto=fe.memo1)
    elif way == "dialog":
        fe.set_path("")
        fe.choose_by_dialog(winpath)
    else:
        type_path(fe, winpath)
    assert wait_for(fe.path, lambda p: p == winpath, timeout=5) == winpath
    return winpath


def shown(name, codec):
    """A name as the system's code page shows it: "?" for each UTF-16 unit it cannot hold."""
    out = b""
    for c in name:
        try:
            out += c.encode(codec)
        except UnicodeEncodeError:
            out += b"?" * (2 if ord(c) > 0xFFFF else 1)
    return out


@pytest.mark.parametrize("way", ["drop", "dialog", "typing"])
@pytest.mark.parametrize("locale, folder, name", CASES, ids=IDS)
def test_generator_gets_the_exact_path(front_ends, tmp_path, locale, folder, name, way):
    fe = front_ends(locale, "fakegen.exe")
    assert fe.driver.acp() == int(CODEC[locale][2:])
    winpath = choose(fe, way, make(tmp_path / folder / name))
    fe.script("argw")
    fe.run()
    assert bytes.fromhex(fe.memo_bytes().decode()).decode("utf-16-le") == winpath


@pytest.mark.parametrize("locale, folder, name", CASES, ids=IDS)
def test_real_generator_writes_the_header_beside_the_file(front_ends, tmp_path, locale, folder,
                                                          name):
    fe = front_ends(locale, "keltrop.exe")
    ini = make(tmp_path / folder / name, b"[Window]\r\nWidth = 640\r\n")
    fe.set_path(fe.session.winpath(ini))
    fe.run(timeout=30000)
    header = ini.with_suffix(".h")
    assert header.exists(), sorted(p.name for p in ini.parent.iterdir())
    assert b"static const int Width = 640;" in header.read_bytes()
    codec = CODEC[locale]
    assert fe.memo_bytes() == (shown(name, codec) + b" -> " + shown(header.name, codec) +
                               b": 1 section, 1 constant\r\n")
    assert fe.dialogs(anywhere=True) == []
