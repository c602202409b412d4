# The tests import the module from a build's python/ folder (build/default
# unless VELTRIX_BUILD_DIR names another) and run that build's veltrix-cli.
import os
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BUILD = pathlib.Path(os.environ.get("VELTRIX_BUILD_DIR", ROOT / "build" / "default")).resolve()
MODULE_DIR = BUILD / "python"

sys.path.insert(0, str(MODULE_DIR))
# Worker processes that the tests start find the module the same way.
os.environ["PYTHONPATH"] = os.pathsep.join(
    [str(MODULE_DIR)] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])

import veltrix  # noqa: E402

if not pathlib.Path(veltrix.__file__).resolve().is_relative_to(MODULE_DIR):
    raise ImportError("veltrix came from %s, not from the build in %s" % (veltrix.__file__, BUILD))


@pytest.fixture(scope="session")
def cli():
    path = BUILD / "bin" / "veltrix-cli"
    assert path.is_file(), "no veltrix-cli in the build: %s" % path
    return str(path)


def pytest_configure(config):
    # distributed's event loop on this tornado; nothing of the module's.
    config.addinivalue_line("filterwarnings", "ignore:make_current is deprecated:DeprecationWarning")
