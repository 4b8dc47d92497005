"""Fixtures of the network-server tests: `zevra serve` against virtual
modules on ports the system picks, and pyvisa sessions (pyvisa-py backend)
on them."""
import os
import signal
import subprocess

import pytest

pyvisa = pytest.importorskip("pyvisa", reason="pyvisa and pyvisa-py are installed by scripts/setup-deps.sh")

ZEVRA = os.environ.get("ZEVRA_CLI", "zevra")


class Server:
    """One `zevra serve` process; resources[i] is the VISA resource of the
    i-th module in serial-number order."""

    def __init__(self, sim, tmp_path, *args, realtime=False, modules=None, env=None):
        env = dict(os.environ, ZEVRA_SIM=sim, **(env or {}))
        if realtime:
            env["ZEVRA_SIM_REALTIME"] = "1"
        self.log = open(tmp_path / "serve.err", "w+")
        self.proc = subprocess.Popen([ZEVRA, "serve", "--port-base", "0", "--log-dir", str(tmp_path), *args],
                                     stdout=subprocess.PIPE, stderr=self.log, env=env, text=True)
        count = modules if modules is not None else len(sim.split(","))
        self.lines = [self.proc.stdout.readline().strip() for _ in range(count)]
        assert all(line.startswith("TCPIP::") for line in self.lines), (self.lines, self.errors())
        self.resources = [line.split()[0] for line in self.lines]
        self.ports = [int(r.split("::")[2]) for r in self.resources]

    def errors(self):
        self.log.flush()
        self.log.seek(0)
        return self.log.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            self.proc.wait(timeout=20)
        self.log.close()
        return self.proc.returncode


@pytest.fixture
def rm():
    manager = pyvisa.ResourceManager("@py")
    yield manager
    manager.close()


@pytest.fixture
def open_session(rm):
    sessions = []

    def make(resource, timeout=10000):
        s = rm.open_resource(resource, read_termination="\n", write_termination="\n", timeout=timeout)
        sessions.append(s)
        return s

    yield make
    for s in sessions:
        try:
            s.close()
        except Exception:
            pass


@pytest.fixture
def serve(tmp_path):
    servers = []

    def make(sim="AWG_KE:7", *args, **kw):
        s = Server(sim, tmp_path, *args, **kw)
        servers.append(s)
        return s

    yield make
    for s in servers:
        assert s.stop() == 0, s.errors()
