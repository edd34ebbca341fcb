"""The main window at 96, 144 and 192 DPI (the prefix's LogPixels), under a Japanese system: its
layout, fonts and pictures scale from the 96-DPI design, and its minimum size follows the DPI."""

import pytest

from harness.frontend import CLIENT, LABELS, PANEL_HEIGHT, RECTS, FrontEnd, scaled
from harness.poll import wait_for
from harness.wine import WineSession

DPIS = [96, 144, 192]
WM_DPICHANGED = 0x02E0
EM_LINEINDEX = 0x00BB
EM_POSFROMCHAR = 0x00D6
FACE = "Tahoma"
# Font heights of the design: the form's font (LabelVersion, LabelURL, EditPath and Memo2 too)
# and the output box's.
FORM_FONT, MEMO1_FONT = -11, -14
# Where the pictures' artwork lies in them, (left, top, right, bottom): the logo keeps a frame of
# its transparent colour, the icon has none.
PICTURES = {"Image1": (1, 1, 87, 30), "Image2": (0, 0, 32, 32)}


@pytest.fixture(scope="module", params=DPIS, ids=lambda d: f"{d}dpi")
def session(request):
    # A screen large enough for the window at twice the highest DPI.
    with WineSession(locale="ja_JP.UTF-8", dpi=request.param, screen="2048x1536x24") as s:
        yield s


@pytest.fixture(scope="module")
def dpi(session):
    return session.dpi


@pytest.fixture(scope="module")
def form(session, dpi):
    """The instance for the read-only checks; its screenshot is kept."""
    f = FrontEnd(session)
    session.screenshot(f"keltrop_frontend-{dpi}dpi.png", rect=tuple(f.info["rect"]))
    yield f
    f.stop()


@pytest.fixture
def fresh(session):
    f = FrontEnd(session)
    yield f
    f.stop()


def near(got, want, slack=1):
    return len(got) == len(want) and all(abs(g - w) <= slack for g, w in zip(got, want))


def scaled_rect(rect, dpi):
    return tuple(scaled(v, dpi) for v in rect)


def extent(f, text, height):
    reply = f.driver.call("textextent", text=text, face=FACE, height=height)
    return reply["cx"], reply["cy"]


def char_pos(f, hwnd, index):
    """(x, y) of a character of an edit box, in its client coordinates."""
    pos = f.driver.send(hwnd, EM_POSFROMCHAR, index)
    return pos & 0xFFFF, pos >> 16


def line_top(f, hwnd, line):
    return char_pos(f, hwnd, f.driver.send(hwnd, EM_LINEINDEX, line))[1]


def test_layout_is_the_design_times_dpi_over_96(form, dpi):
    client = scaled_rect(CLIENT, dpi)
    assert near(form.info["client"][2:], client), form.info["client"]
    expected = {name: scaled_rect(rect, dpi) for name, rect in RECTS.items()}
    # The output box takes what the panel leaves of the client area.
    panel = scaled(PANEL_HEIGHT, dpi)
    expected["Memo1"] = (0, panel, client[0], client[1] - panel)
    got = {name: tuple(form[name]["crect"]) for name in RECTS}
    wrong = {n: (got[n], expected[n]) for n in RECTS if not near(got[n], expected[n])}
    assert not wrong, wrong
    for name, place in LABELS.items():
        assert near(form[name]["crect"][:2], scaled_rect(place, dpi)), form[name]


def test_fonts_scale_with_the_dpi(form, dpi):
    height = scaled(FORM_FONT, dpi)
    # Labels size themselves to their text in their own font.
    for name in LABELS:
        c = form[name]
        assert tuple(c["client"][2:]) == extent(form, c["text"], height), name
    # Line spacing of the memos and the advance of characters in the path box.
    memo1 = scaled(MEMO1_FONT, dpi)
    form.driver.set_text(form.memo1, "a\r\nb\r\nc")
    assert line_top(form, form.memo1, 1) - line_top(form, form.memo1, 0) == \
        extent(form, "a", memo1)[1]
    assert line_top(form, form.memo2, 1) - line_top(form, form.memo2, 0) == \
        extent(form, "a", height)[1]
    form.set_path("keltrop 1.6")
    x0 = char_pos(form, form.edit_path, 0)[0]
    assert char_pos(form, form.edit_path, 8)[0] - x0 == extent(form, "keltrop ", height)[0]
    form.set_path("")


