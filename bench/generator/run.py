#!/usr/bin/env python3
"""Benchmark of the generator, printed in one run as ratios against baselines measured alongside:

  1. the reference file (20,000 sections x 25 keys of mixed types, about 13 MB): keltrop's
     whole-process time against Debian's libinih merely parsing it (goal: >= 2.0x faster), against
     a floor program that reads the file and writes as many bytes as the header has (goal: within
     3x), and against Python's configparser reading it (goal: >= 30x); its peak memory (maximum
     resident set) against the file's size (goal: at most the size + 16 MiB); and a run whose
     header is already current against one that writes it (goal: at most 0.5x), and the speed
     of the digest that tells it current, against a plain read of the same bytes in memory;
  2. sections that come back: the reference's sections each in two halves, the second halves
     after all the first, against the same halves one after the other (goal: at most 2x);
  3. linearity: 250,000, 500,000 and 1,000,000 keys in one section, and the ratio of the time per
     key at 1,000,000 to that at 250,000 (goal: at most 1.2).

Each time is the best of N runs of the whole process (start, read, work, write, exit), the
programs compared taking turns in each round. Inputs are made in a scratch folder (never in the
repository). Needs libinih-dev, pkg-config, a C and a C++ compiler (tools/setup.sh installs them) and the
native build (tools/build.sh).

  usage: run.py [--keltrop PATH] [--runs N] [--work DIR]
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
MiB = 1 << 20


def run_once(command, before=None):
    """Wall-clock seconds and peak resident memory in bytes of one run."""
    if before:
        before()
    start = time.perf_counter()
    proc = subprocess.Popen([str(c) for c in command], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit(f"{command[0]} failed with status {proc.returncode}")
    return elapsed, usage.ru_maxrss * 1024


def race(runs, entries):
    """Best times (and peak memory) of several commands run in turns, round after round, so that
    a change in the machine's load falls on all of them alike. `entries`: {name: (command,
    before)}."""
    best = {name: (float("inf"), 0) for name in entries}
    for _ in range(runs):
        for name, (command, before) in entries.items():
            t, rss = run_once(command, before)
            best[name] = (min(best[name][0], t), max(best[name][1], rss))
    return best


def build(work, source, flags=()):
    program = work / source.stem
    subprocess.run(["cc", "-O2", str(source), "-o", str(program), *flags], check=True)
    return program


def build_inih_parser(work):
    try:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "inih"], check=True,
                               capture_output=True, text=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        flags = ["-linih"]  # libinih-dev without pkg-config
    return build(work, HERE / "inih_parse.c", flags)


def digest_speed(work):
    """(GB/s of the header's digest, its time against a plain read of the same bytes)."""
    program = work / "digest_speed"
    subprocess.run(["c++", "-O3", "-std=c++17", f"-I{REPO / 'generator/src'}",
                    str(HERE / "digest_speed.cpp"), str(REPO / "generator/src/digest.cpp"),
                    "-o", str(program)], check=True)
    digest, read, size, _ = subprocess.run([str(program)], check=True, capture_output=True,
                                           text=True).stdout.split()
    return int(size) / float(digest) / 1e9, float(digest) / float(read)


def make(work, *args):
    out = work / ("".join(str(a) for a in args) + ".ini")
    subprocess.run([sys.executable, HERE / "make_input.py", *map(str, args), out], check=True)
    return out


def remover(path):
    return lambda: path.unlink(missing_ok=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--keltrop", type=Path, default=REPO / "build/native/bin/keltrop")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--work", type=Path, default=None)
    args = parser.parse_args()
    if not args.keltrop.is_file():
        sys.exit(f"{args.keltrop} not found: run tools/build.sh first, or give --keltrop")
    work = args.work or Path(tempfile.mkdtemp(prefix="keltrop-bench-"))
    work.mkdir(parents=True, exist_ok=True)
    keltrop = args.keltrop

    reference = make(work, "reference")
    header = reference.with_suffix(".h")
    run_once([keltrop, reference])  # the header's size, for the floor
    header_size = header.stat().st_size
    inih = build_inih_parser(work)
    floor = build(work, HERE / "floor.c")
    floor_out = work / "floor.h"

    best = race(args.runs, {
        "written": ([keltrop, reference], remover(header)),
        "unchanged": ([keltrop, reference], None),
        "inih": ([inih, reference], None),
        "floor": ([floor, reference, floor_out, header_size], remover(floor_out)),
    })
    (written, rss), (unchanged, _) = best["written"], best["unchanged"]
    inih_time, floor_time = best["inih"][0], best["floor"][0]
    configparser = min(run_once([
        sys.executable, "-c",
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.read(sys.argv[1], encoding='latin-1')\n", reference])[0]
        for _ in range(max(2, args.runs // 4)))

    size = reference.stat().st_size
    print(f"reference file: {size / 1e6:.1f} MB, 20000 sections x 25 keys, header "
          f"{header_size / 1e6:.1f} MB; best of {args.runs} runs")
    print(f"  keltrop, header written    {written * 1000:8.1f} ms")
    print(f"  keltrop, header unchanged  {unchanged * 1000:8.1f} ms")
    print(f"  libinih, parse only        {inih_time * 1000:8.1f} ms")
    print(f"  floor, read and write      {floor_time * 1000:8.1f} ms")
    print(f"  Python configparser        {configparser * 1000:8.1f} ms")
    print(f"  keltrop vs libinih:      {inih_time / written:6.2f}x faster   (goal >= 2.0)")
    print(f"  keltrop vs floor:        {written / floor_time:6.2f}x the time (goal <= 3.0)")
    print(f"  keltrop vs configparser: {configparser / written:6.2f}x faster   (goal >= 30)")
    print(f"  unchanged vs written:    {unchanged / written:6.2f}x the time (goal <= 0.5)")
    print(f"  peak memory {rss / MiB:.1f} MiB = the input + {(rss - size) / MiB:.1f} MiB"
          "   (goal: + 16 MiB at most)")
    speed, against_read = digest_speed(work)
    print(f"  digest of a current header: {speed:.1f} GB/s, {against_read:.2f}x the time of "
          "reading the bytes (memchr)")

    print("sections that come back")
    halves, apart = make(work, "halves"), make(work, "apart")
    best = race(args.runs, {
        "halves": ([keltrop, halves], remover(halves.with_suffix(".h"))),
        "apart": ([keltrop, apart], remover(apart.with_suffix(".h"))),
    })
    print(f"  in order {best['halves'][0] * 1000:8.1f} ms, out of order "
          f"{best['apart'][0] * 1000:8.1f} ms: {best['apart'][0] / best['halves'][0]:.2f}x"
          "   (goal <= 2.0)")

    print("linearity: keys in one section")
    sizes = (250_000, 500_000, 1_000_000)
    flats = {n: make(work, "flat", n) for n in sizes}
    best = race(args.runs,
                {n: ([keltrop, flat], remover(flat.with_suffix(".h"))) for n, flat in flats.items()})
    per_key = {}
    for n in sizes:
        t = best[n][0]
        per_key[n] = t / n
        print(f"  {n:>9,} keys  {t * 1000:8.1f} ms  {per_key[n] * 1e9:6.1f} ns/key")
    print(f"  time per key, 1,000,000 vs 250,000: {per_key[1_000_000] / per_key[250_000]:.2f}"
          "   (goal <= 1.2)")
    if args.work is None:
        for f in work.iterdir():
            f.unlink()
        work.rmdir()


if __name__ == "__main__":
    main()
