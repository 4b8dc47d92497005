#!/usr/bin/env python3
"""What a library walk costs a whole process: `zevra download` of one small
definition (2048 samples) on the virtual module, from a folder holding it
alone and from a folder holding it among 999 more such files (the download
walks the definition's folder as the library's extra directory; the working
directory is an empty folder). Medians of 7 runs of each case, interleaved;
each build given is run side by side, and the first once more with every
fast path off (ZEVRA_FAST_PATHS=0). Run pinned to one core:

    taskset -c 4 python3 bench/library_walk.py build-bench/zevra [OTHER_BUILD/zevra ...]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time

DEFINITION = ("NAME=Small sine\nWAVEFORM_CODE=1\nDATALENGTH=00000800\nDELAY=0\n"
              "PARA_N_U=2\nPARA_U0=00000001\nPARA_U1=00000040\nPARA_N_D=1\nPARA_D0=1.23E8\n")
FILES = 1000
RUNS = 7


def main():
    programs = [os.path.abspath(p) for p in (sys.argv[1:] or ["build-bench/zevra"])]
    with tempfile.TemporaryDirectory() as top:
        alone = os.path.join(top, "alone")
        many = os.path.join(top, "many")
        work = os.path.join(top, "work")
        for folder in (alone, many, work):
            os.mkdir(folder)
        with open(os.path.join(alone, "sine_0.wfa"), "w") as f:
            f.write(DEFINITION)
        for i in range(FILES):
            with open(os.path.join(many, f"sine_{i}.wfa"), "w") as f:
                f.write(DEFINITION)
        cases = []
        for n, program in enumerate(programs):
            cases.append((program, f"build {n + 1}", {}))
        cases.append((programs[0], "build 1, fast paths off", {"ZEVRA_FAST_PATHS": "0"}))
        times = {(label, folder): [] for _, label, _ in cases for folder in (alone, many)}
        for _ in range(RUNS):
            for program, label, extra in cases:
                for folder in (alone, many):
                    env = dict(os.environ, ZEVRA_SIM="AWG_KE:7", XDG_STATE_HOME=top, **extra)
                    t0 = time.perf_counter()
                    subprocess.run([program, "download", os.path.join(folder, "sine_0.wfa"),
                                    "awg", "7", "-q", "--log-dir", os.path.join(top, "logs")],
                                   env=env, check=True, cwd=work, stdout=subprocess.DEVNULL)
                    times[(label, folder)].append(time.perf_counter() - t0)
        for program, label, _ in cases:
            one = statistics.median(times[(label, alone)])
            thousand = statistics.median(times[(label, many)])
            print(f"{label:24} ({program}): alone {one:.4f} s, among {FILES} {thousand:.4f} s"
                  f" ({thousand / one:.2f}x)")


if __name__ == "__main__":
    main()
