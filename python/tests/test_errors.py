"""Failures raise: bindings, transfers, downloads, closed objects, refused
types and values; set_silent gives back the library's own semantics."""
import re

import numpy as np
import pytest

import zevra

from conftest import EXAMPLE


def test_every_exception_is_a_zevra_error():
    for cls in (zevra.ModuleNotFoundError, zevra.WrongFamilyError, zevra.TransferError,
                zevra.DownloadError, zevra.ClosedError):
        assert issubclass(cls, zevra.Error) and cls.__module__ == "zevra"


@pytest.mark.parametrize("make,cls,text", [
    (lambda: zevra.AWG_API(sn=99), zevra.ModuleNotFoundError,
     "no module with serial number 99 answered (the bus holds AWG_KE SN 7, DSM_KB SN 3, SYN_KA SN 6)"),
    (lambda: zevra.DSMX(sn=7), zevra.WrongFamilyError,
     "serial number 7 is AWG_KE, a module of family awg; this object drives family dsm or dst"),
    (lambda: zevra.DSMX(sn=6), zevra.WrongFamilyError,
     "serial number 6 is SYN_KA, a module of family syn; this object drives family dsm or dst"),
    (lambda: zevra.SYN(sn=3), zevra.WrongFamilyError,
     "serial number 3 is DSM_KB, a module of family dsm; this object drives family syn"),
], ids=["missing", "awg-as-dsm", "syn-as-dsm", "dsm-as-syn"])
def test_binding_raises_naming_the_serial_number_and_the_bus(make, cls, text):
    zevra.sim.configure("AWG_KE:7,DSM_KB:3,SYN_KA:6")
    with pytest.raises(cls) as e:
        make()
    assert str(e.value) == text
    assert e.value.sn == int(text.split("serial number ")[1].split()[0])
    # the module a refused binding opened is free again
    zevra.AWG_API(sn=7).Dispose()


def test_ini_later_raises_as_the_constructor():
    zevra.sim.configure("AWG_KE:7")
    awg = zevra.AWG_API()
    assert not awg.bound and repr(awg) == "<zevra.AWG_API awg, unbound>"
    with pytest.raises(zevra.ModuleNotFoundError):
        awg.ini(8)
    awg.ini(7)
    assert repr(awg) == "<zevra.AWG_API awg AWG_KE SN 7, bound>"
    awg.Dispose()
    assert repr(awg) == "<zevra.AWG_API awg, closed>"


@pytest.mark.parametrize("sn,cls,text", [
    ("7", TypeError, "sn takes int, not str"),
    (7.0, TypeError, "sn takes int, not float"),
    (True, TypeError, "sn takes int, not bool"),
    (-1, ValueError, "sn must be 0 to 2147483647, not -1"),
    (2**40, ValueError, "sn must be 0 to 2147483647"),
])
def test_a_serial_number_of_the_wrong_type_or_range(sn, cls, text):
    with pytest.raises(cls, match=text):
        zevra.AWG_API(sn=sn)


def module_past_binding(fault):
    """An AWG_KE SN 7 whose fault strikes at the first transfer after its
    binding: the smallest N of fault#N the binding survives."""
    for n in range(1, 400):
        zevra.sim.configure("AWG_KE:7:fault=%s#%d" % (fault, n))
        try:
            return zevra.AWG_API(sn=7)
        except zevra.Error:
            continue
    raise AssertionError("the binding never got through")


def test_a_setter_whose_transfers_failed_raises_and_keeps_the_old_value():
    awg = module_past_binding("unplug@ep1out")
    assert awg.Clock_Frequency == 2e9
    before = awg.transfer_failures
    with pytest.raises(zevra.TransferError) as e:
        awg.Clock_Frequency = 1.2e9
    assert e.value.count == awg.transfer_failures - before > 0
    assert e.value.last_error == awg.last_transfer_error == "EP1OUT: failed, TRANSFER_NO_DEVICE"
    assert str(e.value).startswith("zevra.AWG_API.Clock_Frequency: %d transfers to the module failed, the last: EP1OUT"
                                   % e.value.count)
    assert awg.Clock_Frequency == 2e9  # the module never got 1.2 GHz
    with pytest.raises(zevra.TransferError, match=r"zevra\.AWG_API\.arm: \d+ transfers"):
        awg.arm()
    awg.Dispose()


