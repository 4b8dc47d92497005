"""What the benchmark scripts share: the full-size AWG_KE SINE definition,
a scratch folder holding it, the median of timed runs, and an AWG_KE on the
virtual module with the definition loaded."""
import contextlib
import os
import statistics
import tempfile
import time

SAMPLES = 0x7FF000
D0 = 1.23e8
CLOCK = 2.0e9
DEFINITION = (f"NAME=Full sine\nWAVEFORM_CODE=1\nDATALENGTH={SAMPLES:X}\nDELAY=0\n"
              f"PARA_N_D=1\nPARA_D0={D0:.2E}\n")


@contextlib.contextmanager
def full_sine_file():
    """A scratch folder and the path of DEFINITION written in it."""
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "full.wfa")
        with open(path, "w") as f:
            f.write(DEFINITION)
        yield folder, path


def median_seconds(fn, runs=5):
    times = []
    for _ in range(runs):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return statistics.median(times)


def loaded_awg(path):
    """AWG_KE SN 7 on the virtual module at CLOCK with the definition at path
    loaded, and a function downloading it that fails unless it went in."""
    import zevra
    zevra.sim.configure("AWG_KE:7")
    awg = zevra.AWG_API(sn=7)
    awg.Clock_Frequency = CLOCK
    awg.load_definition(path)

    def download():
        awg.download()
        assert awg.download_done

    return awg, download
