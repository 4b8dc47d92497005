"""The examples, the type stubs, and `import zevra` from an install prefix."""
import ast
import os
import pathlib
import subprocess
import sys

import pytest

import zevra

from conftest import BUILD_DIR, SOURCE_DIR

EXAMPLES = SOURCE_DIR / "examples" / "python"


def run(args, **kw):
    env = dict(os.environ, ZEVRA_SIM="", MPLBACKEND="Agg")
    env.update(kw.pop("env", {}))
    return subprocess.run(args, capture_output=True, text=True, env=env, timeout=120, **kw)


def test_download_example_checks_the_virtual_memory(tmp_path):
    r = run([sys.executable, EXAMPLES / "download_check.py"], cwd=tmp_path)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "virtual SRAM equals the host image: True" in r.stdout
    assert "progress reported" in r.stdout and "last 100%" in r.stdout


def test_plot_example_writes_a_picture(tmp_path):
    out = tmp_path / "plot.png"
    r = run([sys.executable, EXAMPLES / "plot_samples.py", "-o", out, "--count", "128"], cwd=tmp_path)
    assert r.returncode == 0, r.stdout + r.stderr
    assert "128 samples of" in r.stdout
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        assert "not installed" in r.stdout
        return
    assert out.read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"


def test_stubs_beside_the_module_name_every_property():
    stubs = pathlib.Path(zevra.__file__).with_name("zevra.pyi")
    tree = ast.parse(stubs.read_text())
    classes = {n.name: n for n in tree.body if isinstance(n, ast.ClassDef)}
    assert {"AWG_API", "DSMX", "DST", "DSMX2", "SYN", "WM_API", "FHM_API", "AWG_Group_API", "sim"} <= set(classes)
    for name in ["AWG_API", "DSMX2", "WM_API"]:
        cls = getattr(zevra, name)
        annotated = {n.target.id: ast.unparse(n.annotation) for n in classes[name].body
                     if isinstance(n, ast.AnnAssign)}
        for row in cls._property_rows:
            if row[8]:
                assert annotated[row[0]] == row[2], (name, row[0])
            else:
                assert row[0] not in annotated
        methods = {n.name for n in classes[name].body if isinstance(n, ast.FunctionDef)}
        assert {"download", "arm", "Dispose", "__enter__", "__getitem__"} <= methods
    assert annotated_type(classes["AWG_API"], "Clock_Frequency") == "float"


def annotated_type(cls_node, name):
    for n in cls_node.body:
        if isinstance(n, ast.AnnAssign) and n.target.id == name:
            return ast.unparse(n.annotation)
    return None


def test_import_from_an_install_prefix(tmp_path):
    prefix = tmp_path / "prefix"
    r = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
    assert r.returncode == 0, r.stdout + r.stderr
    site = prefix / os.environ.get("ZEVRA_PYTHON_INSTALL_DIR", f"lib/python3.{sys.version_info.minor}/dist-packages")
    assert (site / "zevra.pyi").is_file()
    script = ("import zevra, sys; zevra.sim.configure('DSM_KB:3'); d = zevra.DSMX(sn=3); "
              "print(zevra.__file__); print(d.module_name_string, d.bound); "
              "print([l.split()[-1] for l in open('/proc/self/maps') if 'libZevra_Module_V1p2' in l][0])")
    r = run([sys.executable, "-c", script], cwd=tmp_path, env={"PYTHONPATH": str(site)})
    assert r.returncode == 0, r.stderr
    where, bound, library = r.stdout.splitlines()
    assert pathlib.Path(where).resolve().parent == site.resolve()
    assert bound == "DSM_KB True"
    assert pathlib.Path(library).resolve().is_relative_to(prefix.resolve())  # the installed library
