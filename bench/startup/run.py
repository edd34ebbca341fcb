#!/usr/bin/python3
"""Start-up time of keltrop_frontend against a bare Win32 window, in one Wine session.

Each start is measured by the UI driver inside the session: from CreateProcess until the main
window is visible and neither it nor any child has a pending paint. Starts of the two programs
alternate, after one unmeasured start each, so that both see the same warm wineserver and the
same drift of the machine. The ratio of the medians is the figure to watch (goal: <= 1.3).
"""

import argparse
import statistics
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests/e2e"))

from harness import paths  # noqa: E402
from harness.frontend import MAIN_CLASS  # noqa: E402
from harness.wine import WineSession  # noqa: E402

PROGRAMS = [("floor", "floorwin.exe", "FloorWin"),
            ("frontend", "keltrop_frontend.exe", MAIN_CLASS)]


def start_once(w, exe, cls):
    d = w.driver
    reply = d.call("launch", cmdline=w.winpath(exe), timeout=20000, **{"class": cls})
    # Ended at once: Wine spends about 2 s destroying a top-level window on WM_CLOSE.
    d.call("kill", pid=reply["pid"])
    return reply


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("-n", "--runs", type=int, default=15, help="measured starts per program")
    ap.add_argument("--locale", default="ja_JP.UTF-8",
                    help="locale of the session ('' for the default)")
    ap.add_argument("--dpi", type=int, default=96, help="the screen's DPI in the session")
    ap.add_argument("--against", type=Path, metavar="EXE",
                    help="another build of the front end, started in turn with the others")
    args = ap.parse_args()

    programs = list(PROGRAMS)
    exes = {name: paths.win32_exe(exe) for name, exe, _ in programs}
    if args.against:
        programs.append(("baseline", args.against.name, MAIN_CLASS))
        exes["baseline"] = args.against.resolve()
    missing = [str(p) for p in exes.values() if not p.exists()]
    if missing:
        sys.exit(f"not built: {', '.join(missing)}")

    samples = {name: [] for name, _, _ in programs}
    peaks = {name: [] for name, _, _ in programs}
    with WineSession(locale=args.locale or None, dpi=args.dpi) as w:
        for name, _, cls in programs:
            start_once(w, exes[name], cls)
        for _ in range(args.runs):
            for name, _, cls in programs:
                r = start_once(w, exes[name], cls)
                samples[name].append((r["visible_ms"], r["painted_ms"]))
                peaks[name].append(r["memory"]["peak_working_set"])

    med = {n: (statistics.median(v for v, _ in s), statistics.median(p for _, p in s))
           for n, s in samples.items()}
    print(f"start-up under Wine at {args.dpi} DPI, median of {args.runs} warm starts each")
    print(f"{'program':<10} {'visible ms':>11} {'painted ms':>11} {'min..max painted':>17} "
          f"{'exe KiB':>8} {'peak WS KiB':>12}")
    for name, _, _ in programs:
        painted = [p for _, p in samples[name]]
        print(f"{name:<10} {med[name][0]:>11.1f} {med[name][1]:>11.1f} "
              f"{min(painted):>8.1f}..{max(painted):<8.1f} "
              f"{exes[name].stat().st_size / 1024:>8.0f} "
              f"{statistics.median(peaks[name]) / 1024:>12.0f}")
    ratio = med["frontend"][1] / med["floor"][1]
    print(f"ratio frontend/floor (painted): {ratio:.2f}  (goal <= 1.3)")
    if args.against:
        ratio = med["frontend"][1] / med["baseline"][1]
        # The lower quartile shows the program's own cost where the machine's other load
        # stretches the middle of the spread.
        quartile = {n: statistics.quantiles([p for _, p in samples[n]], n=4)[0]
                    for n in ("frontend", "baseline")}
        print(f"ratio frontend/baseline (painted): {ratio:.3f} median, "
              f"{quartile['frontend'] / quartile['baseline']:.3f} lower quartile")


if __name__ == "__main__":
    main()
