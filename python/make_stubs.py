"""Writes zevra.pyi, the type stubs of the zevra module, from the module
itself: the properties from each class's property table (_property_rows:
name, type, description and unit), the methods and functions from the
signatures pybind11 records in their docstrings.

usage: make_stubs.py OUT.pyi   (with the built module on PYTHONPATH)
"""
import re
import sys
import enum

import zevra

HEADER = '''# Type stubs of the zevra module, written at build time from the module's
# property tables and signatures (python/make_stubs.py). Do not edit.
from typing import Any, Callable, Dict, List, Optional, Tuple, Union, overload
import enum
import os
import numpy

'''


# Arguments the module takes as any object (None or a value): their types.
OPTIONAL_ARGUMENTS = {
    "progress": "Optional[Callable[[int], object]]",
    "sn": "Optional[int]",
    "count": "Optional[int]",
    "max_samples": "Optional[int]",
    "file": "Optional[str]",
    "code": "Optional[int]",
    "flag": "Optional[bool]",
    "control": "Optional[numpy.ndarray]",
    "markers": "Optional[numpy.ndarray]",
    "samples": "numpy.ndarray",
    "path": "Optional[Union[str, 'os.PathLike[str]']]",
}
# Read-only values outside the property tables.
VALUE_TYPES = {"bound": "bool", "download_done": "bool", "download_failure": "str", "transfer_failures": "int",
               "last_transfer_error": "str", "number": "int"}


def clean(text):
    """A pybind11 signature text in stub spelling."""
    text = re.sub(r"numpy\.ndarray\[[^\]]*\]", "numpy.ndarray", text)
    text = text.replace("zevra.sim.", "").replace("zevra.", "")
    for name, kind in OPTIONAL_ARGUMENTS.items():
        text = re.sub(r"\b" + name + r": object\b", name + ": " + kind, text)
    text = re.sub(r"\b(?:object)\b", "Any", text)
    return text


def signatures(obj):
    """The 'name(args) -> result' lines pybind11 puts first in a docstring
    (several for an overloaded function)."""
    doc = getattr(obj, "__doc__", None) or ""
    name = obj.__name__
    found = re.findall(r"^(?:\d+\. )?(" + re.escape(name) + r"\(.*\) -> .*)$", doc, re.M)
    return [clean(s) for s in found]


def summary(obj):
    doc = getattr(obj, "__doc__", None) or ""
    lines = [l for l in doc.splitlines() if l.strip() and not re.match(r"^(\d+\. )?\w+\(.*\) -> ", l)
             and l.strip() != "Overloaded function."]
    return lines[0].strip() if lines else ""


def default_values(sig):
    """Defaults shown as '= ...' (a stub gives no values)."""
    out, depth, i = [], 0, 0
    while i < len(sig):
        c = sig[i]
        if c == "=" and depth == 1:
            out.append("= ...")
            i += 1
            d = 0
            while i < len(sig) and not (d == 0 and sig[i] in ",)"):
                d += sig[i] in "([{"
                d -= sig[i] in ")]}"
                i += 1
            continue
        depth += c == "("
        depth -= c == ")"
        out.append(c)
        i += 1
    return "".join(out)


def write_function(lines, obj, indent, is_static=False):
    sigs = signatures(obj)
    if not sigs:
        lines.append(f"{indent}def {obj.__name__}(*args: Any, **kwargs: Any) -> Any: ...")
        return
    for sig in sigs:
        if len(sigs) > 1:
            lines.append(f"{indent}@overload")
        if is_static:
            lines.append(f"{indent}@staticmethod")
        lines.append(f"{indent}def {default_values(sig)}: ...")
    text = summary(obj)
    if text and len(sigs) == 1:
        lines[-1] = lines[-1][:-4] + "\n" + f'{indent}    """{text}"""'


def write_class(lines, name, cls):
    if isinstance(cls, type) and issubclass(cls, BaseException):
        base = cls.__mro__[1].__name__
        lines.append(f"class {name}({base}):")
        lines.append(f'    """{(cls.__doc__ or "").strip().splitlines()[0]}"""')
        lines.append("    def __init__(self, message: str, **attributes: Any) -> None: ...")
        lines.append("")
        return
    bases = ("enum.IntFlag" if isinstance(cls, type) and issubclass(cls, enum.IntFlag)
             else "enum.IntEnum" if hasattr(cls, "__members__") else "")
    lines.append(f"class {name}({bases}):" if bases else f"class {name}:")
    doc = (cls.__doc__ or "").strip().splitlines()
    if doc:
        lines.append(f'    """{doc[0]}"""')
    if bases:
        for member in cls.__members__:
            lines.append(f"    {member}: int")
        # what each member carries beside its value (WAVEFORM_CODE: style, what)
        first = next(iter(cls.__members__.values()), None)
        for attr in ("style", "what"):
            if first is not None and isinstance(getattr(first, attr, None), str):
                lines.append(f"    {attr}: str")
        lines.append("")
        return
    rows = getattr(cls, "_property_rows", [])
    for (pname, table_type, py_type, tier, readable, writable, description, unit, attribute) in rows:
        if not attribute:
            continue
        note = description + (f" [{unit}]" if unit else "")
        access = "read/write" if readable and writable else "read-only" if readable else "write-only"
        lines.append(f"    {pname}: {py_type}")
        lines.append(f'    """{note} ({table_type}, {access}, {tier})"""')
    for attr, value in sorted(vars(cls).items()):
        if attr.startswith("__") and attr not in ("__init__", "__enter__", "__exit__", "__getitem__",
                                                  "__setitem__", "__contains__"):
            continue
        if attr == "_property_rows":
            continue
        if isinstance(value, property):
            if not any(r[0] == attr for r in rows):
                lines.append(f"    @property")
                lines.append(f"    def {attr}(self) -> {VALUE_TYPES.get(attr, 'Any')}: ...")
            continue
        if isinstance(value, staticmethod):
            write_function(lines, value.__func__, "    ", is_static=True)
            continue
        if callable(value) and hasattr(value, "__name__"):
            write_function(lines, value, "    ")
    lines.append("")


def write_module(lines, module, indent=""):
    for name, value in sorted(vars(module).items()):
        if name.startswith("_"):
            continue
        if isinstance(value, type):
            write_class(lines, name, value)
        elif callable(value):
            write_function(lines, value, indent)
        elif isinstance(value, (int, str)):
            lines.append(f"{name}: {type(value).__name__}")


def main():
    out = sys.argv[1]
    lines = [HEADER]
    write_module(lines, zevra)
    lines.append("")
    lines.append("class sim:")
    lines.append('    """The virtual module."""')
    for name, value in sorted(vars(zevra.sim).items()):
        if name.startswith("_"):
            continue
        if callable(value):
            write_function(lines, value, "    ", is_static=True)
        elif isinstance(value, int):
            lines.append(f"    {name}: int")
    lines.append("")
    with open(out, "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
