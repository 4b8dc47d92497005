"""Builds the zevra module with the tree's own CMake build: the module, its
type stubs and the shared library it links, which goes beside it in
zevra.libs/ (the module's run path is $ORIGIN/zevra.libs). The version is
the tree's VERSION file."""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LIBS = "zevra.libs"


def version():
    with open(os.path.join(ROOT, "VERSION"), encoding="utf-8") as f:
        return f.read().strip()


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        # The CMake build lives outside the source tree, and goes with the pip run.
        with tempfile.TemporaryDirectory(prefix="zevra-pip-") as tmp:
            self.build_cmake(ext, os.path.join(tmp, "cmake"), os.path.join(tmp, "stage"))

    def build_cmake(self, ext, build, stage):
        out = os.path.abspath(os.path.dirname(self.get_ext_fullpath(ext.name)))
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", str(min(os.cpu_count() or 2, 4)))
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                        "-DZEVRA_BUILD_TESTS=OFF", "-DZEVRA_BUILD_BENCH=OFF", "-DZEVRA_BUILD_PYTHON=ON",
                        f"-DPython3_EXECUTABLE={sys.executable}", f"-DCMAKE_INSTALL_LIBDIR={LIBS}",
                        "-DZEVRA_PYTHON_INSTALL_DIR=."], check=True)
        subprocess.run(["cmake", "--build", build, "-j", jobs, "--target", "zevra_python_stubs"], check=True)
        shutil.rmtree(stage, ignore_errors=True)
        for component in ("Python", "Runtime"):
            subprocess.run(["cmake", "--install", build, "--prefix", stage, "--component", component], check=True)
        os.makedirs(os.path.join(out, LIBS), exist_ok=True)
        for f in glob.glob(os.path.join(stage, "zevra*.so")) + [os.path.join(stage, "zevra.pyi")]:
            shutil.copy2(f, out)
        # The library under its SONAME, the name the module asks for.
        shutil.copy(os.path.join(stage, LIBS, "libZevra_Module_V1p2.so.1"), os.path.join(out, LIBS))


setup(version=version(), ext_modules=[Extension("zevra", sources=[])], cmdclass={"build_ext": CMakeBuild})
