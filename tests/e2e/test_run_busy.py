"""The window while the generator runs: it stays alive (answers, repaints, never "Not
Responding"), shows the wait cursor, swallows the user's input, starts no second run, and Esc or
closing it ends the generator and everything the generator started."""

import time

import pytest

from harness.frontend import WM_NULL, FrontEnd
from harness.poll import wait_for

WM_KEYDOWN = 0x0100
WM_SYSCOMMAND = 0x0112
SC_CLOSE = 0xF060
VK_ESCAPE = 0x1B
MAGENTA = (255, 0, 255)


def hexof(data):
    return data.hex()


@pytest.fixture(scope="module")
def frontend(wine, tmp_path_factory):
    # Without a console, as the shell starts it: a console generator would get a window then.
    fe = FrontEnd(wine, folder=tmp_path_factory.mktemp("busy") / "app", generator="fakegen.exe",
                  detached=True)
    yield fe
    fe.stop()


@pytest.fixture
def fe(frontend):
    frontend.records()
    frontend.set_path("Z:\\before\\the run.ini")
    frontend.driver.set_text(frontend.memo1, "stale")
    frontend.park_pointer()
    yield frontend
    assert frontend.dialogs(anywhere=True) == []


@pytest.fixture
def own(wine, tmp_path):
    """A front end of its own, for a case that may end it."""
    fe = FrontEnd(wine, folder=tmp_path / "app", generator="fakegen.exe")
    yield fe
    fe.stop()


def wait_cursor(fe):
    """The wait cursor's picture, from a reference window that shows it."""
    fe.driver.call("cover", x=0, y=0, w=40, h=40, cursor="wait")
    try:
        return fe.cursor()
    finally:
        fe.driver.call("uncover")


def run_in_background(fe, *actions):
    """Starts a run with a posted click, so that the test goes on while it lasts."""
    fe.script(*actions)
    fe.driver.click(fe.run_button, post=True)


def wait_for_memo(fe, text, timeout=20):
    return wait_for(fe.memo_bytes, lambda shown: shown == text, timeout=timeout)


def test_window_stays_alive_through_a_long_run(fe):
    wait = wait_cursor(fe)
    fe.park_pointer()
    idle_cursor = fe.cursor()
    assert idle_cursor != wait, "the reference must differ from the idle cursor"
    memo = fe.rect(fe.memo1)
    # Bottom right of Memo1, away from its text: it shows the same before and after.
    patch = (memo[0] + memo[2] - 60, memo[1] + memo[3] - 30, 40, 16)
    before = fe.session.pixels(patch)

    run_in_background(fe, "record", "sleep 8000", "hex " + hexof(b"done"))
    start = time.monotonic()
    assert wait_for(fe.records, timeout=15), "the generator did not start"

    # A real click on "2.Run" and a BM_CLICK sent to it during the run start nothing.
    fe.click("BitBtn2")
    fe.driver.click(fe.run_button, timeout=1000)
    fe.park_pointer()
    assert wait_for(fe.cursor, lambda c: c == wait, timeout=5) == wait

    # Another window covers part of it and goes away: the window paints that part again.
    fe.driver.call("cover", x=patch[0], y=patch[1], w=patch[2], h=patch[3])
    assert set(fe.session.pixels(patch).values()) == {MAGENTA}
    fe.driver.call("uncover")
    assert wait_for(lambda: fe.session.pixels(patch), lambda p: p == before, timeout=5) == before

    # It answers throughout, and the system never takes it for hung. The generator shows no
    # console window of its own over it.
    answers = hung = 0
    others = []
    while fe.memo_bytes() != b"done":
        elapsed = time.monotonic() - start
        assert elapsed < 20, "the run did not end"
        fe.driver.send(fe.hwnd, WM_NULL, timeout=1000)
        answers += 1
        if elapsed > 6.5:
            hung += fe.driver.call("hung", hwnd=fe.hwnd)["hung"]
        others += [(w["class"], w["text"]) for w in fe.driver.windows(text=True)
                   if w["visible"] and w["pid"] != fe.proc.pid]
        time.sleep(0.2)
    assert time.monotonic() - start >= 8
    assert answers >= 10 and hung == 0, (answers, hung)
    assert others == []
    assert len(fe.records()) == 0, "a second run started"
    assert wait_for(fe.cursor, lambda c: c == idle_cursor, timeout=5) == idle_cursor


