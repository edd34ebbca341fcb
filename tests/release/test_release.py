"""tools/release.sh run twice, from two work folders: the archives must be equal byte for byte
and hold what a user expects, with no time stamp or build path in them."""
import hashlib
import os
import struct
import subprocess
import tarfile
import zipfile
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
VERSION = "1.6.2.0"
ZIP = f"keltrop-{VERSION}-win32.zip"
TGZ = f"keltrop-{VERSION}-linux-x86_64.tar.gz"


def release(folder):
    r = subprocess.run([ROOT / "tools/release.sh", "--work", folder / "work", "--dist",
                        folder / "dist"], capture_output=True, timeout=1200)
    assert r.returncode == 0, r.stderr.decode(errors="replace")[-4000:]
    return folder / "dist"


@pytest.fixture(scope="module")
def runs(tmp_path_factory):
    return [release(tmp_path_factory.mktemp(name)) for name in ("first", "second-run")]


def test_two_runs_give_the_same_bytes(runs):
    a, b = runs
    assert sorted(os.listdir(a)) == sorted(os.listdir(b)) == sorted([ZIP, TGZ, "SHA256SUMS"])
    for name in os.listdir(a):
        assert (a / name).read_bytes() == (b / name).read_bytes(), name


def test_sums(runs):
    dist = runs[0]
    lines = (dist / "SHA256SUMS").read_text().splitlines()
    assert lines == [f"{hashlib.sha256((dist / n).read_bytes()).hexdigest()}  {n}"
                     for n in sorted([ZIP, TGZ])]


def pe_time_stamp(data):
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    assert data[pe:pe + 4] == b"PE\0\0"
    return struct.unpack_from("<I", data, pe + 8)[0]


def test_windows_zip(runs):
    top = f"keltrop-{VERSION}-win32/"
    with zipfile.ZipFile(runs[0] / ZIP) as z:
        assert z.namelist() == [top + n for n in ("LICENSE", "README.txt", "app.ini",
                                                  "keltrop.exe", "keltrop_frontend.exe")]
        files = {n[len(top):]: z.read(n) for n in z.namelist()}
    for exe in ("keltrop.exe", "keltrop_frontend.exe"):
        assert pe_time_stamp(files[exe]) == 0, exe
    readme = files["README.txt"]
    assert readme.count(b"\n") > 20 and readme.count(b"\n") == readme.count(b"\r\n")
    assert VERSION.encode() in readme and b"@" not in readme
    assert files["LICENSE"] == (ROOT / "LICENSE").read_bytes()
    assert files["app.ini"] == (ROOT / "samples/app.ini").read_bytes()


def test_linux_tarball_is_a_usable_install_tree(runs, tmp_path):
    top = f"keltrop-{VERSION}-linux-x86_64"
    with tarfile.open(runs[0] / TGZ) as tar:
        members = tar.getmembers()
        assert all(m.uid == 0 and m.gid == 0 for m in members)
        files = {m.name: m for m in members if m.isfile()}
        assert {f"{top}/LICENSE", f"{top}/bin/keltrop",
                f"{top}/lib/cmake/keltrop/keltropConfig.cmake",
                f"{top}/lib/cmake/keltrop/keltropConfigVersion.cmake"} <= set(files)
        assert files[f"{top}/bin/keltrop"].mode == 0o755
        tar.extractall(tmp_path)
    r = subprocess.run([tmp_path / top / "bin/keltrop", "--version"], capture_output=True,
                       timeout=60)
    assert r.stdout == f"keltrop {VERSION}\n".encode()


def test_no_build_folder_in_any_file(runs):
    folders = [str(dist.parent).encode() for dist in runs]
    with zipfile.ZipFile(runs[0] / ZIP) as z:
        contents = [z.read(n) for n in z.namelist()]
    with tarfile.open(runs[0] / TGZ) as tar:
        contents += [tar.extractfile(m).read() for m in tar.getmembers() if m.isfile()]
    assert not [f for f in folders for data in contents if f in data]
