#!/usr/bin/env python3
"""Packs the release archives so that the same inputs always give the same bytes: entries in a
fixed order, every time the commit's (SOURCE_DATE_EPOCH), fixed owners and modes, and no name or
time in the gzip header.

usage: pack.py VERSION SOURCE WINDOWS_PREFIX LINUX_PREFIX DIST
"""
import gzip
import hashlib
import io
import os
import sys
import tarfile
import time
import zipfile
from pathlib import Path


def epoch():
    return int(os.environ["SOURCE_DATE_EPOCH"])


def windows_readme(source, version):
    text = (source / "tools/release/README.txt").read_text(encoding="ascii")
    text = text.replace("@VERSION@", version)
    return text.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")


def make_zip(path, top, members):
    """members: (name, bytes) pairs."""
    # Zip times are local calendar times from 1980 on; the commit's, read as UTC.
    stamp = time.gmtime(max(epoch(), 315532800))[:6]
    with zipfile.ZipFile(path, "w") as z:
        for name, data in sorted(members):
            info = zipfile.ZipInfo(f"{top}/{name}", date_time=stamp)
            info.create_system = 0  # MS-DOS attributes: nothing of the packing machine's
            info.external_attr = 0
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data, compresslevel=9)


def make_tar_gz(path, top, members):
    """members: (name, bytes, executable) for files; folders are made from their names."""
    folders = {top}
    for name, _, _ in members:
        parts = name.split("/")[:-1]
        folders.update(f"{top}/" + "/".join(parts[:i]) for i in range(1, len(parts) + 1))
    entries = [(f, None, True) for f in folders]
    entries += [(f"{top}/{name}", data, executable) for name, data, executable in members]
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data, executable in sorted(entries):
            info = tarfile.TarInfo(name)
            info.mtime = epoch()
            info.uid = info.gid = 0
            info.uname = info.gname = "root"
            info.mode = 0o755 if executable else 0o644
            if data is None:
                info.type = tarfile.DIRTYPE
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    with open(path, "wb") as f:
        with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9,
                           mtime=epoch()) as gz:
            gz.write(raw.getvalue())


def main(version, source, windows, linux, dist):
    source, windows, linux, dist = map(Path, (source, windows, linux, dist))
    dist.mkdir(parents=True, exist_ok=True)
    licence = (source / "LICENSE").read_bytes()

    win = f"keltrop-{version}-win32"
    make_zip(dist / f"{win}.zip", win, [
        ("keltrop_frontend.exe", (windows / "bin/keltrop_frontend.exe").read_bytes()),
        ("keltrop.exe", (windows / "bin/keltrop.exe").read_bytes()),
        ("README.txt", windows_readme(source, version)),
        ("app.ini", (source / "samples/app.ini").read_bytes()),
        ("LICENSE", licence),
    ])

    lin = f"keltrop-{version}-linux-x86_64"
    members = [("LICENSE", licence, False)]
    for path in linux.rglob("*"):
        if path.is_file():
            members.append((path.relative_to(linux).as_posix(), path.read_bytes(),
                            bool(path.stat().st_mode & 0o111)))
    make_tar_gz(dist / f"{lin}.tar.gz", lin, members)

    sums = "".join(f"{hashlib.sha256((dist / n).read_bytes()).hexdigest()}  {n}\n"
                   for n in sorted([f"{win}.zip", f"{lin}.tar.gz"]))
    (dist / "SHA256SUMS").write_text(sums, encoding="ascii")


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__.strip().splitlines()[-1])
    main(*sys.argv[1:])
