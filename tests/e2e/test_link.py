"""The homepage link and the Japanese texts, once under an English and once under a Japanese
system code page: colours under a real X pointer, the confirmation box, the browser it starts."""

import os
import shutil
from pathlib import Path

import pytest

from harness.frontend import IDCANCEL, IDOK, WM_CLOSE, FrontEnd
from harness.poll import wait_for

HOMEPAGE = "http://www.keltrop.example/"
QUESTION = "ホームページへ移動しますか？"
CAPTION = "確認"
INSTRUCTIONS = "\r\n".join([
    "ＩＮＩファイルを選択、又はドロップして下さい。",
    "（拡張子はINI以外でも可）",
    "",
    "同フォルダに、Ｃ++のヘッダファイルを作成します。",
])
INKS = {"blue": (0, 0, 255), "maroon": (128, 0, 0)}
LOCALES = {"en": ("wine", 1252), "ja": ("wine_ja", 932)}
FAKE_BROWSER = Path(__file__).resolve().parent / "fakebrowser" / "fakebrowser.sh"


def use_cjk_tahoma(session):
    """Tahoma without CJK glyphs would draw the Japanese texts as boxes: let VL PGothic stand in.
    Read when a program starts, so set it before starting the front end."""
    session.run(["reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", "Tahoma",
                 "/t", "REG_SZ", "/d", "VL PGothic", "/f"])


def install_fake_browser(session, folder):
    """Makes winebrowser hand every address to a script that writes it to a log; returns the
    log's path. Only this browser is listed, so a real one is never started."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    script = folder / FAKE_BROWSER.name
    shutil.copy2(FAKE_BROWSER, script)
    script.chmod(0o755)
    session.run(["reg", "add", r"HKCU\Software\Wine\WineBrowser", "/v", "Browsers",
                 "/t", "REG_SZ", "/d", str(script), "/f"])
    return folder / "fakebrowser.log"


def browser_processes(session):
    """Live Unix processes of this session's browser chain (winebrowser and what it starts)."""
    mark = f"WINEPREFIX={session.prefix}".encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/environ", "rb") as f:
                if mark not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                cmdline = f.read()
            with open(f"/proc/{pid}/stat") as f:
                if f.read().rsplit(")", 1)[-1].split()[0] == "Z":
                    continue
        except OSError:
            continue
        if b"winebrowser" in cmdline or FAKE_BROWSER.name.encode() in cmdline:
            found.append(int(pid))
    return found


def ink_coverage(pixel, ink, background, tolerance=0.06):
    """How much of ink an anti-aliased pixel over background carries (0..1), or None when the
    pixel is no blend of these two colours."""
    shares = []
    for p, i, b in zip(pixel, ink, background):
        if abs(i - b) < 24:  # too close to tell a share: only stay between the two
            if not min(i, b) - 4 <= p <= max(i, b) + 4:
                return None
        else:
            shares.append((b - p) / (b - i))
    if not shares or max(shares) - min(shares) > tolerance:
        return None
    return sum(shares) / len(shares)


def text_colour(pixels, colours):
    """Name of the one colour in colours ({name: rgb}) that all text pixels are drawn in, over
    the most common colour as background; None when there is no such colour."""
    counts = {}
    for rgb in pixels.values():
        counts[rgb] = counts.get(rgb, 0) + 1
    background = max(counts, key=counts.get)
    for name, ink in colours.items():
        shares = [ink_coverage(rgb, ink, background) for rgb in pixels.values()]
        if None not in shares and max(shares) > 0.5:
            return name
    return None


@pytest.fixture(scope="module", params=sorted(LOCALES))
def link_env(request, tmp_path_factory):
    """(locale, front end, browser log) with a front end started under that locale."""
    locale = request.param
    session = request.getfixturevalue(LOCALES[locale][0])
    if locale == "en":
        use_cjk_tahoma(session)
    log = install_fake_browser(session, tmp_path_factory.mktemp(f"browser-{locale}"))
    front = FrontEnd(session)
    yield locale, front, log
    front.close()


@pytest.fixture
def link(link_env):
    """The link at rest: pointer parked, browser log empty."""
    locale, fe, log = link_env
    fe.park_pointer()
    log.unlink(missing_ok=True)
    return link_env


def link_colour(fe):
    return text_colour(fe.session.pixels(fe.rect(fe.link)), INKS)


def wait_colour(fe, name, timeout=2):
    """The link's colour once it is name; what it is when it never gets there."""
    return wait_for(lambda: link_colour(fe), lambda colour: colour == name, timeout=timeout)


def hover(fe):
    fe.move_pointer(*fe.centre(fe.link))


def click_link(fe):
    hover(fe)
    fe.session.xdotool("click", "1")
    return fe.message_box()


def opened(fe, log, expected=0):
    """Addresses the browser got, once the click's handler and every browser it started have
    finished. The shell starts the browser chain after the handler has returned, so where
    `expected` addresses are due, wait for them first: on a loaded machine the chain may not
    have begun when the handler is idle."""
    def addresses():
        return log.read_text().splitlines() if log.exists() else []

    fe.idle()
    wait_for(addresses, lambda got: len(got) >= expected, timeout=20)
    running = wait_for(lambda: browser_processes(fe.session), lambda p: not p, timeout=20)
    assert not running, f"the browser has not ended: {running}"
    return addresses()


def test_texts_in_this_code_page(link):
    locale, fe, _ = link
    assert fe.driver.acp() == LOCALES[locale][1]
    assert fe.driver.text(fe.memo2) == INSTRUCTIONS
    fe.session.screenshot(f"link-{locale}-window.png", rect=fe.rect(fe.hwnd))


def test_colour_follows_pointer(link):
    _, fe, _ = link
    # Twice round: a leave must make the next enter count again.
    for round_ in range(2):
        assert wait_colour(fe, "blue") == "blue", f"at rest, round {round_}"
        hover(fe)
        assert wait_colour(fe, "maroon") == "maroon", f"hovered, round {round_}"
        fe.park_pointer()
        assert wait_colour(fe, "blue") == "blue", f"after leaving, round {round_}"


def test_ok_opens_homepage(link):
    locale, fe, log = link
    box, caption, question = click_link(fe)
    box_rect = fe.rect(box)
    try:
        assert (caption, question) == (CAPTION, QUESTION)
        buttons = sorted((c["id"], c["visible"]) for c in fe.driver.children(box)
                         if c["class"] == "Button")
        assert buttons == [(IDOK, True), (IDCANCEL, True)]
        x, y, w, h = fe.rect(fe.hwnd)
        bx, by, bw, bh = box_rect
        left, top = min(x, bx), min(y, by)
        fe.session.screenshot(f"link-{locale}-confirmation.png",
                              rect=(left, top, max(x + w, bx + bw) - left,
                                    max(y + h, by + bh) - top))
    finally:
        fe.press(box, IDOK)
    fe.wait_no_dialog()
    assert opened(fe, log, expected=1) == [HOMEPAGE]


@pytest.mark.parametrize("how", ["cancel", "close"])
def test_declined_opens_nothing(link, how):
    _, fe, log = link
    box, _, _ = click_link(fe)
    if how == "cancel":
        fe.press(box, IDCANCEL)
    else:
        fe.driver.post(box, WM_CLOSE)
    fe.wait_no_dialog()
    assert opened(fe, log) == []
    # Still a link afterwards: the next answer OK opens the page once.
    box, _, _ = click_link(fe)
    fe.press(box, IDOK)
    fe.wait_no_dialog()
    assert opened(fe, log, expected=1) == [HOMEPAGE]
