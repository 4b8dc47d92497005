"""A download on the virtual AWG_KE: what its SRAM holds afterwards, the
progress callback, Ctrl-C between transfers, and the one-thread guard."""
import re
import signal
import threading

import numpy as np
import pytest

import zevra

from conftest import EXAMPLE


def pack(words):
    """Transfer words of 18-bit RAM words (bits 16, 17 travel as 22, 23)."""
    return (words & 0xFFFF) | ((words & 0x30000) << 6)


def sram_image(sn, passes, rams, addresses):
    return np.array([[zevra.sim.sram(sn, r, half=p, count=addresses) for r in range(rams)] for p in range(passes)])


@pytest.fixture
def awg(bus):
    with zevra.AWG_API(sn=7) as a:
        a.Clock_Frequency = 2e9
        a.load_definition(str(EXAMPLE))
        yield a


def test_virtual_sram_holds_the_words_zevra_words_computes(awg):
    assert not zevra.sim.sram(7, 0, count=16).any()  # nothing before the download
    awg.download()
    assert awg.download_done and awg.transfer_failures == 0
    image = awg.memory_image()
    passes, rams, n = image.shape
    held = sram_image(7, passes, rams, n)
    np.testing.assert_array_equal(held, image)
    # Each pass of the memory is zevra.words of that half, packed; the only
    # other bits are the INTNP marker: bit 0 of the control RAM (2) in the
    # control pass (1), at intnp_width addresses.
    expected = np.stack([pack(zevra.words(str(EXAMPLE), model="AWG_KE", half=h)).T for h in range(passes)])
    differ = held ^ expected
    marker = np.argwhere(differ)
    assert len(marker) == awg.intnp_width == 1
    p, r, a = marker[0]
    assert (p, r) == (1, 2) and differ[p, r, a] == 1


def test_progress_callback_sees_the_download(awg):
    seen = []
    awg.download(progress=seen.append)
    assert len(seen) >= 10 and seen[-1] == 100 == awg.progress
    assert all(isinstance(p, int) and 0 <= p <= 100 for p in seen)
    assert all(a != b for a, b in zip(seen, seen[1:]))  # called as the percentage changes
    assert seen == sorted(seen) and seen[0] == 0  # one run from 0 to 100, never back
    assert awg.download_done


def test_ctrl_c_stops_after_the_current_transfer_and_the_object_stays_usable(awg):
    calls = []

    def interrupt(p):
        calls.append(p)
        if len(calls) == 5:
            signal.raise_signal(signal.SIGINT)  # as Ctrl-C: the handler runs at the next transfer

    with pytest.raises(KeyboardInterrupt):
        awg.download(progress=interrupt)
    assert len(calls) == 5  # nothing more was reported once it stopped
    assert not awg.download_done
    assert re.fullmatch(r"stopped after [0-9]+ of 12 RAM streams", awg.download_failure), awg.download_failure
    failures = awg.transfer_failures
    partial = zevra.sim.sram(7, 5, half=1, count=128)
    assert not partial.any()  # the last RAM of the last pass was never reached
    # usable: properties, and a download that completes
    awg.loop_count = 3
    assert awg.loop_count == 3
    awg.download()
    assert awg.download_done and awg.transfer_failures == failures
    image = awg.memory_image()
    np.testing.assert_array_equal(sram_image(7, *image.shape), image)


def test_an_exception_in_the_callback_stops_the_download(awg):
    def fail(p):
        if p >= 50:
            raise RuntimeError("enough at %d" % p)

    with pytest.raises(RuntimeError, match="enough at 50"):
        awg.download(progress=fail)
    assert not awg.download_done
    sent = int(re.fullmatch(r"stopped after ([0-9]+) of 12 RAM streams", awg.download_failure).group(1))
    image = awg.memory_image()
    held = sram_image(7, *image.shape).reshape(12, -1)
    assert (held[:sent] == image.reshape(12, -1)[:sent]).all()  # what it says went in did
    assert (held[sent:] != image.reshape(12, -1)[sent:]).any()
    awg.download(progress=None)
    assert awg.download_done


def test_the_callback_cannot_use_the_object_meanwhile(awg):
    def meddle(p):
        awg.user_page = 3  # would send commands into the middle of the download

    with pytest.raises(RuntimeError, match="zevra.AWG_API: the object is busy with a long operation"):
        awg.download(progress=meddle)
    assert awg.user_page == 0
    awg.download()
    assert awg.download_done


