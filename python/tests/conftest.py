"""Fixtures of the zevra module tests: a virtual bus per test, the test's
own folder as working directory (every API object writes its logs there),
and the places of the build."""
import os
import pathlib
import subprocess

import pytest

import zevra

SOURCE_DIR = pathlib.Path(os.environ.get("ZEVRA_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
BUILD_DIR = pathlib.Path(os.environ.get("ZEVRA_BUILD_DIR", SOURCE_DIR / "build"))
CLI = os.environ.get("ZEVRA_CLI", str(BUILD_DIR / "zevra"))
EXAMPLE = SOURCE_DIR / "examples" / "sine_markers.wfa"


@pytest.fixture(autouse=True)
def folder(tmp_path, monkeypatch):
    """The test's own working directory; the logs go to its own state folder."""
    work = tmp_path / "work"
    work.mkdir()
    monkeypatch.chdir(work)
    monkeypatch.setenv("XDG_STATE_HOME", str(tmp_path / "state"))
    yield work
    zevra.sim.reset()


@pytest.fixture
def silent():
    """The library's own semantics: nothing raised."""
    before = zevra.set_silent(True)
    yield
    zevra.set_silent(before)


@pytest.fixture
def bus():
    """The virtual bus with one module of each family."""
    zevra.sim.configure("AWG_KE:7,DSM_KB:3,DST_KA:4,DSM_KC:5,SYN_KA:6,WM_KA:8,FHM_KA:9")
    return zevra.sim


def cli(*args, stdin=None, sim=""):
    """Runs the zevra program; returns (exit code, stdout, stderr)."""
    env = dict(os.environ, ZEVRA_SIM=sim)
    r = subprocess.run([CLI, *map(str, args)], input=stdin, capture_output=True, text=True, env=env, timeout=60)
    return r.returncode, r.stdout, r.stderr
