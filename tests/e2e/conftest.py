import pytest

from harness import paths
from harness.paths import require
from harness.wine import WineSession


@pytest.fixture(scope="module")
def wine():
    """One Wine session per suite file: its own prefix copy, wineserver and Xvfb."""
    require(paths.win32_exe("uidriver.exe"))
    with WineSession() as session:
        yield session


@pytest.fixture(scope="module")
def wine_ja():
    require(paths.win32_exe("uidriver.exe"))
    with WineSession(locale="ja_JP.UTF-8") as session:
        yield session
