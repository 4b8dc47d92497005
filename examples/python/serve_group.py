#!/usr/bin/env python3
"""Drive the modules of several hosts as one group over the network: each
host runs `zevra serve` (there: `zevra serve --listen 0.0.0.0 --allow
NET/PREFIX`), this script opens every module with pyvisa, sets the same
clock, uploads the same numpy sine to each, starts every download at once
(each returns at once), waits for all of them, then arms them together.

usage: serve_group.py RESOURCE [RESOURCE...]
  e.g. serve_group.py TCPIP::lab-a::5025::SOCKET TCPIP::lab-b::5025::SOCKET
"""
import sys

import numpy as np
import pyvisa


def open_group(resources):
    rm = pyvisa.ResourceManager("@py")
    group = []
    for r in resources:
        m = rm.open_resource(r, read_termination="\n", write_termination="\n", timeout=120000)
        m.write("*CLS")
        group.append(m)
    return group


def check(m, what):
    e = m.query("SYSTem:ERRor?")
    if not e.startswith("0,"):
        raise SystemExit(f"{m.resource_name}: {what}: {e}")


def main(resources):
    group = open_group(resources)
    for m in group:
        print(f"{m.resource_name}: {m.query('*IDN?')}")
    codes = np.round(2047.5 + 2047.5 * np.sin(2 * np.pi * np.arange(8192) / 1024)).astype("<i2")
    for m in group:
        m.write(":Clock_Frequency 2e9")
        m.write_binary_values(":UPLoad:SAMPles ", codes, datatype="h")
        check(m, "upload")
    for m in group:  # every download runs at the same time, each on its own host
        m.write("!download")
    for m in group:
        m.query("*OPC?")
        state = m.query(":DOWNload:STATe?")
        if state != "DONE":
            raise SystemExit(f"{m.resource_name}: download {state}: {m.query(':DOWNload:FAILure?')}")
    for m in group:
        m.write("!arm")
        check(m, "arm")
        print(f"{m.resource_name}: downloaded {m.query(':data_length?')} samples, status {m.query(':status?')}")
    for m in group:
        m.write("SYSTem:LOCK:RELease")
        m.close()


if __name__ == "__main__":
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    main(sys.argv[1:])
