#!/usr/bin/env python3
"""Turns a zevra_bench JSON report into the Markdown tables of README's
Performance section.

    ./build-bench/zevra_bench --benchmark_out=bench.json --benchmark_out_format=json
    scripts/bench-tables.py bench.json
"""
import json
import sys

USB = 13.3e6
CODES = ["SINE", "PNS", "QPSK", "SINE+filter"]
READERS = [
    ("TP_text", "`TP` text (`getcc`: comments, blocks, line ends)"),
    ("TP_raw", "`TP` raw (binary readers)"),
    ("PARA_get", "`PARA_SETUP::get` (key on the last line)"),
    ("Definition", "Definition file (`WF::analyze`, all keys)"),
    ("Uda", "`.uda` import (type 5, hexadecimal)"),
    ("Udas", "`.udas` import"),
    ("Intel_HEX", "Intel HEX (read and check)"),
]


def medians(benchmarks, family):
    """Median aggregates of a family, or its single runs when it has none."""
    rows = [b for b in benchmarks if b["name"].startswith(family + "/") or b["name"] == family]
    agg = [b for b in rows if b.get("aggregate_name") == "median"]
    return agg if agg else [b for b in rows if b.get("run_type") != "aggregate"]


def m(x):
    return f"{x / 1e6:.1f}"


def main(path):
    with open(path) as f:
        report = json.load(f)
    ctx = report.get("context", {})
    bms = report.get("benchmarks", [])
    load = ", ".join(f"{x:.1f}" for x in ctx.get("load_avg", []))
    print(f"Run: {ctx.get('date', '?')}, {ctx.get('num_cpus', '?')} CPUs at {ctx.get('mhz_per_cpu', '?')} MHz, "
          f"load average {load}.\n")

    words = medians(bms, "BM_AWG_Words")
    if words:
        table = {}
        order = []
        for b in words:
            label = b.get("label", "")
            model, _, code = label.rpartition(" ")
            if model not in table:
                table[model] = {}
                order.append(model)
            table[model][code] = b
        print("| Model (M words/s) | " + " | ".join(f"{c} walk / fast" for c in CODES) + " | slowest fast / USB | mismatches |")
        print("|---|" + "---|" * (len(CODES) + 2))
        for model in order:
            cells, slowest, mismatches = [], None, 0
            for c in CODES:
                b = table[model].get(c)
                if b is None:
                    cells.append("-")
                    continue
                fast = b["fast_words_per_s"]
                slowest = fast if slowest is None else min(slowest, fast)
                mismatches += int(b.get("mismatches", 0))
                cells.append(f"{m(b['walk_words_per_s'])} / **{m(fast)}**")
            ratio = f"{slowest / USB:.2f}x" if slowest else "-"
            print(f"| {model} | " + " | ".join(cells) + f" | {ratio} | {mismatches} |")
        print()

    downloads = medians(bms, "BM_AWG_Download")
    if downloads:
        print("| Download (full size, virtual module) | walk M words/s | fast M words/s | walk / USB | fast / USB |")
        print("|---|---|---|---|---|")
        for b in downloads:
            print(f"| {b.get('label', '')} | {m(b['walk_words_per_s'])} | {m(b['fast_words_per_s'])} | "
                  f"{b['walk_vs_usb']:.2f}x | {b['fast_vs_usb']:.2f}x |")
        print()

    for b in medians(bms, "BM_AWG_Full_Size_KE"):
        print(f"Full-size AWG_KE fast path alone: {m(b['words_per_s'])} M words/s, {b['held_MB']:.2f} MB held "
              f"(one pass of one RAM set as 32-bit words: {b['one_pass_set_MB']:.2f} MB), "
              f"peak resident {b['peak_rss_MB']:.1f} MB.\n")

    series = medians(bms, "BM_fc_series")
    if series:
        cell = {}
        for b in series:
            kind, _, way = b.get("label", "").partition(" ")
            cell[(kind, way)] = b["samples_per_s"]
        print("| Samples (M/s) | `fc_series` | `fc_series`, portable kernel | `fc` one by one |")
        print("|---|---|---|---|")
        for kind in CODES:
            vals = [cell.get((kind, w)) for w in ("fc_series", "fc_series portable", "fc")]
            print(f"| {kind} | " + " | ".join("-" if v is None else m(v) for v in vals) + " |")
        print()

    readers = medians(bms, "BM_Reader")
    if readers:
        cell = {}
        for b in readers:
            name, size, _, path = b.get("label", "").split(" ")
            cell[(name, int(size), path)] = b["MB/s"]
        print("| Reader (MB/s) | 1 MB | 10 MB | 100 MB | walk, 1 MB |")
        print("|---|---|---|---|---|")
        for key, title in READERS:
            vals = [cell.get((key, s, "fast")) for s in (1, 10, 100)] + [cell.get((key, 1, "walk"))]
            print(f"| {title} | " + " | ".join("-" if v is None else f"{v:.0f}" for v in vals) + " |")
        print()

    for b in medians(bms, "BM_Uda_full_memory"):
        print(f"Full-memory `.uda` ({b['samples'] / 1e6:.2f} M samples, {b['MB']:.0f} MB): "
              f"{b['real_time'] / 1e3:.2f} s.")
    for b in medians(bms, "BM_Library_walk"):
        size = b["name"].split("/")[1]
        print(f"Library walk beside a {size} MB unrelated file: {b['real_time']:.1f} ms against "
              f"{b['read_once_ms']:.1f} ms to read that file once ({b['x_read_once']:.2f}x).")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
