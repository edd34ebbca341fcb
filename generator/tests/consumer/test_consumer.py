"""A project that uses keltrop through CMake: keltrop_add_header() from the installed package and
from the source tree (add_subdirectory), rebuilds when a value changes and only then, and
--check on a header left stale."""
import os
import shutil
import subprocess
from pathlib import Path

import pytest

HERE = Path(__file__).resolve().parent
SOURCE = HERE.parents[2]
BUILD = Path(os.environ.get("KELTROP_BUILD_DIR", SOURCE / "build/native"))
GENERATOR = ["-G", "Ninja"] if shutil.which("ninja") else []


def cmake(*args, cwd=None):
    r = subprocess.run(["cmake", *map(str, args)], capture_output=True, text=True, timeout=600,
                       cwd=cwd)
    assert r.returncode == 0, r.stdout[-3000:] + r.stderr[-3000:]
    return r.stdout


def consumer(tmp_path, *options):
    """The consumer project copied out (its settings get edited), configured and built (without
    optimisation: quicker, where keltrop itself is built too)."""
    src, build = tmp_path / "src", tmp_path / "build"
    shutil.copytree(HERE / "project", src)
    cmake("-S", src, "-B", build, *GENERATOR, "-DCMAKE_BUILD_TYPE=Debug", *options)
    cmake("--build", build)
    return src, build


def show(build):
    return subprocess.run([build / "show"], capture_output=True, text=True, timeout=60,
                          check=True).stdout


def edit(path, old, new):
    text = path.read_text()
    assert old in text
    path.write_text(text.replace(old, new))


@pytest.fixture(scope="module")
def prefix(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("prefix")
    cmake("--install", BUILD, "--prefix", prefix)
    return prefix


def test_installed_package(prefix, tmp_path):
    src, build = consumer(tmp_path, f"-DCMAKE_PREFIX_PATH={prefix}")
    assert show(build) == "consumer 640 localhost:8080\n"
    header = build / "keltrop/app.h"
    assert (build / "keltrop/net.h").is_file()
    assert sorted(p.name for p in src.iterdir()) == ["CMakeLists.txt", "app.ini", "main.cpp",
                                                     "settings"]  # nothing in the sources
    [obj] = list(build.rglob("main.cpp.o"))
    stamps = lambda: (obj.stat().st_mtime_ns, header.stat().st_mtime_ns)  # noqa: E731
    before = stamps()

    # A comment with a blank line after it is not in the header: nothing is recompiled.
    edit(src / "app.ini", "[Window]", "; a note for the reader only\n\n[Window]")
    out = cmake("--build", build)
    assert "app.ini -> app.h" in out and "unchanged" in out
    assert stamps() == before

    # keltrop itself changed: the header is made again, and stays as it was.
    os.utime(prefix / "bin/keltrop")
    out = cmake("--build", build)
    assert "unchanged" in out and stamps() == before

    # A value changed: the program is rebuilt and prints it.
    edit(src / "app.ini", "Width = 640", "Width = 800")
    cmake("--build", build)
    assert show(build) == "consumer 800 localhost:8080\n"
    assert obj.stat().st_mtime_ns != before[0]

    # --check: a header that the settings no longer give is stale.
    check = [prefix / "bin/keltrop", "--check", "-o", header, src / "app.ini"]
    edit(src / "app.ini", "Width = 800", "Width = 900")
    r = subprocess.run(check, capture_output=True, text=True, timeout=60)
    assert r.returncode == 1 and len(r.stdout.splitlines()) == 1 and "stale" in r.stdout
    cmake("--build", build)
    r = subprocess.run(check, capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r.stdout


def test_source_tree_through_add_subdirectory(tmp_path):
    src, build = consumer(tmp_path, f"-DKELTROP_SOURCE={SOURCE}")
    assert show(build) == "consumer 640 localhost:8080\n"
    assert (build / "keltrop/bin/keltrop").is_file()  # built here, not taken from elsewhere