def test_a_download_that_did_not_go_in_raises_the_library_reason(bus):
    with zevra.AWG_API(sn=7) as awg:
        awg.load_definition(str(EXAMPLE))
        awg.data_length = 0xFFFFFF00
        with pytest.raises(zevra.DownloadError) as e:
            awg.download()
        assert e.value.failure == awg.download_failure
        assert e.value.failure.startswith("out of uPages")
        assert str(e.value) == "download failed: " + e.value.failure
        awg.data_length = 2048
        awg.download()  # the old failure is not raised again
        assert awg.download_done


def test_a_download_cut_off_by_an_unplugged_module_raises():
    awg = module_past_binding("unplug@ep2")
    awg.data_length = 0x4000
    with pytest.raises(zevra.DownloadError, match="of the download failed"):
        awg.download()
    awg.Dispose()


@pytest.mark.parametrize("call", [
    lambda a: a.arm(),
    lambda a: a.loop_count,
    lambda a: setattr(a, "loop_count", 3),
    lambda a: a["loop_count"],
    lambda a: a.download(),
    lambda a: a.samples(),
    lambda a: a.upload(np.zeros(4, np.int16)),
], ids=["method", "getter", "setter", "item", "download", "samples", "upload"])
def test_every_call_after_dispose_raises_closed_error(bus, call):
    awg = zevra.AWG_API(sn=7)
    awg.Dispose()
    with pytest.raises(zevra.ClosedError, match="the object is closed"):
        call(awg)
    awg.close()  # closing again is allowed


def test_silent_gives_back_the_library_semantics(bus, silent):
    awg = zevra.AWG_API(sn=99)
    assert not awg.bound and awg.module_name_string == "Unknown"
    awg.download()
    assert awg.download_failure == "no module connected"
    awg.Dispose()
    awg.arm()
    assert zevra.is_silent() and zevra.set_silent(False) is True
    zevra.set_silent(True)


def test_refused_clocks_and_values_raise_value_error(bus):
    with zevra.AWG_API(sn=7) as awg:
        for clock in (float("nan"), float("inf"), 1e30, 0.0):
            with pytest.raises(ValueError, match="Clock_Frequency"):
                awg.Clock_Frequency = clock
        assert awg.Clock_Frequency == 2e9
    for clock in (float("nan"), 1e30):
        with pytest.raises(ValueError, match="clock"):
            zevra.samples(str(EXAMPLE), clock=clock)


def test_samples_and_memory_image_are_bounded(bus):
    with zevra.AWG_API(sn=7) as awg:
        awg.data_length = 0xFFFFFFF0
        for call in (awg.samples, awg.memory_image):
            with pytest.raises(ValueError, match="the largest module memory"):
                call()
        with pytest.raises(ValueError, match="more than the largest module memory"):
            awg.user_define_bulk(np.zeros(8388609, np.uint32))


def test_texts_cross_as_latin1(bus, folder):
    (folder / "caf.wfa").write_bytes(EXAMPLE.read_bytes().replace(b"NAME=Sine with markers", b"NAME=Caf\xe9"))
    with zevra.AWG_API(sn=7) as awg:
        awg.load_definition(str(folder / "caf.wfa"))
        names = [awg.get_WF_name(i) for i in range(awg.get_WF_number())]
        assert "Café" in names
        with pytest.raises(ValueError, match=r"character 3 \(U\+20AC\) is not in Latin-1"):
            awg.set_WF_name("Caf€")
        awg.set_WF_name("Café")


@pytest.mark.parametrize("make,text", [
    (lambda: zevra.WM_API(sn=8), "WM modules download with their own command, go (the line !D)"),
    (lambda: zevra.FHM_API(bind=True), "FHM modules download with their own command, the line !D"),
    (lambda: zevra.DSMX2(sn=5), "DSM2 modules hold no waveform memory"),
    (lambda: zevra.SYN(sn=6), "SYN modules hold no waveform memory"),
], ids=["WM", "FHM", "DSM2", "SYN"])
def test_download_where_the_family_does_not_download_with_it_raises(bus, make, text):
    with make() as api:
        with pytest.raises(zevra.DownloadError, match=re.escape("nothing downloaded: " + text)):
            api.download()
        assert not api.download_done
