#!/usr/bin/env python3
"""What a traffic trace costs: a full-size AWG_KE SINE download on the
virtual module as whole `zevra download` processes, without a trace, with a
text trace and with a pcapng trace (medians of 7 runs each, interleaved),
each as a multiple of the download without one. Run pinned to one core:

    taskset -c 9 python3 bench/trace_cost.py build-bench/zevra
"""
import os
import statistics
import subprocess
import sys
import time

from bench_common import full_sine_file
RUNS = 7


def main():
    zevra = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench/zevra")
    with full_sine_file() as (folder, path):
        cases = {"none": None, "text": os.path.join(folder, "t.txt"),
                 "pcapng": os.path.join(folder, "t.pcapng")}
        times = {name: [] for name in cases}
        sizes = {}
        for _ in range(RUNS):
            for name, trace in cases.items():
                env = dict(os.environ, ZEVRA_SIM="AWG_KE:7", ZEVRA_TRACE=trace or "",
                           XDG_STATE_HOME=folder)
                if trace and os.path.exists(trace):
                    os.remove(trace)
                t0 = time.perf_counter()
                subprocess.run([zevra, "download", path, "awg", "7", "-q", "--log-dir", folder],
                               env=env, check=True, stdout=subprocess.DEVNULL)
                times[name].append(time.perf_counter() - t0)
                if trace:
                    sizes[name] = os.path.getsize(trace)
        base = statistics.median(times["none"])
        for name in cases:
            m = statistics.median(times[name])
            size = f", trace {sizes[name] / 1e6:.1f} MB" if name in sizes else ""
            print(f"trace {name:6}: {m:.3f} s ({m / base:.2f}x the download without one{size})")


if __name__ == "__main__":
    main()
