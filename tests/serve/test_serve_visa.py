"""`zevra serve` driven by pyvisa as a VISA client would: identity,
properties and their refusals, blocks, the overlapped download, holds,
limits and broken input, against virtual modules."""
import os
import pathlib
import socket
import subprocess
import tempfile
import time

import numpy as np
import pytest

from conftest import ZEVRA

EXAMPLE = os.path.join(os.environ.get("ZEVRA_SOURCE_DIR", "."), "examples", "sine_markers.wfa")


def errors(session):
    """Every queued error, oldest first."""
    out = []
    while True:
        e = session.query("SYSTem:ERRor?")
        if e.startswith("0,"):
            return out
        out.append(e)


def wait_for_no_holder(s):
    """Until the server has seen the holding session go (its end reaches the
    server apart from this session's commands)."""
    for _ in range(200):
        if s.query("SYST:LOCK:OWN?") == "NONE":
            return
        time.sleep(0.025)
    raise AssertionError("the module is still held: " + s.query("SYST:LOCK:OWN?"))


def module_memory_matches_host_image(s):
    passes, rams, addresses = (int(x) for x in s.query(":MEMory:SHAPe?").split(","))
    image = s.query_binary_values(":MEMory:IMAGe?", datatype="I", container=np.array)
    image = image.reshape(passes, rams, addresses)
    held = np.stack([np.stack([s.query_binary_values(f":DIAGnostic:SRAM? {r},{p},0,{addresses}", datatype="I",
                                                     container=np.array) for r in range(rams)])
                     for p in range(passes)])
    return image.any() and np.array_equal(held, image)


def test_identity_properties_and_refusals(serve, open_session):
    srv = serve()
    s = open_session(srv.resources[0])
    maker, model, sn, library, firmware = s.query("*IDN?").split(",")
    assert (maker, model, sn) == ("Zevra", "AWG_KE", "7")
    assert library.count(".") == 2 and firmware.replace(".", "").isdigit()
    s.write(":Clock_Frequency 1.2e9")
    assert float(s.query(":clock_frequency?")) == 1.2e9  # names are case-insensitive
    s.write(":loop_count 300")
    assert s.query(":LOOP_COUNT?") == "44"  # what the module holds, as the shell reads it
    assert errors(s) == []
    s.write(":loop_count many")
    s.write(":nosuch 1")
    s.write(":Clock_Frequency")  # a setting without its value
    assert s.query("*ESR?") == str(0x20 | 0x10)  # command and execution error events
    assert errors(s) == [
        "-222,\"Data out of range;bad value 'many' for loop_count (u32): not a whole number\"",
        '-113,"Undefined header;:nosuch"',
        '-109,"Missing parameter;Clock_Frequency needs a value (Clock_Frequency? reads it)"',
    ]
    assert s.query("*ESR?") == "0"  # reading cleared it
    assert s.query("SYST:VERS?") == "1999.0"


def test_status_byte_and_error_queue_follow_488_2(serve, open_session):
    srv = serve()
    s = open_session(srv.resources[0])
    s.write("*ESE 32;*SRE 32")
    assert s.query("*ESE?;*SRE?") == "32;32"
    assert s.query("*STB?") == "0"
    s.write(":frobnicate")
    assert int(s.query("*STB?")) == 0x04 | 0x20 | 0x40  # queue, enabled event, master summary
    for _ in range(40):
        s.write(":frobnicate")
    assert s.query("SYST:ERR:COUN?") == "32"
    queued = errors(s)
    assert queued[-1] == '-350,"Queue overflow"' and len(queued) == 32
    s.write("*CLS")
    assert s.query("*STB?;*ESR?") == "0;0"
    s.write("*ESE 300")
    assert errors(s) == ['-222,"Data out of range;a mask is 0..255"']


def test_definition_block_download_and_module_memory(serve, open_session):
    srv = serve()
    s = open_session(srv.resources[0])
    s.write(":Clock_Frequency 2e9")
    with open(EXAMPLE, "rb") as f:
        s.write_binary_values(":UPLoad:DEFinition ", list(f.read()), datatype="B")
    assert errors(s) == []
    assert s.query(":DOWNload:STATe?") == "IDLE"
    s.write("!download")  # returns at once; *OPC? answers when it is done
    s.write("*OPC")  # the operation-complete event, once it is done
    assert s.query("*OPC?") == "1"
    assert s.query("*ESR?") == "1"
    assert s.query(":DOWNload:STATe?;:DOWNload:PROGress?") == "DONE;100"
    assert s.query(":DOWNload:FAILure?") == '""'
    assert errors(s) == []
    assert module_memory_matches_host_image(s)
    s.write("!arm")
    assert int(s.query(":status?")) & 1  # ARMED


