#!/usr/bin/env python3
"""Download a waveform definition into a virtual AWG_KE module and check
what its memory holds afterwards against the words zevra.words computes.

usage: download_check.py [DEFINITION.wfa]   (default: examples/sine_markers.wfa)
Runs on the virtual module unless ZEVRA_SIM is set already.
"""
import os
import pathlib
import sys

import numpy as np

import zevra

here = pathlib.Path(__file__).resolve().parent
definition = sys.argv[1] if len(sys.argv) > 1 else str(here.parent / "sine_markers.wfa")
if not os.environ.get("ZEVRA_SIM"):
    zevra.sim.configure("AWG_KE:7")

with zevra.AWG_API(sn=7) as awg:
    print(f"bound to {awg.module_name_string} SN {awg.device_sn}, {awg.firmware_name}")
    awg.Clock_Frequency = 2e9
    awg.load_definition(definition)
    print(f"downloading {pathlib.Path(definition).name}: {awg.data_length} samples")
    steps = []
    awg.download(progress=steps.append)
    print(f"progress reported {len(steps)} times, last {steps[-1]}%; done: {awg.download_done}")

    image = awg.memory_image()  # [pass][RAM][address], as the host computes it
    passes, rams, addresses = image.shape
    held = np.array([[zevra.sim.sram(7, r, half=p, count=addresses) for r in range(rams)]
                     for p in range(passes)])
    words = np.stack([zevra.words(definition, model="AWG_KE", half=p) for p in range(passes)])
    packed = (words & 0xFFFF) | ((words & 0x30000) << 6)  # RAM words as they travel
    marker = np.argwhere(held != packed.transpose(0, 2, 1))
    print(f"memory: {passes} passes x {rams} RAMs x {addresses} addresses")
    print(f"virtual SRAM equals the host image: {np.array_equal(held, image)}")
    print(f"words differing from zevra.words: {len(marker)} (the INTNP marker: pass, RAM, address "
          f"{', '.join(map(str, marker[0])) if len(marker) else '-'})")
    ok = awg.download_done and np.array_equal(held, image) and len(marker) <= awg.intnp_width
sys.exit(0 if ok else 1)