def test_input_during_a_run_is_swallowed(fe, tmp_path):
    dropped = tmp_path / "dropped.ini"
    dropped.write_text("[x]\n")
    fe.click("EditPath")
    assert wait_for(fe.focused, lambda n: n == "EditPath") == "EditPath"
    before_width = fe["Memo1"]["crect"][2]
    x, y, w, h = fe.info["rect"]
    # Started with Enter in the path box, which keeps the focus: the keys typed next go there.
    fe.script("record", "sleep 4000", "hex " + hexof(b"ok"))
    fe.session.xdotool("key", "Return")
    assert wait_for(fe.records, timeout=15), "the generator did not start"
    assert fe.focused() == "EditPath"

    fe.session.xdotool("type", "--delay", "10", "typed")
    fe.drop([dropped], onto=fe.edit_path)
    for name in ("BitBtn1", "LabelURL", "BitBtn2", "Memo1"):
        fe.click(name)
    fe.driver.send(fe.hwnd, WM_NULL)  # what was queued has been handled
    assert fe.focused() == "EditPath", "a click went through"
    # Moving and resizing go on: the output box follows the new width.
    fe.driver.move(fe.hwnd, x=x + 20, w=w + 80)
    assert wait_for(lambda: fe.refresh()["Memo1"]["crect"][2],
                    lambda width: width == before_width + 80) == before_width + 80
    assert fe.dialogs(anywhere=True) == []

    assert wait_for_memo(fe, b"ok") == b"ok"
    fe.idle()
    assert fe.path() == "Z:\\before\\the run.ini"
    assert fe.records() == [], "a second run started"
    assert fe.dialogs(anywhere=True) == []

    # Afterwards the window takes input again.
    fe.driver.move(fe.hwnd, x=x, w=w)
    fe.click("EditPath")
    fe.session.xdotool("key", "End")
    fe.session.xdotool("type", "--delay", "10", "x")
    expected = "Z:\\before\\the run.inix"
    assert wait_for(fe.path, lambda p: p == expected) == expected


@pytest.mark.parametrize("how", ["esc-key", "posted-esc", "close"])
def test_cancel_ends_the_generator_and_its_descendants(own, how):
    fe = own
    fe.script("record", "hex " + hexof(b"written before the end\r\n"), "hang")
    pidfile = fe.folder / "descendant.pid"
    fe.driver.click(fe.run_button, post=True)
    records = wait_for(fe.records, timeout=15)
    assert records, "the generator did not start"
    generator = records[0]["pid"]
    assert wait_for(pidfile.exists, timeout=15), "the generator's child did not start"
    child = int(pidfile.read_text())
    assert fe.driver.call("wait_exit", pid=generator, timeout=0)["exited"] is False

    if how == "esc-key":
        fe.session.xdotool("key", "Escape")
    elif how == "posted-esc":
        fe.driver.post(fe.run_button, WM_KEYDOWN, VK_ESCAPE)
    else:
        fe.driver.post(fe.hwnd, WM_SYSCOMMAND, SC_CLOSE)

    for pid in (generator, child):
        assert fe.driver.call("wait_exit", pid=pid, timeout=2000)["exited"], f"{pid} still runs"
    if how == "close":
        assert fe.proc.wait(10) == 0, "the front end did not exit"
        return
    assert wait_for_memo(fe, b"written before the end\r\n", timeout=5) == \
        b"written before the end\r\n"
    fe.idle(timeout=5)
    # Idle again: the next run goes as usual.
    fe.script("hex " + hexof(b"next"))
    fe.run()
    assert fe.memo_bytes() == b"next"
