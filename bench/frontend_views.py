#!/usr/bin/env python3
"""The front-end's views of a full-size AWG_KE SINE definition against its
download, in one process: zevra.words, zevra.samples and memory_image() as
multiples of the download's time (medians of 5 runs each). Run pinned to one
core, once as is and once with ZEVRA_FAST_PATHS=0:

    PYTHONPATH=build-bench/python taskset -c 9 /usr/bin/python3 bench/frontend_views.py
"""
import os
import statistics
import tempfile
import time

import zevra

DEFINITION = ("NAME=Full sine\nWAVEFORM_CODE=1\nDATALENGTH=7FF000\nDELAY=0\n"
              "PARA_N_D=1\nPARA_D0=1.23E8\n")


def median_seconds(fn, runs=5):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "full.wfa")
        with open(path, "w") as f:
            f.write(DEFINITION)
        zevra.sim.configure("AWG_KE:7")
        awg = zevra.AWG_API(sn=7)
        awg.Clock_Frequency = 2e9
        awg.load_definition(path)

        def download():
            awg.download()
            assert awg.download_done

        d = median_seconds(download)
        w = median_seconds(lambda: zevra.words(path, model="AWG_KE"))
        s = median_seconds(lambda: zevra.samples(path, model="AWG_KE"))
        m = median_seconds(awg.memory_image)
        awg.Dispose()
    print(f"ZEVRA_FAST_PATHS={os.environ.get('ZEVRA_FAST_PATHS', '(unset)')}: download {d:.3f} s, "
          f"words {w:.3f} s ({w / d:.2f}x), samples {s:.3f} s ({s / d:.2f}x), "
          f"memory_image {m:.3f} s ({m / d:.2f}x)")


if __name__ == "__main__":
    main()
