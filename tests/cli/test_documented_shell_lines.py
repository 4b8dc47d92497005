"""Every zevra shell session that README, docs and examples show runs as
written: the command lines ("$ ... zevra shell ...") are run unchanged
from a scratch folder where build/ is this build; a transcript (a shell
started without piped input, followed by its lines and their output) gets
its lines on standard input and must print exactly the output shown; and
every session prints the same with --raw, so the line check refuses none
of the lines the documentation uses."""
import os
import pathlib
import re
import subprocess

import pytest

CLI = os.environ.get("ZEVRA_CLI", "")
SOURCE = pathlib.Path(os.environ.get("ZEVRA_SOURCE_DIR", "."))
BUILD = pathlib.Path(os.environ.get("ZEVRA_BUILD_DIR", "build"))

pytestmark = pytest.mark.skipif(not CLI, reason="ZEVRA_CLI not set")

# The lines a transcript's reader types (the rest is output).
TYPED = re.compile(r"^[:!@%]")


def documents():
    files = [SOURCE / "README.md"]
    for folder in ("docs", "examples"):
        for f in sorted((SOURCE / folder).rglob("*")):
            if f.is_file() and f.suffix in (".md", ".rst", ".txt", ".in", ""):
                files.append(f)
    return files


def sessions():
    """(file, line number, command, typed lines or None, expected output)."""
    found = []
    for f in documents():
        try:
            lines = f.read_text().splitlines()
        except UnicodeDecodeError:
            continue
        for i, line in enumerate(lines):
            m = re.match(r"^\s*\$ (.*zevra shell .*)$", line)
            if not m:
                continue
            command = m.group(1)
            if "|" in command or "<" in command:
                found.append((f, i + 1, command, None, None))
                continue
            block = []
            for after in lines[i + 1:]:
                if after.startswith("$ ") or after.startswith("```"):
                    break
                block.append(after)
            typed = [b for b in block if TYPED.match(b)]
            shown = [b for b in block if not TYPED.match(b)]
            found.append((f, i + 1, command, typed, shown))
    return found


SESSIONS = sessions()


def test_the_documentation_shows_shell_sessions():
    assert any(typed for _, _, _, typed, _ in SESSIONS)
    assert any(typed is None for _, _, _, typed, _ in SESSIONS)


def run(tmp, command, stdin):
    scratch = tmp / "run"
    scratch.mkdir(exist_ok=True)
    if not (scratch / "build").exists():
        (scratch / "build").symlink_to(BUILD)
    # The guide's pages call an installed zevra: this build's, here.
    env = dict(os.environ, XDG_STATE_HOME=str(tmp / "state"), PATH=f"{BUILD}:{os.environ.get('PATH', '')}")
    for k in ("ZEVRA_SIM", "ZEVRA_TRACE"):
        env.pop(k, None)
    r = subprocess.run(["sh", "-c", command + " 2>&1"], cwd=scratch, env=env, input=stdin,
                       capture_output=True, text=True, timeout=60)
    return r.returncode, r.stdout


@pytest.mark.parametrize("where,command,typed,shown",
                         [(f"{f.relative_to(SOURCE)}:{n}", c, t, s) for f, n, c, t, s in SESSIONS],
                         ids=[f"{f.name}:{n}" for f, n, _, _, _ in SESSIONS])
def test_a_documented_session_runs_as_written(tmp_path, where, command, typed, shown):
    stdin = "" if typed is None else "".join(t + "\n" for t in typed)
    rc, out = run(tmp_path, command, stdin)
    assert "nothing sent" not in out, where
    if shown is not None:
        assert out.splitlines() == shown, where
    raw = command.replace("zevra shell ", "zevra shell --raw ", 1)
    assert run(tmp_path, raw, stdin) == (rc, out), where
