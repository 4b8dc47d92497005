# %% [markdown]
# # A Zevra AWG from a notebook
# Run the cells in Jupyter (or VS Code's "# %%" cells) with the built module
# on the path: `PYTHONPATH=build/python`. The virtual module stands in for
# hardware; drop the `sim.configure` line to drive a real one.

# %%
import logging

import numpy as np

import zevra

logging.basicConfig(level=logging.WARNING)
zevra.sim.configure("AWG_KE:7")
zevra.list()  # the bus, as `zevra list --json`

# %%
awg = zevra.AWG_API(sn=7)
awg  # repr: family, model, serial number, bound

# %%
t = np.arange(2048) / 2048
awg.upload(np.sign(np.sin(2 * np.pi * 4 * t)) * 0.5, markers=(t < 0.125).astype(np.uint8))
awg.samples()[:8]  # the DAC codes the upload made

# %%
awg.download()
awg.arm()
zevra.MODULE_STATUS(awg.status)

# %%
try:
    zevra.AWG_API(sn=99)
except zevra.ModuleNotFoundError as e:
    print(e)
awg.Dispose()