def test_a_second_thread_gets_a_runtime_error(awg):
    errors, values = [], []

    def other():
        try:
            values.append(awg.loop_count)
        except RuntimeError as e:
            errors.append(str(e))

    def progress(p):
        if p == 50 and not errors:
            t = threading.Thread(target=other)
            t.start()
            t.join()  # the download holds the object meanwhile

    awg.download(progress=progress)
    assert errors == ["zevra.AWG_API: the object is in use by another thread "
                      "(use one object from one thread at a time)"]
    assert values == []
    # once the download returned, the other thread may use it
    t = threading.Thread(target=other)
    t.start()
    t.join()
    assert values == [awg.loop_count] and len(errors) == 1


def test_two_objects_in_two_threads_take_turns(bus):
    # the library keeps process-wide state: calls from two threads are
    # served one after the other, each to the end
    zevra.sim.configure("AWG_KE:7,AWG_KE:8")
    results = {}

    def run(sn):
        with zevra.AWG_API(sn=sn) as a:
            a.Clock_Frequency = 2e9
            a.load_definition(str(EXAMPLE))
            a.download()
            results[sn] = a.download_done

    threads = [threading.Thread(target=run, args=(sn,)) for sn in (7, 8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == {7: True, 8: True}


def hex_record(address, data, kind=0):
    b = [len(data), address >> 8, address & 0xFF, kind, *data]
    return ":" + "".join("%02X" % x for x in b) + "%02X" % (-sum(b) & 0xFF)


@pytest.fixture
def firmware_files(folder):
    (folder / "downloader.hex").write_text(hex_record(0, [2, 0, 0x10]) + "\n" + hex_record(0, [], 1) + "\n")
    (folder / "awg.hex").write_text("\n".join(hex_record(0x100 * i, [i] * 16) for i in range(40)) + "\n"
                                    + hex_record(0, [], 1) + "\n")


def test_firmware_load_reports_progress_and_stops_between_transfers(bus, firmware_files, capfd):
    with zevra.AWG_API(sn=7) as awg:
        awg.hex_filename = "awg.hex"
        seen = []
        awg.load_hex(progress=seen.append)
        assert seen and all(0 <= p <= 100 for p in seen)
        assert "HEX download done!!" in capfd.readouterr().out.split("Start to download HEX awg.hex")[1]
        assert awg.bound and awg.firmware_name == "AWG_KE Firmware"

        def interrupt(p):
            raise KeyboardInterrupt

        with pytest.raises(KeyboardInterrupt):
            awg.load_hex(progress=interrupt)
        assert "Start to download HEX awg.hex" not in capfd.readouterr().out  # stopped before the firmware went
        awg.load_hex()
        assert "Start to download HEX awg.hex" in capfd.readouterr().out
        awg.Clock_Frequency = 2e9
        awg.load_definition(str(EXAMPLE))
        awg.download()
        assert awg.download_done


@pytest.mark.parametrize("model", ["AWG_KC", "AWG_KD"])
@pytest.mark.parametrize("channel,skipped", [(0, (2, 5)), (1, (0, 3))])
def test_two_channel_models_hold_what_memory_image_says(model, channel, skipped):
    # The two channels share the RAMs: a download of one leaves the other's
    # RAMs alone, and memory_image shows them as zeros.
    zevra.sim.configure(model + ":7")
    with zevra.AWG_API(sn=7) as awg:
        awg.Clock_Frequency = 2e9
        awg.channel_select = channel
        awg.load_definition(str(EXAMPLE))
        awg.download()
        assert awg.download_done and awg.transfer_failures == 0
        image = awg.memory_image()
        passes, rams, n = image.shape
        assert rams == 6
        np.testing.assert_array_equal(sram_image(7, passes, rams, n), image)
        for r in range(rams):
            assert image[:, r, :].any() == (r not in skipped), r


def test_logs_that_cannot_be_written_raise_oserror_once(bus, folder):
    gone = folder / "gone"
    gone.mkdir()
    before = zevra.log_folder()
    assert zevra.log_folder_set(str(gone)) is False
    gone.rmdir()
    zevra.output_errors_clear()
    try:
        with pytest.raises(OSError, match="cannot open the log .*gone/.*: No such file or directory"):
            zevra.AWG_API(sn=7)
        assert zevra.output_error().startswith("cannot open the log ")
        awg = zevra.AWG_API(sn=7)  # the same failure again: said once already
        awg.Dispose()
    finally:
        zevra.log_folder_set(before)
        zevra.output_errors_clear()
    assert zevra.output_error() == ""
