"""The code blocks of the user guide, read from its .rst pages, and how each
kind runs against the virtual module.

A page's blocks run in order in one fresh folder:

* ``.. code-block:: LANG`` with ``:caption: NAME`` (NAME holding a dot or
  named CMakeLists.txt) is a file the reader writes: it is saved as NAME.
* ``.. code-block:: console``: lines starting with ``$ `` are commands (a
  trailing backslash continues one), the lines after a command until the next
  are its expected output, standard output and standard error together. A
  line ``...`` matches any number of lines.
* ``.. code-block:: pycon``: a Python session, run as a doctest (the page's
  sessions share one namespace; ``...`` in output matches anything).

Other blocks (``sh``, ``text``, ...) are shown, not run.
"""
import doctest
import os
import re
import subprocess
from dataclasses import dataclass, field

DIRECTIVE = re.compile(r"^(\s*)\.\. code-block::\s*(\S+)\s*$")
OPTION = re.compile(r"^\s*:([\w-]+):\s*(.*)$")


@dataclass
class Block:
    page: str
    line: int  # line of the directive, from 1
    lang: str
    options: dict = field(default_factory=dict)
    text: str = ""

    @property
    def file_name(self):
        name = self.options.get("caption", "")
        if name and (("." in name and " " not in name) or name == "CMakeLists.txt"):
            return name
        return None

    def where(self):
        return f"{self.page}:{self.line}"


def read_blocks(path, page=None):
    """Every code block of one .rst page, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    page = page or os.path.basename(path)
    blocks = []
    i = 0
    while i < len(lines):
        m = DIRECTIVE.match(lines[i])
        if not m:
            i += 1
            continue
        indent = len(m.group(1))
        block = Block(page, i + 1, m.group(2))
        i += 1
        while i < len(lines) and OPTION.match(lines[i]) and len(lines[i]) - len(lines[i].lstrip()) > indent:
            o = OPTION.match(lines[i])
            block.options[o.group(1)] = o.group(2).strip()
            i += 1
        body = []
        while i < len(lines) and (not lines[i].strip() or len(lines[i]) - len(lines[i].lstrip()) > indent):
            body.append(lines[i])
            i += 1
        while body and not body[-1].strip():
            body.pop()
        while body and not body[0].strip():
            body.pop(0)
        cut = min((len(b) - len(b.lstrip()) for b in body if b.strip()), default=0)
        block.text = "\n".join(b[cut:] for b in body) + ("\n" if body else "")
        blocks.append(block)
    return blocks


@dataclass
class Command:
    line: str
    expected: list


def console_commands(text):
    """The commands of a console block with the output each expects."""
    commands = []
    pending = None
    for raw in text.split("\n")[:-1] if text.endswith("\n") else text.split("\n"):
        if pending is not None:
            pending += "\n" + raw
            if not raw.endswith("\\"):
                commands.append(Command(pending, []))
                pending = None
            continue
        if raw.startswith("$ "):
            cmd = raw[2:]
            if cmd.endswith("\\"):
                pending = cmd
            else:
                commands.append(Command(cmd, []))
        elif commands:
            commands[-1].expected.append(raw)
        elif raw.strip():
            raise ValueError(f"console output before any command: {raw!r}")
    return commands


def lines_match(expected, actual):
    """True when actual fits expected, a line '...' matching any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(lines_match(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and expected[0] == actual[0] and lines_match(expected[1:], actual[1:])


MARKER = "@@zevra-guide-command@@"
# What a reader does not see: tshark's notice when it runs as root, as CI
# does, and the linker's notes on the sanitizer runtime when a client links a
# sanitizer build of the library.
NOISE = re.compile(r'Running as user "root" and group "root"\. This could be dangerous\.$'
                   r"|/usr/bin/ld: .*lib[at]san\.so[.0-9]*: warning: the use of `\w+' is dangerous")


def run_console(commands, cwd, env, timeout=600):
    """Runs the commands of one block in one shell, as a reader types them
    (variables and the folder carry over); returns each command's output
    lines, standard error merged."""
    script = "exec 2>&1\n" + "".join(f"printf '%s\\n' '{MARKER}'\n{c.line}\n" for c in commands)
    r = subprocess.run(["bash", "-c", script], cwd=cwd, env=env, stdout=subprocess.PIPE, text=True, timeout=timeout)
    chunks = r.stdout.split(MARKER + "\n")[1:]
    outputs = []
    for chunk in chunks:
        lines = chunk.split("\n")
        if lines and lines[-1] == "":
            lines.pop()
        outputs.append([l for l in lines if not NOISE.match(l)])
    while len(outputs) < len(commands):
        outputs.append(["(the shell ended before this command)"])
    return outputs


def run_pycon(block, cwd, globs):
    """Runs a Python session; returns the failure report, or '' when it passes."""
    parser = doctest.DocTestParser()
    test = parser.get_doctest(block.text, globs, block.where(), block.page, block.line)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    report = []
    old = os.getcwd()
    os.chdir(cwd)
    try:
        runner.run(test, out=report.append, clear_globs=False)
        globs.update(test.globs)  # the page's next session goes on from here
    finally:
        os.chdir(old)
    return "".join(report)
