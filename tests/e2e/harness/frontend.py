"""The front end's main window as every end-to-end suite and benchmark drives it: its controls by
their names in the form description, the dialogs it opens, the pointer over it, and the stand-in
generator that may sit beside it."""

import json
import shutil
from pathlib import Path

from . import paths
from .paths import require
from .poll import wait_for

CAPTION = "keltrop frontend"
MAIN_CLASS = "TFormSelect"
DIALOG_CLASS = "#32770"

WM_NULL = 0x0000
WM_CLOSE = 0x0010
ES_MULTILINE = 0x0004
IDOK, IDCANCEL = 1, 2
MSGBOX_TEXT_ID = 0xFFFF
FILENAME_COMBO_ID = 0x47C
FILE_TYPE_PIPE = 3

# The window at 96 DPI: its client size, the panel's height, and each control's (left, top,
# width, height) in the form's client coordinates; the labels by their place alone, since they
# size themselves to their text.
CLIENT = (392, 266)
PANEL_HEIGHT = 169
RECTS = {
    "Panel1": (0, 0, 392, 169),
    "Memo1": (0, 169, 392, 97),
    "Image1": (47, 8, 90, 33),
    "Image2": (8, 8, 33, 33),
    "BitBtn1": (8, 61, 75, 25),
    "BitBtn2": (8, 92, 75, 25),
    "EditPath": (8, 133, 372, 21),
    "Memo2": (89, 63, 240, 54),
}
LABELS = {"LabelVersion": (143, 10), "LabelURL": (143, 24)}


def scaled(value, dpi):
    """A length of the 96-DPI design at dpi, rounded half away from zero as the form does."""
    magnitude = (abs(value) * dpi * 2 + 96) // (96 * 2)
    return magnitude if value >= 0 else -magnitude

def pattern(n):
    """What the stand-in generator's "out N" writes."""
    return bytes(ord("A") + i % 26 for i in range(n))


