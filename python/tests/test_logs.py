"""Logs go where users look: not into the working directory, into the
per-user state folder or the one zevra.log_folder chose (every log of the
process moves there), and to Python's logging when asked."""
import json
import logging
import os
import pathlib

import pytest

import zevra

from conftest import EXAMPLE, cli


def run_session():
    with zevra.AWG_API(sn=7) as awg:
        awg.load_definition(str(EXAMPLE))
        awg.download()
    zevra.DSMX(sn=3).Dispose()


def test_nothing_lands_in_the_working_directory(bus, folder):
    run_session()
    assert os.listdir(folder) == []
    # the per-user state folder unless a folder was chosen (by an earlier test)
    logs = pathlib.Path(zevra.log_folder())
    assert logs.is_absolute() and logs.parent != folder
    assert "AWG_KE_SN007_API.log" in os.listdir(logs)


def test_log_folder_moves_every_log_of_the_process(bus, folder, tmp_path):
    awg = zevra.AWG_API(sn=7)
    old = pathlib.Path(zevra.log_folder())
    first = set(os.listdir(old))
    target = tmp_path / "new" / "logs"
    assert zevra.log_folder(target) == str(target)
    assert set(os.listdir(target)) >= first and os.listdir(old) == []
    awg.arm()  # an open log goes on writing at its new place
    awg.Comment = "after the move\n"
    assert "after the move" in (target / "AWG_KE_SN007_function.log").read_text()
    awg.Dispose()
    zevra.DSMX(sn=3).Dispose()
    assert "DSM_KB_SN003_API.log" in os.listdir(target) or any(n.endswith("SN003_API.log") for n in os.listdir(target))
    (tmp_path / "file").write_text("")
    with pytest.raises(zevra.Error, match="log folder"):
        zevra.log_folder(tmp_path / "file" / "sub")


def test_log_lines_reach_a_logging_handler(bus, tmp_path):
    records = []

    class Keep(logging.Handler):
        def emit(self, record):
            records.append(record)

    logger = logging.getLogger("zevra")
    handler = Keep()
    logger.addHandler(handler)
    logger.setLevel(logging.INFO)
    zevra.forward_logs(True)
    try:
        with zevra.AWG_API(sn=7) as awg:
            awg.arm()
    finally:
        zevra.forward_logs(False)
        logger.removeHandler(handler)
    names = {r.name for r in records}
    assert "zevra.AWG_KE_SN007_API" in names and "zevra.AWG_KE_SN007_function" in names
    # each line of the file, one record each, in order
    lines = (pathlib.Path(zevra.log_folder()) / "AWG_KE_SN007_API.log").read_text(encoding="latin-1").splitlines()
    assert [r.getMessage() for r in records if r.name == "zevra.AWG_KE_SN007_API"] == lines
    assert all(r.levelno == logging.INFO for r in records)


def test_list_equals_zevra_list_json():
    sim = "AWG_KE:7,DSM_KB:3,FX2:9"
    zevra.sim.configure(sim)
    code, out, err = cli("list", "--json", sim=sim)
    assert code == 0, err
    assert zevra.list() == json.loads(out)


def test_status_bits_are_an_int_flag(bus):
    with zevra.AWG_API(sn=7) as awg:
        awg.arm()
        status = zevra.MODULE_STATUS(awg.status)
        assert zevra.MODULE_STATUS.ARMED in status and status & zevra.MODULE_STATUS.BURST_MODE
        assert repr(zevra.MODULE_STATUS(17)).startswith("<MODULE_STATUS.")
