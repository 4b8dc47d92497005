"""Upload a numpy waveform to the virtual AWG_KE and check what the module
holds: the samples read back, and the module's memory against the host's
image of the download.

    PYTHONPATH=build/python /usr/bin/python3 examples/python/upload_numpy.py
"""
import numpy as np

import zevra

zevra.sim.configure("AWG_KE:7")
t = np.arange(4096) / 4096
wave = 0.8 * np.sin(2 * np.pi * 16 * t) * np.hanning(t.size)
markers = (t < 0.1).astype(np.uint8) | 2 * ((t > 0.5) & (t < 0.6))

with zevra.AWG_API(sn=7) as awg:
    awg.Clock_Frequency = 2e9
    awg.upload(wave, markers=markers)
    awg.download(progress=lambda p: print(f"\r{p:3d}%", end=""))
    print()
    awg.arm()
    print(repr(awg), zevra.MODULE_STATUS(awg.status))
    expected = np.round((wave + 1) * 4095 / 2)
    assert (awg.samples() == expected).all()
    image = awg.memory_image()
    held = np.array([[zevra.sim.sram(7, r, half=p, count=image.shape[2]) for r in range(image.shape[1])]
                     for p in range(image.shape[0])])
    print("module memory equals the host image:", (held == image).all())
    try:
        awg.upload(np.array([0.0, 2.0]))
    except ValueError as e:
        print("refused:", e)
