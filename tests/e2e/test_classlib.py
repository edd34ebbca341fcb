"""The class library's own behaviour where it needs real windows: classlib_check.exe runs its
checks inside Wine and reports each one."""

from harness import paths
from harness.paths import require


def test_class_library_checks(wine):
    result = wine.run([require(paths.win32_exe("classlib_check.exe"))])
    report = result.stdout.decode(errors="replace").splitlines()
    failed = [line for line in report if not line.startswith("ok ")]
    assert report and not failed and result.returncode == 0, "\n".join(report)
