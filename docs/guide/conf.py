# Sphinx configuration of the Zevra user guide. `make docs` (the CMake target
# `guide`) stages this folder with the generated reference pages into
# build/guide/src and builds it with warnings as errors.
import os
import sys

project = "Zevra module library"
author = "Zevra module library developers"
copyright = "2026, " + author

# The one release number: VERSION at the top of the tree.
_root = os.environ.get("ZEVRA_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
with open(os.path.join(_root, "VERSION"), encoding="utf-8") as f:
    release = f.read().strip()
version = ".".join(release.split(".")[:2])

extensions = [
    "sphinx.ext.autodoc",
    "breathe",
    "myst_parser",
]
source_suffix = {".rst": "restructuredtext", ".md": "markdown"}
exclude_patterns = ["_build", "doxygen", "tests"]

# The C++ reference: Doxygen's XML of the installed headers.
breathe_projects = {"zevra": os.environ.get("ZEVRA_DOXYGEN_XML", "doxygen/xml")}
breathe_default_project = "zevra"
breathe_default_members = ("members",)

# The Python reference: the built module's own docstrings.
if os.environ.get("ZEVRA_PYTHON_DIR"):
    sys.path.insert(0, os.environ["ZEVRA_PYTHON_DIR"])
autodoc_default_options = {"members": True, "undoc-members": False}

myst_heading_anchors = 3
highlight_language = "none"
html_theme = "alabaster"
html_title = f"{project} {release}"
html_theme_options = {"description": "USB waveform modules, their virtual module, the zevra tool", "fixed_sidebar": True}
html_static_path = []
