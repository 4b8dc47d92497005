#!/usr/bin/env python3
"""The front-end's views of a full-size AWG_KE SINE definition against its
download, in one process: zevra.words, zevra.samples and memory_image() as
multiples of the download's time (medians of 5 runs each). Run pinned to one
core, once as is and once with ZEVRA_FAST_PATHS=0:

    PYTHONPATH=build-bench/python taskset -c 9 /usr/bin/python3 bench/frontend_views.py
"""
import os

import zevra

from bench_common import full_sine_file, loaded_awg, median_seconds


def main():
    with full_sine_file() as (_, path):
        awg, download = loaded_awg(path)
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