class FrontEnd:
    """One running front end.

    args: its command line. folder: run a copy in a folder of its own, with the program of the
    build named by generator (the stand-in fakegen.exe, or keltrop.exe) beside it as keltrop.exe,
    started from elsewhere so that finding the generator relies on the front end's own folder.
    detached: started as the shell starts it, without the UI driver's console.
    """

    def __init__(self, session, *args, exe="keltrop_frontend.exe", folder=None, generator=None,
                 cwd=None, detached=False):
        self.session = session
        self.folder = None
        program = require(paths.win32_exe(exe))
        if folder is not None:
            self.folder = Path(folder)
            self.folder.mkdir(parents=True, exist_ok=True)
            shutil.copy(program, self.folder)
            program = self.folder / program.name
            if generator:
                shutil.copy(require(paths.win32_exe(generator)), self.folder / "keltrop.exe")
            cwd = cwd or session.tmpdir
        self.proc = session.start(program, *args, cwd=cwd, detached=detached)
        self.hwnd = self.proc.find(cls=MAIN_CLASS, title=CAPTION)
        assert self.driver.painted(self.hwnd), "the window was never painted"
        self.refresh()

    @property
    def driver(self):
        return self.session.driver

    # -- controls ---------------------------------------------------------------------------------

    def refresh(self):
        """Reads the window and its controls again: rectangles, styles, texts."""
        self.info = self.driver.info(self.hwnd)
        self.all = self.driver.children(self.hwnd)
        self.top = [c for c in self.all if c["depth"] == 0]
        self.controls = self._identify()
        return self

    def _identify(self):
        found = {}
        for c in self.top:
            if c["class"] == "Edit":
                found.setdefault("Memo1", c)
            elif c["class"] == "TPanel":
                found.setdefault("Panel1", c)
        panel = found.get("Panel1")
        inner = [c for c in self.all if panel and c["parent"] == panel["hwnd"]]
        # Pictures are the statics without text; how they draw is theirs to choose.
        images = [c for c in inner if c["class"] == "Static" and c["text"] == ""]
        for name, c in zip(["Image1", "Image2"], images):
            found[name] = c
        for c in inner:
            if c["class"] == "Static" and c["text"].startswith("version"):
                found["LabelVersion"] = c
            elif c["class"] == "Static" and c["text"] == "go to homepage":
                found["LabelURL"] = c
            elif c["class"] == "Button" and c["text"] == "1.File":
                found["BitBtn1"] = c
            elif c["class"] == "Button" and c["text"] == "2.Run":
                found["BitBtn2"] = c
            elif c["class"] == "Edit":
                found.setdefault("Memo2" if c["style"] & ES_MULTILINE else "EditPath", c)
        self.panel_children = inner
        return found

    def __getitem__(self, name):
        """The control of that name as the last refresh saw it."""
        assert name in self.controls, f"no control recognisable as {name}: {self.all}"
        return self.controls[name]

    def name_of(self, hwnd):
        return next((n for n, c in self.controls.items() if c["hwnd"] == hwnd), hex(hwnd))

    edit_path = property(lambda self: self["EditPath"]["hwnd"])
    memo1 = property(lambda self: self["Memo1"]["hwnd"])
    memo2 = property(lambda self: self["Memo2"]["hwnd"])
    link = property(lambda self: self["LabelURL"]["hwnd"])
    file_button = property(lambda self: self["BitBtn1"]["hwnd"])
    run_button = property(lambda self: self["BitBtn2"]["hwnd"])

    def snapshot(self):
        """Everything a user could see, without the handles."""
        self.refresh()
        return ([self.info["class"], self.info["text"], self.info["client"]] +
                [(c["depth"], c["class"], c["crect"], c["style"], c["visible"], c["text"])
                 for c in self.all])

    def rect(self, hwnd):
        """Screen rectangle (x, y, w, h) of a window as it is now."""
        return tuple(self.driver.info(hwnd)["rect"])

    def centre(self, hwnd):
        x, y, w, h = self.rect(hwnd)
        return x + w // 2, y + h // 2

    def focused(self):
        return self.name_of(self.driver.focus(self.hwnd)["focus"])

    # -- the path box and the run -----------------------------------------------------------------

    def path(self):
        return self.driver.text(self.edit_path)

    def set_path(self, text):
        self.driver.set_text(self.edit_path, text)

    def run(self, timeout=20000):
        """Clicks "2.Run" and returns the milliseconds until the click came back."""
        return self.driver.click(self.run_button, timeout=timeout)["elapsed_ms"]

    def memo_bytes(self):
        """Memo1's text in the system code page, byte for byte."""
        return bytes.fromhex(self.driver.call("gettext", hwnd=self.memo1, ansi=True)["hex"])

    def winpath(self, path=None):
        return self.session.winpath(path or self.folder)

    # -- the stand-in generator (with folder= and generator="fakegen.exe") ------------------------

    def script(self, *actions):
        """What the stand-in does on its next runs, one action a line."""
        (self.folder / "fakegen.script").write_text("".join(a + "\n" for a in actions))

    def records(self):
        """What each run of the stand-in recorded, oldest first; the log is emptied."""
        log = self.folder / "fakegen.log"
        if not log.exists():
            return []
        lines = log.read_text().splitlines()
        log.unlink()
        return [json.loads(line) for line in lines]

    # -- dialogs ----------------------------------------------------------------------------------

    def dialogs(self, anywhere=False):
        """Visible dialog boxes of the front end, or of any process in the session (with their
        texts, which name who showed them)."""
        windows = self.driver.windows(pid=None if anywhere else self.proc.pid, text=anywhere)
        return [w for w in windows if w["class"] == DIALOG_CLASS and w["visible"]]

    def wait_dialog(self, timeout=10):
        found = wait_for(self.dialogs, timeout=timeout)
        assert found, f"no dialog box within {timeout} s"
        return found[0]["hwnd"]

    def wait_no_dialog(self, timeout=10):
        left = wait_for(self.dialogs, lambda d: not d, timeout=timeout)
        assert not left, f"dialog boxes still up after {timeout} s: {left}"

    def message_box(self, timeout=10):
        """(hwnd, caption, text) of the message box the front end shows."""
        box = self.wait_dialog(timeout)
        kids = self.driver.children(box)
        texts = [c["text"] for c in kids if c["class"] == "Static" and c["id"] == MSGBOX_TEXT_ID]
        assert len(texts) == 1, kids
        return box, self.driver.text(box), texts[0]

    def button(self, dialog, control_id):
        found = [c["hwnd"] for c in self.driver.children(dialog)
                 if c["class"] == "Button" and c["id"] == control_id]
        assert len(found) == 1, f"button {control_id} of the dialog: {len(found)} candidates"
        return found[0]

    def press(self, dialog, control_id):
        # Posted: a sent click would wait for everything the button sets off.
        self.driver.click(self.button(dialog, control_id), post=True)

    def open_file_dialog(self):
        assert not self.dialogs(), "a dialog is already up"
        self.driver.click(self.file_button, post=True)
        return self.wait_dialog()

    def file_name_box(self, dialog):
        kids = self.driver.children(dialog)
        combos = [c["hwnd"] for c in kids
                  if c["class"] == "ComboBoxEx32" and c["id"] == FILENAME_COMBO_ID]
        assert len(combos) == 1, "the dialog's file-name box is missing"
        edits = []
        parents = set(combos)
        for c in kids:  # depth-first order: descendants follow their ancestor
            if c["parent"] in parents:
                parents.add(c["hwnd"])
                if c["class"] == "Edit":
                    edits.append(c["hwnd"])
        assert len(edits) == 1, "no edit inside the file-name box"
        return edits[0]

    def choose_by_dialog(self, winpath):
        dialog = self.open_file_dialog()
        self.driver.set_text(self.file_name_box(dialog), winpath)
        self.press(dialog, IDOK)
        self.wait_no_dialog()
        self.idle()

    # -- pointer ----------------------------------------------------------------------------------

    def move_pointer(self, x, y):
        self.session.xdotool("mousemove", str(x), str(y))

    def click(self, name):
        """A real left click in the middle of the named control."""
        x, y = self.centre(self[name]["hwnd"])
        self.session.xdotool("mousemove", str(x), str(y), "click", "1")

    def drop(self, files, onto=None):
        """A real XDND drop of files (Unix paths) from the X side onto a control (Memo2 if
        none)."""
        x, y = self.centre(onto or self.memo2)
        result = self.session.x(require(paths.native_tool("xdnd-drop")), "-t", "10", x, y, *files,
                                check=False)
        assert result.returncode == 0, result.stderr.decode()

    def cursor(self):
        """The picture the pointer shows now, as the X server has it: equal for equal shapes."""
        return self.session.x(require(paths.native_tool("xcursor"))).stdout.decode().split()

    def park_pointer(self):
        """Over the output box: neutral, so that no later instance starts with a label hovered."""
        self.move_pointer(*self.centre(self.memo1))

    # -- end --------------------------------------------------------------------------------------

    def idle(self, timeout=30):
        """Returns once the window answers again, that is when the handler that was running
        has returned: Wine's file dialog and its shell each hold it about 2 s after the click."""
        self.driver.send(self.hwnd, WM_NULL, timeout=int(timeout * 1000))

    def close(self):
        """As the user closes it; returns the exit code (None when it had to be stopped).
        Wine takes about 2 s to destroy a top-level window."""
        for box in self.dialogs():  # left up by a failed case
            self.driver.post(box["hwnd"], WM_CLOSE)
        self.wait_no_dialog()
        self.idle()
        self.park_pointer()
        code = self.proc.close(self.hwnd)
        if code is None:
            self.proc.stop()
        return code

    def stop(self):
        if self.proc.wait(0) is None:
            self.park_pointer()
        self.proc.stop()
        return self.proc.wait(10)