@pytest.mark.parametrize("name", PICTURES)
def test_pictures_fill_their_scaled_boxes_smoothly(form, session, dpi, name):
    x, y, w, h = form[name]["rect"]
    shot = session.screenshot(f"{name}-{dpi}dpi.png", rect=(x, y, w, h))
    # The background is the panel's, seen at its right end where nothing lies.
    px, py, pw, _ = form["Panel1"]["rect"]
    r, g, b = session.pixel(px + pw - 3, py + 3)
    box = session.x("convert", shot, "-bordercolor", f"rgb({r},{g},{b})", "-border", "1",
                    "-format", "%@", "info:").stdout.decode()
    size, bx, by = box.split("+")
    w, h = (int(v) for v in size.split("x"))
    drawn = (int(bx) - 1, int(by) - 1, int(bx) - 1 + w, int(by) - 1 + h)
    # Every pixel the scaled artwork touches, and no more.
    left, top, right, bottom = PICTURES[name]
    art = (left * dpi // 96, top * dpi // 96, -(-right * dpi // 96), -(-bottom * dpi // 96))
    assert near(drawn, art), (drawn, art)
    # Each picture has fewer than 40 colours. At 96 DPI it is drawn as it is; scaled, it is
    # filtered, not blown up pixel by pixel, so that blends appear.
    colours = session.x("convert", shot, "-unique-colors", "txt:-").stdout.decode()
    count = len(colours.splitlines()) - 1
    assert count < 40 if dpi == 96 else count > 64, f"{name} shows {count} colours"


def test_widening_stretches_only_the_panel_the_path_box_and_the_output(fresh, dpi):
    before = {name: tuple(fresh[name]["crect"]) for name in list(RECTS) + list(LABELS)}
    grow = scaled(150, dpi)
    x, y, w, h = fresh.info["rect"]
    fresh.driver.move(fresh.hwnd, w=w + grow)
    wait_for(lambda: fresh.refresh()["Memo1"]["crect"][2], lambda cw: cw == before["Memo1"][2] + grow)
    after = {name: tuple(fresh[name]["crect"]) for name in before}
    changed = {n for n in before if after[n] != before[n]}
    assert changed == {"Panel1", "EditPath", "Memo1"}
    for name in changed:
        l, t, cw, ch = before[name]
        assert after[name] == (l, t, cw + grow, ch), name


def test_minimum_size_keeps_the_panel_and_three_lines_in_view(fresh, dpi):
    fresh.driver.set_text(fresh.memo1, "\r\n".join(f"line {i}" for i in range(10)))
    panel = tuple(fresh["Panel1"]["crect"])
    fresh.driver.move(fresh.hwnd, w=40, h=40)
    fresh.refresh()
    cw, ch = fresh.info["client"][2:]
    assert fresh["Panel1"]["crect"][3] == panel[3], "the panel lost height"
    # Every control of the panel lies inside the client area; the window is no wider than the
    # rightmost of the controls that do not stretch needs.
    rights = [c["crect"][0] + c["crect"][2] for c in fresh.panel_children]
    bottoms = [c["crect"][1] + c["crect"][3] for c in fresh.panel_children]
    assert max(rights) <= cw and max(bottoms) <= panel[3]
    fixed = [fresh[n]["crect"][0] + fresh[n]["crect"][2] for n in list(RECTS) + list(LABELS)
             if n not in ("Panel1", "Memo1", "EditPath")]
    assert cw == max(fixed)
    # Three whole lines of output show, and no room is left for a fourth.
    memo_height = fresh.driver.info(fresh.memo1)["client"][3]
    assert line_top(fresh, fresh.memo1, 3) <= memo_height < line_top(fresh, fresh.memo1, 4)
    # The design size is still allowed.
    fresh.driver.move(fresh.hwnd, w=fresh.info["rect"][2] + scaled(CLIENT[0], dpi) - cw,
                      h=fresh.info["rect"][3] + scaled(CLIENT[1], dpi) - ch)
    assert near(fresh.refresh().info["client"][2:], scaled_rect(CLIENT, dpi), 0)


def test_moving_to_a_monitor_of_twice_the_dpi_and_back(fresh, session, dpi):
    def layout():
        fresh.refresh()
        return {n: tuple(fresh[n]["crect"]) for n in RECTS}, tuple(fresh.info["client"][2:])

    rects, client = layout()
    fresh.driver.send(fresh.hwnd, WM_DPICHANGED, (2 * dpi) << 16 | 2 * dpi)
    doubled, client2 = layout()
    assert client2 == tuple(2 * v for v in client)
    assert doubled == {n: tuple(2 * v for v in r) for n, r in rects.items()}
    label = fresh["LabelURL"]
    assert tuple(label["client"][2:]) == extent(fresh, label["text"], 2 * scaled(FORM_FONT, dpi))
    session.screenshot(f"keltrop_frontend-{dpi}dpi-moved-to-{2 * dpi}dpi.png",
                       rect=tuple(fresh.info["rect"]))
    fresh.driver.send(fresh.hwnd, WM_DPICHANGED, dpi << 16 | dpi)
    assert layout() == (rects, client)
