#!/usr/bin/env python3
"""Plot the samples of a waveform definition with matplotlib.

usage: plot_samples.py [DEFINITION.wfa] [-o OUT.png] [--model AWG_KE] [--count N]
"""
import argparse
import pathlib
import sys

import zevra

here = pathlib.Path(__file__).resolve().parent
parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
parser.add_argument("definition", nargs="?", default=str(here.parent / "sine_markers.wfa"))
parser.add_argument("-o", "--output", default="samples.png")
parser.add_argument("--model", default="AWG_KE", choices=zevra.models())
parser.add_argument("--count", type=int, default=256)
args = parser.parse_args()

samples = zevra.samples(args.definition, model=args.model, count=args.count)
print(f"{len(samples)} samples of {args.definition} for {args.model}: codes {samples.min()} .. {samples.max()}")
try:
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
except ImportError:
    print("matplotlib is not installed: nothing plotted")
    sys.exit(0)

fig, ax = plt.subplots(figsize=(8, 3))
ax.step(range(len(samples)), samples, where="post")
ax.set_xlabel("sample")
ax.set_ylabel("DAC code")
ax.set_title(f"{pathlib.Path(args.definition).name} ({args.model})")
fig.tight_layout()
fig.savefig(args.output)
print(f"wrote {args.output}")
