#!/usr/bin/env python3
"""The training run for keltrop's profile-guided build: runs a keltrop built with
KELTROP_PROFILE_OUT=FOLDER on settings files of the kinds people have, so that its engine counts
into FOLDER what it does with them, then marks FOLDER done.

The files are made here, not taken from the benchmark: sections of a few to a few dozen keys,
nested sections, values of every type, comments, continued values, both line endings, sections
that come back, and files with errors. Each stays under 1 MiB, where keltrop starts no look-ahead
thread, and nothing here is random, so the same build gives the same counts every time.

  usage: train.py KELTROP FOLDER
"""
import subprocess
import sys
import tempfile
from pathlib import Path

NAMES = ["width", "height", "title", "enabled", "path", "url", "retries", "timeout_ms",
         "ratio", "Mask", "cacheSize", "LogLevel", "max_connections", "colour", "x", "id"]
WORDS = ["Window", "Network", "Paths", "Fonts", "Cache", "Plugins", "Audio", "User", "Log",
         "Display", "Server", "Proxy"]


# The kinds of value a settings file holds, each made from a number.
KINDS = (
    lambda i: str(i * 7 % 1000),
    lambda i: str(i * 7 % 1000),
    lambda i: str(-(i % 300)),
    lambda i: f"0x{i * 2654435761 % (1 << 32):08X}",
    lambda i: f"{i % 97}.{i % 10}",
    lambda i: f"{i % 13}.{i % 7}e{i % 5}",
    lambda i: ["true", "false", "TRUE", "False", "yes"][i % 5],
    lambda i: str(5_000_000_000 + i),
    lambda i: f'"quoted {i} \\ ""text"""',
    lambda i: f"C:\\Program Files\\App\\data{i % 50}.bin",
    lambda i: f"https://example.org/api/v{i % 3}?q={i}&lang=en",
    lambda i: f"free text {i}; with # marks and tabs\there",
    lambda i: "",
    lambda i: f"{i % 4}.{i % 9}.{i % 11}",
    lambda i: f"'single {i}'",
    lambda i: f"{i % 3}",
    lambda i: f"Name {i} \u00e9t\u00e9 \u65e5\u672c",
)


def value(i):
    return KINDS[i % len(KINDS)](i)


def settings(sections, base=0, nested=True):
    """Sections of varying size, some nested, with comments, blank lines and continued values."""
    lines = ["; Settings of the training run", ""]
    for s in range(base, base + sections):
        if s % 9 == 0:
            lines.append(f"; The {WORDS[s % len(WORDS)]} settings")
        name = f"{WORDS[s % len(WORDS)]}{s}"
        lines.append(f"[{name}]")
        for k in range(3 + s * 5 % 29):
            i = s * 31 + k
            key = f"{NAMES[i % len(NAMES)]}{k}" if k % 5 else f"{NAMES[i % len(NAMES)]}_{k}"
            if i % 23 == 0:
                lines.append(f"# documents {key}")
            sep = ":" if i % 19 == 0 else "="
            if i % 41 == 0:
                lines.append(key)  # a key without a value
            elif i % 37 == 0:
                lines.append(f"{key} {sep} first line")
                lines.append(f"    second line {i}")
            else:
                lines.append(f"{key} {sep} {value(i)}")
        if nested and s % 4 == 0:
            lines.append(f"[{name}.Sub{s % 3}]")
            for k in range(2 + s % 6):
                lines.append(f"item{k} = {value(s + k)}")
        lines.append("")
    return lines


def write(folder, name, lines, ending="\n"):
    (folder / name).write_bytes((ending.join(lines) + ending).encode("utf-8"))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[-1].strip())
    keltrop, counts = Path(sys.argv[1]).resolve(), Path(sys.argv[2])
    counts.mkdir(parents=True, exist_ok=True)
    for old in counts.glob("*.gcda"):  # counts add up across runs: start from none
        old.unlink()
    (counts / "done").unlink(missing_ok=True)
    with tempfile.TemporaryDirectory(prefix="keltrop-training-") as scratch:
        folder = Path(scratch)
        big = settings(2000)
        back = settings(300) + settings(300, base=0, nested=False)  # every section again
        errors = settings(200) + ["[Window0]", "width0 = 1", "width0 = 2", "[bad", "x = 1e999",
                                  "[Paths.]", "n = 99999999999999999999", "[A", "ü = 1"]
        write(folder, "app.ini", big)
        write(folder, "windows.ini", big, "\r\n")
        write(folder, "modern.ini", big[:4000])
        write(folder, "again.ini", back)
        write(folder, "errors.ini", errors)
        write(folder, "small.ini", ["[General]", "name = demo", "size = 3"])
        # Names relative to the folder, whose own name changes from run to run.
        runs = [["app.ini"], ["windows.ini"], ["--style=c++17", "--namespace", "cfg::app",
                                               "modern.ini"], ["again.ini"], ["errors.ini"],
                ["--duplicates=first", "errors.ini"], ["--duplicates=last", "errors.ini"],
                ["small.ini"]]
        for args in runs:
            result = subprocess.run([keltrop, *args], cwd=folder,
                                    stdout=subprocess.DEVNULL, timeout=300)
            if result.returncode not in (0, 1):
                sys.exit(f"train.py: keltrop {args} failed with status {result.returncode}")
    (counts / "done").write_text("")


if __name__ == "__main__":
    main()