@pytest.mark.parametrize("fmt", ["INT16", "FLOAT"])
def test_a_numpy_sine_as_a_block_downloads_into_the_module(serve, open_session, fmt):
    srv = serve()
    s = open_session(srv.resources[0])
    s.write(":Clock_Frequency 2e9")
    level = np.sin(2 * np.pi * np.arange(4096) / 512)
    if fmt == "INT16":
        data, kind = np.round(2047.5 + 2047.5 * level).astype("<i2"), "h"
    else:
        data, kind = level.astype("<f4"), "f"
    s.write(f":UPLoad:FORMat {fmt}")
    assert s.query(":UPLoad:FORMat?") == fmt
    s.write_binary_values(":UPLoad:SAMPles ", data, datatype=kind)
    assert errors(s) == []
    assert s.query(":data_length?") == "4096"
    s.write("!download")
    assert s.query("*OPC?") == "1"
    assert s.query(":DOWNload:STATe?") == "DONE" and errors(s) == []
    assert module_memory_matches_host_image(s)


def test_samples_the_library_refuses_leave_the_waveform_as_it_was(serve, open_session):
    srv = serve()
    s = open_session(srv.resources[0])
    s.write_binary_values(":UPLoad:SAMPles ", np.array([0, 4095, 2048], "<i2"), datatype="h")
    assert errors(s) == [] and s.query(":data_length?") == "3"
    s.write_binary_values(":UPLoad:SAMPles ", np.array([0, 5000], "<i2"), datatype="h")
    s.write(":UPLoad:FORMat FLOAT")
    s.write_binary_values(":UPLoad:SAMPles ", np.array([0, np.nan], "<f4"), datatype="f")
    s.write(":UPLoad:SAMPles #13abc")  # not whole float32 samples
    found = errors(s)
    assert [e[:5] for e in found] == ["-222,", "-222,", "-161,"], found
    assert "upload" in found[0] and "5000" in found[0], found[0]
    assert s.query(":data_length?") == "3"


def test_a_second_session_is_refused_while_the_first_holds_the_module(serve, open_session):
    srv = serve()
    first = open_session(srv.resources[0])
    second = open_session(srv.resources[0])
    first.write(":loop_count 3")
    assert first.query("SYST:LOCK:OWN?") == second.query("SYST:LOCK:OWN?") != "NONE"
    holder = first.query("SYST:LOCK:OWN?").strip('"')
    second.write(":loop_count 5")
    second.write("!arm")
    assert errors(second) == [f'-240,"Hardware error;held by {holder}"'] * 2
    assert second.query(":loop_count?") == "3"  # queries still go through
    first.write("SYST:LOCK:REL")
    second.write(":loop_count 5")
    assert errors(second) == [] and first.query(":loop_count?") == "5"
    second.close()  # a session that leaves gives the module back
    wait_for_no_holder(first)
    first.write(":loop_count 6")
    assert errors(first) == [] and first.query(":loop_count?") == "6"


def raw(port):
    c = socket.create_connection(("127.0.0.1", port), timeout=10)
    return c


def ask(c, text):
    c.sendall(text.encode("latin-1") + b"\n")
    data = b""
    while not data.endswith(b"\n"):
        chunk = c.recv(65536)
        assert chunk, "the server closed the session"
        data += chunk
    return data[:-1].decode("latin-1")


@pytest.mark.parametrize("header,why", [
    (b"#0abc", "-161"),             # indefinite length is not taken
    (b"#x12", "-161"),              # no digit count
    (b"#3a1\x00\n", "-161"),        # a length with a non-digit
    (b"#15abcdefgh", "-161"),       # more text after the block than it declared
], ids=["indefinite", "no-digit-count", "non-digit-length", "length-too-short"])
def test_a_bad_block_length_is_refused_and_the_session_goes_on(serve, header, why):
    srv = serve()
    c = raw(srv.ports[0])
    c.sendall(b":UPLoad:DEFinition " + header + b"\n")
    assert ask(c, "SYST:ERR?").startswith(why + ",")
    assert ask(c, "*IDN?").startswith("Zevra,AWG_KE,7,")


