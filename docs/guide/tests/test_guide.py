"""Runs the code blocks of every page of the user guide against the virtual
module, through an installed copy of the build, as a reader would type them
(see guide_blocks.py for what runs and how)."""
import glob
import os
import subprocess
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import guide_blocks  # noqa: E402

GUIDE = os.path.dirname(HERE)
PAGES = sorted(os.path.relpath(p, GUIDE) for pattern in ("*.rst", "*.md")
               for p in glob.glob(os.path.join(GUIDE, "**", pattern), recursive=True))
RUNNABLE = guide_blocks.RUNNABLE


def runs(block):
    return block.lang in RUNNABLE and block.not_run is None and not block.file_name


def runnable(page):
    return any(runs(b) for b in guide_blocks.read_blocks(os.path.join(GUIDE, page), page))


@pytest.fixture(scope="session")
def prefix(tmp_path_factory):
    """The build installed into a fresh prefix, as the packages install it."""
    build = os.environ["ZEVRA_BUILD_DIR"]
    p = tmp_path_factory.mktemp("prefix")
    subprocess.run(["cmake", "--install", build, "--prefix", str(p)], check=True, stdout=subprocess.DEVNULL)
    pydir = os.environ.get("ZEVRA_PYTHON_INSTALL_DIR", "")
    pydir = pydir if os.path.isabs(pydir) else os.path.join(str(p), pydir)
    if pydir not in sys.path:
        sys.path.insert(0, pydir)
    return str(p), pydir


def reader_env(prefix, pydir, home):
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZEVRA_") and k != "PYTHONPATH"}
    env.update({
        "PATH": os.path.join(prefix, "bin") + ":/usr/bin:/bin",
        "HOME": home,
        "XDG_STATE_HOME": os.path.join(home, "state"),
        "LD_LIBRARY_PATH": os.path.join(prefix, "lib"),
        "PKG_CONFIG_PATH": os.path.join(prefix, "lib", "pkgconfig"),
        "CMAKE_PREFIX_PATH": prefix,
        "PYTHONPATH": pydir,
        "LC_ALL": "C.UTF-8",
    })
    return env


def test_parser_reads_blocks(tmp_path):
    """The reader of the pages sees options, bodies and the end of a block."""
    page = tmp_path / "p.rst"
    page.write_text("Text\n\n.. code-block:: ini\n   :caption: a.wfa\n\n   NAME=x\n     indented\n\n"
                    "after\n\n.. code-block:: console\n\n   $ echo a \\\n     b\n   a b\n   $ true\n")
    blocks = guide_blocks.read_blocks(str(page))
    assert [(b.lang, b.file_name, b.line) for b in blocks] == [("ini", "a.wfa", 3), ("console", None, 11)]
    assert blocks[0].text == "NAME=x\n  indented\n"
    cmds = guide_blocks.console_commands(blocks[1].text)
    assert [(c.line, c.expected) for c in cmds] == [("echo a \\\n  b", ["a b"]), ("true", [])]
    assert guide_blocks.lines_match(["x", "...", "z"], ["x", "y", "y", "z"])
    assert guide_blocks.lines_match(["..."], [])
    assert not guide_blocks.lines_match(["x", "...", "z"], ["x", "y"])
    assert not guide_blocks.lines_match(["x"], ["x", "extra"])
    assert guide_blocks.lines_match(["TCPIP::...::SOCKET 7"], ["TCPIP::127.0.0.1::40001::SOCKET 7"])
    assert not guide_blocks.lines_match(["TCPIP::...::SOCKET 7"], ["TCPIP::1::SOCKET 8"])


def test_parser_reads_markdown_fences(tmp_path):
    """Fences of a Markdown page: the language, a MyST code-block's options,
    shell lines that look like options, the reason a block is not run."""
    page = tmp_path / "p.md"
    page.write_text("Text\n\n```{code-block} ini\n:caption: a.wfa\n\nNAME=x\n```\n\n"
                    "```console\n:caption: x\n$ true\n```\n"
                    "````{code-block} console\n:caption: \"Not run by the test suite: needs sudo\"\n$ sudo x\n```\n````\n"
                    "```\nplain\n```\n")
    blocks = guide_blocks.read_blocks(str(page))
    assert [(b.lang, b.file_name, b.not_run, b.line) for b in blocks] == [
        ("ini", "a.wfa", None, 3), ("console", None, None, 9), ("console", None, "needs sudo", 13), ("text", None, None, 18)]
    assert blocks[0].text == "NAME=x\n"
    assert blocks[1].text == ":caption: x\n$ true\n"
    assert blocks[2].text == "$ sudo x\n```\n"


def test_background_commands_stop_with_their_block(tmp_path):
    """A server a block starts with & is stopped when the block ends, and
    the block's output is complete without waiting for it."""
    cmds = guide_blocks.console_commands("$ sleep 60 &\n$ echo started\nstarted\n")
    assert guide_blocks.run_console(cmds, str(tmp_path), dict(os.environ), timeout=20) == [[], ["started"]]


def test_a_transcript_gets_its_typed_lines(tmp_path):
    """A shell session shown as typed at a terminal runs with its typed lines
    on standard input; the rest is the output it must print."""
    cmd = guide_blocks.console_commands("$ echo 'zevra shell ' >/dev/null; cat\n:status\n!arm\nshown\n")[0]
    assert guide_blocks.typed_lines(cmd) == ([":status", "!arm"], ["shown"])
    assert guide_blocks.run_console([cmd], str(tmp_path), dict(os.environ), timeout=20) == [[":status", "!arm"]]


def test_every_block_runs_or_says_why_not():
    """The guide cannot drift: each block is run, written as a file, or says
    in a caption the reader sees why it is only shown."""
    silent = [b.where() for p in PAGES for b in guide_blocks.read_blocks(os.path.join(GUIDE, p), p)
              if not (runs(b) or b.file_name or b.not_run)]
    assert not silent, "blocks neither run nor marked 'Not run by the test suite: REASON':\n" + "\n".join(silent)


def test_guide_has_runnable_pages():
    """The pages that teach by example carry examples the suite runs."""
    ran = [p for p in PAGES if runnable(p)]
    for page in ("getting-started.rst", "definition-files.rst"):
        assert page in ran


@pytest.mark.parametrize("page", [p for p in PAGES if runnable(p)])
def test_page_examples(page, prefix, tmp_path):
    prefix_dir, pydir = prefix
    work = tmp_path / "work"
    work.mkdir()
    env = reader_env(prefix_dir, pydir, str(tmp_path))
    old_env = dict(os.environ)
    os.environ.clear()
    os.environ.update(env)
    globs = {}
    failures = []
    try:
        for block in guide_blocks.read_blocks(os.path.join(GUIDE, page), page):
            if block.not_run is not None:
                continue
            if block.file_name:
                path = work / block.file_name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(block.text)
            elif block.lang == "console":
                commands = guide_blocks.console_commands(block.text)
                for cmd, actual in zip(commands, guide_blocks.run_console(commands, str(work), env)):
                    if not guide_blocks.lines_match(guide_blocks.typed_lines(cmd)[1], actual):
                        failures.append(f"{block.where()}: $ {cmd.line}\nexpected:\n  " + "\n  ".join(cmd.expected)
                                        + "\ngot:\n  " + "\n  ".join(actual))
            elif block.lang == "pycon":
                report = guide_blocks.run_pycon(block, str(work), globs)
                if report:
                    failures.append(report)
    finally:
        os.environ.clear()
        os.environ.update(old_env)
    assert not failures, "\n\n".join(failures)
