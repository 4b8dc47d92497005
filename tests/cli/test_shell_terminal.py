"""zevra shell on a pseudo-terminal: the prompt, Tab completion, Ctrl-C,
the history (the up arrow, also in the next run), help listing every "!"
keyword of the family, a refused typo, quit and Ctrl-D."""
import os
import pathlib
import re
import select
import subprocess
import time

import pytest

CLI = os.environ.get("ZEVRA_CLI", "")
SOURCE = pathlib.Path(os.environ.get("ZEVRA_SOURCE_DIR", "."))

pytestmark = pytest.mark.skipif(not CLI, reason="ZEVRA_CLI not set")


class Terminal:
    """One zevra shell on the slave side of a pseudo-terminal."""

    def __init__(self, tmp, *args):
        self.master, slave = os.openpty()
        env = dict(os.environ, ZEVRA_SIM="AWG_KE:7", XDG_STATE_HOME=str(tmp / "state"),
                   ZEVRA_TRACE=str(tmp / "trace.txt"), TERM="xterm")
        self.proc = subprocess.Popen([CLI, "shell", "awg", "7", "--log-dir", str(tmp), *args],
                                     stdin=slave, stdout=slave, stderr=slave, env=env,
                                     close_fds=True, start_new_session=True)
        os.close(slave)
        self.seen = ""

    def send(self, text):
        os.write(self.master, text.encode())

    def expect(self, pattern, timeout=20):
        """Reads until pattern (a regex) appears in what arrived since the
        last match; returns what arrived up to the end of the match."""
        deadline = time.time() + timeout
        while True:
            m = re.search(pattern, self.seen)
            if m:
                got, self.seen = self.seen[:m.end()], self.seen[m.end():]
                return got
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"no {pattern!r} in {self.seen!r}")
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    data = os.read(self.master, 4096)
                except OSError:
                    data = b""
                if not data:
                    raise AssertionError(f"output ended before {pattern!r}: {self.seen!r}")
                self.seen += data.decode(errors="replace")

    def wait(self):
        rc = self.proc.wait(timeout=20)
        os.close(self.master)
        return rc


PROMPT = r"awg AWG_KE SN 7 [^>\r\n]*> "


def bang_keywords():
    """Every "!" keyword of the tables an AWG line reaches, read from the
    sources (the common interpreter, its sub-parsers, the AWG family)."""
    files = list((SOURCE / "src/interpreter").glob("*.cpp"))
    files.append(SOURCE / "src/families/awg/AWG_Command_Set.cpp")
    found = set()
    for f in files:
        found.update(re.findall(r'\{"(![^"!]\w*)", FORM::', f.read_text()))
        found.update(re.findall(r'\{"(![?]\w+)", FORM::', f.read_text()))
    return found


def test_prompt_completion_history_help_and_quit(tmp_path):
    t = Terminal(tmp_path)
    t.expect("awg: AWG_KE SN 7, AWG_KE Firmware")
    t.expect(PROMPT)
    # ":Clo" completes to ":Clock", the common start of :Clock and
    # :Clock_Frequency (the line then reads the property Clock) ...
    t.send(":Clo\t\r")
    t.expect(r"\nClock = \d+")
    t.expect(PROMPT)
    # ... a second Tab lists both; Ctrl-C drops the line, a new prompt follows.
    t.send(":Clo\t\t")
    t.expect(r":Clock\s+:Clock_Frequency")
    t.send("\x03")
    t.expect(PROMPT)
    t.send(":Clock_\t\r")
    t.expect(r"\nClock_Frequency = \d+")
    t.expect(PROMPT)
    # The up arrow brings the last line back.
    t.send("\x1b[A\r")
    t.expect(r"\nClock_Frequency = \d+")
    t.expect(PROMPT)
    t.send("!arm\r")
    t.expect(PROMPT)
    t.send(":status\r")
    t.expect("status = 3")
    # The prompt shows the state the host read last.
    t.expect(r"awg AWG_KE SN 7 ARMED BURST_MODE> ")
    t.send("help\r")
    listing = t.expect(PROMPT)
    keywords = bang_keywords()
    assert len(keywords) > 60
    missing = sorted(k for k in keywords if not re.search(r"\n  " + re.escape(k) + r"[ \r]", listing))
    assert missing == []
    t.send("reset\r")
    t.expect(r"reset: .*did you mean @reset.*nothing sent")
    t.expect(PROMPT)
    t.send("quit\r")
    assert t.wait() == 1  # the refused line

    history = tmp_path / "state" / "zevra" / "shell_history"
    assert history.exists()
    # The next run has the history: the up arrow brings back "quit", which
    # leaves.
    t = Terminal(tmp_path)
    t.expect(PROMPT)
    t.send("\x1b[A\r")
    assert t.wait() == 0
    # Ctrl-D on an empty line leaves.
    t = Terminal(tmp_path)
    t.expect(PROMPT)
    t.send("\x04")
    assert t.wait() == 0
