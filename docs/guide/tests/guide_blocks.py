"""The code blocks of the user guide, read from its .rst and .md pages, and
how each kind runs against the virtual module.

A block is ``.. code-block:: LANG`` in reStructuredText, a fence
```` ```LANG ```` or ```` ```{code-block} LANG ```` in Markdown (MyST), with
its options (``:caption: ...``) on the lines after the directive. A page's
blocks run in order in one fresh folder:

* a block with ``:caption: NAME`` (NAME holding a dot or named
  CMakeLists.txt) is a file the reader writes: it is saved as NAME.
* ``console``: lines starting with ``$ `` are commands (a trailing backslash
  continues one), the lines after a command until the next are its expected
  output, standard output and standard error together. A line ``...``
  matches any number of lines, ``...`` within a line any text. A command
  ending in ``&`` runs in the background, as in a shell; what a block leaves
  running is stopped when the block ends.
* ``pycon``: a Python session, run as a doctest (the page's sessions share
  one namespace; ``...`` in output matches anything).

Every other block must say why it is shown and not run, in a caption the
reader sees: ``:caption: Not run by the test suite: REASON`` (a real module,
sudo, a build of the tree, a second host; in Markdown the value is quoted,
as MyST reads the options as YAML).
"""
import doctest
import os
import re
import subprocess
from dataclasses import dataclass, field

DIRECTIVE = re.compile(r"^(\s*)\.\. code-block::\s*(\S+)\s*$")
FENCE = re.compile(r"^(\s*)(`{3,}|~{3,})\s*(\{code-block\}\s*)?([^\s`{}]*)\s*$")
NOT_RUN = "Not run by the test suite: "
RUNNABLE = ("console", "pycon")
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

    @property
    def not_run(self):
        """The reason the page gives for showing the block without running it."""
        caption = self.options.get("caption", "")
        return caption[len(NOT_RUN):].strip() if caption.startswith(NOT_RUN) else None

    def where(self):
        return f"{self.page}:{self.line}"


def read_blocks(path, page=None):
    """Every code block of one .rst or .md page, in order."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    page = page or os.path.basename(path)
    if path.endswith(".md"):
        return read_fenced_blocks(lines, page)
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


def read_fenced_blocks(lines, page):
    """Every fenced block of a Markdown page, in order; a MyST code-block's
    options are the ``:name: value`` lines that open its body."""
    blocks = []
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence = len(m.group(1)), m.group(2)
        block = Block(page, i + 1, m.group(4) or "text")
        i += 1
        while m.group(3) and i < len(lines) and OPTION.match(lines[i]):
            o = OPTION.match(lines[i])
            value = o.group(2).strip()
            if len(value) > 1 and value[0] == value[-1] and value[0] in "\"'":
                value = value[1:-1]  # MyST reads options as YAML: a value holding ': ' is quoted
            block.options[o.group(1)] = value
            i += 1
        body = []
        while i < len(lines) and not (lines[i].strip().startswith(fence[0] * len(fence))
                                      and not lines[i].strip().strip(fence[0])):
            body.append(lines[i][indent:] if lines[i][:indent].strip() == "" else lines[i].lstrip())
            i += 1
        i += 1  # the closing fence
        while body and not body[0].strip():
            body.pop(0)
        while body and not body[-1].strip():
            body.pop()
        block.text = "\n".join(body) + ("\n" if body else "")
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


def line_matches(expected, actual):
    """True when one line fits, '...' within it matching any text."""
    if "..." not in expected:
        return expected == actual
    pattern = ".*".join(re.escape(part) for part in expected.split("..."))
    return re.fullmatch(pattern, actual, re.DOTALL) is not None


def lines_match(expected, actual):
    """True when actual fits expected, a line '...' matching any lines."""
    if not expected:
        return not actual
    if expected[0] == "...":
        return any(lines_match(expected[1:], actual[k:]) for k in range(len(actual) + 1))
    return bool(actual) and line_matches(expected[0], actual[0]) and lines_match(expected[1:], actual[1:])


MARKER = "@@zevra-guide-command@@"
# What a reader does not see: tshark's notice when it runs as root, as CI
# does, and the linker's notes on the sanitizer runtime when a client links a
# sanitizer build of the library.
NOISE = re.compile(r'Running as user "root" and group "root"\. This could be dangerous\.$'
                   r"|/usr/bin/ld: .*lib[at]san\.so[.0-9]*: warning: the use of `\w+' is dangerous")


# A transcript: `zevra shell` started without piped input, followed by the
# lines its reader types (they begin with : ! @ or %) among their output.
TYPED = re.compile(r"^[:!@%]")


def typed_lines(command):
    """The lines a transcript's reader types, and the output it shows."""
    if "zevra shell " not in command.line or "|" in command.line or "<" in command.line:
        return None, command.expected
    return ([l for l in command.expected if TYPED.match(l)], [l for l in command.expected if not TYPED.match(l)])


def shell_line(command):
    typed, _ = typed_lines(command)
    if typed is None:
        return command.line
    return command.line + " <<'@@zevra-typed@@'\n" + "".join(t + "\n" for t in typed) + "@@zevra-typed@@"


def run_console(commands, cwd, env, timeout=600):
    """Runs the commands of one block in one shell, as a reader types them
    (variables and the folder carry over); returns each command's output
    lines, standard error merged."""
    # What the block leaves running in the background is stopped at its end.
    script = "exec 2>&1\ntrap 'kill $(jobs -p) 2>/dev/null; wait' EXIT\n" + "".join(
        f"__zevra_rc=$?; printf '%s\\n' '{MARKER}'; (exit $__zevra_rc)\n{shell_line(c)}\n" for c in commands)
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