def test_blocks_and_lines_beyond_the_limits_are_dropped_in_step(serve):
    srv = serve("AWG_KE:7", "--max-block", "1000", "--max-line", "100")
    c = raw(srv.ports[0])
    data = b"\n" * 1001  # line feeds inside the block are data
    c.sendall(b":UPLoad:DEFinition #41001" + data + b"\n")
    assert ask(c, "SYST:ERR?") == '-223,"Too much data;block of 1001 bytes, at most 1000 are taken"'
    c.sendall(b":" + b"x" * 500 + b"\n")
    assert ask(c, "SYST:ERR?") == '-223,"Too much data;line longer than 100 bytes"'
    assert ask(c, "*IDN?").startswith("Zevra,")


def test_garbage_and_vanishing_sessions_leave_module_and_server_working(serve, open_session):
    srv = serve()
    rng = np.random.default_rng(5)
    junk = raw(srv.ports[0])
    noise = bytes(rng.integers(0, 256, 20000, dtype=np.uint8).tolist())
    # Without the module's own line marks and blocks (a block's declared
    # length would rightly swallow what follows).
    for mark in b"!@%#":
        noise = noise.replace(bytes([mark]), b"?")
    junk.sendall(noise + b"\n*IDN?\n")
    answers = b""
    while b"\nZevra," not in b"\n" + answers:
        chunk = junk.recv(65536)
        assert chunk, "the server closed the session"
        answers += chunk
    junk.close()
    # one goes in the middle of a block, another in the middle of a download
    mid = raw(srv.ports[0])
    mid.sendall(b":UPLoad:DEFinition #6100000" + b"x" * 5000)
    mid.close()
    dl = raw(srv.ports[0])
    dl.sendall(b":loop_count 3\n!download\n")
    assert ask(dl, ":DOWNload:STATe?") in ("RUNNING", "DONE")
    dl.close()
    s = open_session(srv.resources[0])
    wait_for_no_holder(s)  # the sessions that went give the module back
    assert s.query("*OPC?") == "1" and s.query(":DOWNload:STATe?") == "DONE"
    s.write(":loop_count 4")
    assert errors(s) == [] and s.query(":loop_count?") == "4"
    assert srv.proc.poll() is None


def test_two_modules_one_answers_while_the_other_downloads(serve, open_session):
    # Real waits: the AWG_KE download takes seconds. SN 8 answers while SN 7
    # still downloads, as its own state says before and after.
    srv = serve("AWG_KE:7,AWG_KE:8", realtime=True)
    first = open_session(srv.resources[0])
    second = open_session(srv.resources[1])
    first.write("!download")
    assert first.query(":DOWNload:STATe?") == "RUNNING"
    assert second.query("*IDN?").startswith("Zevra,AWG_KE,8,")
    assert second.query(":loop_count?")  # through the other module's library
    other = open_session(srv.resources[0])  # the same module, another session
    assert other.query("*IDN?").startswith("Zevra,AWG_KE,7,")
    assert other.query("*STB?") == "0"
    assert first.query(":DOWNload:STATe?") == "RUNNING"
    assert 0 <= int(first.query(":DOWNload:PROGress?")) < 100
    first.write(":DOWNload:ABORt")
    assert first.query("*OPC?") == "1"
    assert first.query(":DOWNload:STATe?") == "FAILED"
    assert int(first.query("*ESR?")) & 0x10  # an execution error event
    assert errors(first) == ['-240,"Hardware error;download failed: stopped (DOWNload:ABORt)"']


def test_listening_beyond_the_loopback_needs_an_allow_list(tmp_path):
    r = subprocess.run([ZEVRA, "serve", "--listen", "0.0.0.0", "--log-dir", str(tmp_path)],
                       env=dict(os.environ, ZEVRA_SIM="AWG_KE:7"), capture_output=True, text=True, timeout=30)
    assert r.returncode == 2
    assert "needs --allow" in r.stderr


def own_address():
    """A non-loopback IPv4 address of this host, or None."""
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as u:
            u.connect(("192.0.2.1", 9))  # no packet is sent
            a = u.getsockname()[0]
            return None if a.startswith("127.") else a
    except OSError:
        return None


def test_a_peer_outside_the_allowed_networks_is_closed_at_accept(serve):
    addr = own_address()
    if addr is None:
        pytest.skip("this host has no non-loopback IPv4 address")
    srv = serve("AWG_KE:7", "--listen", "0.0.0.0", "--allow", "198.51.100.0/24")
    c = socket.create_connection((addr, srv.ports[0]), timeout=10)
    try:
        c.sendall(b"*IDN?\n")
        assert c.recv(100) == b""  # closed without an answer
    except ConnectionResetError:
        pass  # closed while the question was still unread
    for _ in range(100):
        if "not in the allowed networks" in srv.errors():
            break
        time.sleep(0.05)
    assert f"refused {addr}:" in srv.errors()
    assert ask(raw(srv.ports[0]), "*IDN?").startswith("Zevra,")  # the loopback still may


