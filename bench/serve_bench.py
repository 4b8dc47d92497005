#!/usr/bin/env python3
"""Figures of `zevra serve` on the loopback against the virtual module:
queries per second on one connection (*IDN?, answered by the worker's loop,
and a property, answered through the library's engine thread), and the
upload throughput of :UPLoad:SAMPles as a ratio to what USB 2.0 carries of
the same waveform (13.3 M 24-bit words per second, the figure the download
benchmarks use; the waveform's words per sample from :MEMory:SHAPe?).

    ZEVRA_CLI=build/zevra /usr/bin/python3 bench/serve_bench.py [--samples N] [--queries N]
"""
import argparse
import os
import signal
import subprocess
import tempfile
import time

import numpy as np
import pyvisa

USB_WORDS_PER_S = 13.3e6


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--samples", type=int, default=1 << 20)
    ap.add_argument("--queries", type=int, default=5000)
    ap.add_argument("--repeat", type=int, default=5)
    a = ap.parse_args()
    zevra = os.environ.get("ZEVRA_CLI", "build/zevra")
    with tempfile.TemporaryDirectory() as logs:
        proc = subprocess.Popen([zevra, "serve", "--port-base", "0", "--log-dir", logs],
                                env=dict(os.environ, ZEVRA_SIM="AWG_KE:7"), stdout=subprocess.PIPE,
                                stderr=subprocess.DEVNULL, text=True)
        try:
            resource = proc.stdout.readline().split()[0]
            s = pyvisa.ResourceManager("@py").open_resource(resource, read_termination="\n",
                                                            write_termination="\n", timeout=60000)
            for header in ("*IDN?", ":loop_count?"):
                t = time.perf_counter()
                for _ in range(a.queries):
                    s.query(header)
                dt = time.perf_counter() - t
                print(f"{header:14s} {a.queries / dt:10.0f} queries/s on one connection")
            codes = np.round(2047.5 + 2047.5 * np.sin(np.arange(a.samples) * 2 * np.pi / 4096)).astype("<i2")
            # The block built once (pyvisa's write_binary_values packs value by
            # value in Python, which is timed apart).
            data = codes.tobytes()
            length = str(len(data)).encode()
            block = b":UPLoad:SAMPles #" + str(len(length)).encode() + length + data + b"\n"

            def timed(send):
                best = None
                for _ in range(a.repeat):
                    t = time.perf_counter()
                    send()
                    s.query("*OPC?")  # after the library's upload has run
                    dt = time.perf_counter() - t
                    best = dt if best is None else min(best, dt)
                return best

            packing = timed(lambda: s.write_binary_values(":UPLoad:SAMPles ", codes, datatype="h"))
            best = timed(lambda: s.write_raw(block))
            err = s.query("SYSTem:ERRor?")
            if not err.startswith("0,"):
                raise SystemExit(f"upload refused: {err} (try a smaller --samples)")
            passes, rams, addresses = (int(x) for x in s.query(":MEMory:SHAPe?").split(","))
            words = passes * rams * addresses
            usb_samples_per_s = USB_WORDS_PER_S * a.samples / words
            rate = a.samples / best
            print(f"upload of {a.samples} int16 samples ({2 * a.samples / 1e6:.1f} MB): {best * 1e3:.1f} ms, "
                  f"{rate / 1e6:.1f} M samples/s ({2 * rate / 1e6:.0f} MB/s)")
            print(f"  (with pyvisa's write_binary_values packing the values: {packing * 1e3:.1f} ms)")
            print(f"the same waveform over USB: {words} words, {usb_samples_per_s / 1e6:.1f} M samples/s; "
                  f"upload / USB = {rate / usb_samples_per_s:.2f}")
        finally:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=20)


if __name__ == "__main__":
    main()