def test_list_prints_the_resources_without_serving(tmp_path):
    r = subprocess.run([ZEVRA, "serve", "--list", "--map", "8=6001", "--port-base", "6100"],
                       env=dict(os.environ, ZEVRA_SIM="AWG_KE:8,DSM_KB:3,AWG_KE:7"), capture_output=True, text=True,
                       timeout=30)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [
        "TCPIP::127.0.0.1::6100::SOCKET DSM_KB SN 3 dsm",
        "TCPIP::127.0.0.1::6101::SOCKET AWG_KE SN 7 awg",
        "TCPIP::127.0.0.1::6001::SOCKET AWG_KE SN 8 awg",
    ]


def test_the_group_example_drives_two_hosts(serve):
    # Two servers on two ports stand for two hosts.
    a = serve("AWG_KE:7")
    b = serve("AWG_KE:8")
    script = os.path.join(os.environ.get("ZEVRA_SOURCE_DIR", "."), "examples", "python", "serve_group.py")
    r = subprocess.run(["/usr/bin/python3", script, a.resources[0], b.resources[0]], capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    # "RESOURCE: text" lines (pyvisa names a resource TCPIP0::...)
    lines = [(int(line.split("::")[2]), line.split(": ", 1)[1]) for line in r.stdout.splitlines()]
    assert [(port, text.split(",")[:3]) for port, text in lines[:2]] == [
        (a.ports[0], ["Zevra", "AWG_KE", "7"]), (b.ports[0], ["Zevra", "AWG_KE", "8"])]
    assert lines[2:] == [(a.ports[0], "downloaded 8192 samples, status 3"),
                         (b.ports[0], "downloaded 8192 samples, status 3")]


def closed_by_server(c, seconds=10):
    c.settimeout(seconds)
    try:
        return c.recv(100) == b""
    except ConnectionResetError:
        return True


def test_sessions_beyond_the_limit_and_idle_ones_are_closed(serve):
    srv = serve("AWG_KE:7", "--max-clients", "1", "--idle-timeout", "1")
    first = raw(srv.ports[0])
    assert ask(first, "*IDN?").startswith("Zevra,")
    second = raw(srv.ports[0])
    assert closed_by_server(second)
    t = time.monotonic()
    assert closed_by_server(first)  # silent for more than a second
    assert 1 <= time.monotonic() - t < 5
    assert "refused 127.0.0.1:" in srv.errors() and "closed (idle)" in srv.errors()
    assert ask(raw(srv.ports[0]), "*IDN?").startswith("Zevra,")  # its place is free again


def test_a_front_on_this_host_reaches_the_worker_through_its_unix_socket(serve):
    # A short folder: a Unix socket path holds at most 107 bytes.
    run = pathlib.Path(tempfile.mkdtemp(prefix="zevra-run-"))
    srv = serve("AWG_KE:7", env={"XDG_RUNTIME_DIR": str(run)})
    folders = list(run.glob(f"zevra-serve-{os.getuid()}-*"))  # the server's own, made afresh
    assert len(folders) == 1 and (folders[0].stat().st_mode & 0o777) == 0o700, folders
    path = folders[0] / "sn7.sock"
    assert (path.stat().st_mode & 0o777) == 0o600
    u = socket.socket(socket.AF_UNIX)
    u.connect(str(path))
    assert ask(u, "*IDN?").startswith("Zevra,AWG_KE,7,")
    assert ask(u, ":loop_count 3;:loop_count?") == "3"
    assert ask(u, "SYST:LOCK:OWN?") == '"local"'
    u.close()
    assert srv.stop() == 0
    assert not path.parent.exists()  # sockets and folder gone with the server
    run.rmdir()


@pytest.mark.parametrize("line", ["reset", "status", "arm-please", "!frobnicate", "!arm now"])
def test_module_lines_go_through_the_shell_check(serve, open_session, line):
    srv = serve()
    s = open_session(srv.resources[0])
    s.write(line)
    refused = errors(s)
    assert len(refused) == 1 and refused[0].startswith('-100,"Command error;'), refused
    assert s.query(":status?") == "2"  # not armed: nothing went to the module
    s.write("!arm")
    assert errors(s) == [] and int(s.query(":status?")) & 1
