"""awg.upload: integer codes and floats in -1..1 as the current waveform, read
back through samples() and, after a download, from the virtual module's memory;
every input it refuses."""
import numpy as np
import pytest

import zevra

from conftest import cli
from test_download import sram_image


@pytest.fixture
def awg(bus):
    with zevra.AWG_API(sn=7) as a:
        yield a


def held_equals_image(awg):
    image = awg.memory_image()
    np.testing.assert_array_equal(sram_image(7, *image.shape), image)


def test_integer_codes(awg):
    codes = (np.arange(3000) * 37 % 4096).astype(np.int32)
    awg.upload(codes)
    assert (awg.code, awg.data_length, awg.memory_depth) == (256, 3000, 3000)
    np.testing.assert_array_equal(awg.samples(), codes)
    awg.download()
    held_equals_image(awg)


def test_floats_are_scaled_to_the_full_range_and_markers_travel(awg):
    t = np.linspace(0, 1, 2048, endpoint=False)
    wave = np.sin(2 * np.pi * 8 * t)
    markers = (t < 0.25).astype(np.uint8) | 2 * (t > 0.5)
    awg.upload(wave, markers=markers)
    expected = np.round((wave + 1) * 4095 / 2).astype(np.uint16)
    np.testing.assert_array_equal(awg.samples(), expected)
    assert list(awg.samples(count=3)) == list(expected[:3]) == [2048, 2098, 2148]
    awg.download()
    held_equals_image(awg)
    without = awg.memory_image()
    awg.upload(wave)
    assert (awg.memory_image() != without).any()  # the markers are in the words


@pytest.mark.parametrize("samples,markers,cls,text", [
    (np.array([5, -5]), None, ValueError, "sample 1 is -5, outside the DAC codes 0 to 4095 of AWG_KE"),
    (np.array([100000]), None, ValueError, "sample 0 is 100000, outside the DAC codes 0 to 4095"),
    (np.array([4096], np.uint16), None, ValueError, "sample 0 is 4096"),
    (np.array([0.0, -1.5]), None, ValueError, "sample 1 is -1.5, outside -1 to 1"),
    (np.array([np.nan]), None, ValueError, "sample 0 is nan"),
    (np.array([np.inf]), None, ValueError, "sample 0 is inf"),
    (np.zeros((2, 3)), None, ValueError, r"1-D array, not of shape \(2, 3\)"),
    (np.zeros(0, np.int16), None, ValueError, "no samples"),
    (np.zeros(3, bool), None, TypeError, "integer DAC codes or of floats"),
    (np.array(["a"]), None, TypeError, "integer DAC codes or of floats"),
    (np.zeros(3, np.int16), np.zeros(2), ValueError, "as long as samples"),
    (np.zeros(3, np.int16), np.array([0, 8, 0]), ValueError, "value 8 at 1 is not 0 to 7"),
    (np.zeros(3, np.int16), np.array([0.5, 0, 0]), TypeError, "markers takes integers"),
], ids=["negative", "wraps-mod-4096", "above-dac", "below-minus-one", "nan", "inf", "2-d", "empty",
        "bool", "str", "marker-length", "marker-bits", "marker-floats"])
def test_refused_input_changes_nothing(awg, samples, markers, cls, text):
    awg.upload(np.array([1, 2, 3]))
    with pytest.raises(cls, match=text):
        awg.upload(samples, markers=markers)
    assert awg.data_length == 3 and list(awg.samples()) == [1, 2, 3]


def test_the_length_is_bounded_by_the_free_upages(awg):
    too_long = np.broadcast_to(np.int16(0), (2**31,))  # no memory behind it
    with pytest.raises(ValueError, match=r"2147483648 samples do not fit: the free uPages of AWG_KE hold at most"):
        awg.upload(too_long)


def test_the_readme_session_runs():
    """README's Python section (an upload and a download, at most ten lines) runs as shown."""
    import doctest
    from conftest import SOURCE_DIR
    text = (SOURCE_DIR / "README.md").read_text(encoding="utf-8")
    block = text.split("## From Python", 1)[1].split("```", 2)[1]
    assert "awg.upload(" in block and "awg.download()" in block
    assert len([l for l in block.splitlines() if l.startswith(">>> ")]) <= 10
    test = doctest.DocTestParser().get_doctest(block, {}, "README.md", "README.md", 0)
    runner = doctest.DocTestRunner()
    report = []
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)


@pytest.mark.parametrize("array,ok,text", [
    (np.arange(0, 4096, 4, dtype=np.int16), True, "(1024 samples)"),
    (np.sin(np.linspace(0, 2 * np.pi, 512)).astype(np.float32), True, "(512 samples)"),
    (np.zeros((8, 8), dtype=np.int16), False, "the samples must be a 1-D array, not of shape (8, 8)"),
    (np.array([0.0, np.inf]), False, "sample 1 is infinity"),
    (np.array([5000], dtype=np.int32), False, "sample 0 is 5000, outside the DAC codes 0 to 4095 of AWG_KE"),
], ids=["int16 codes", "float32 levels", "2-D", "infinity", "beyond the DAC"])
def test_zevra_download_takes_a_numpy_file(tmp_path, array, ok, text):
    path = tmp_path / "wave.npy"
    np.save(path, array)
    rc, out, err = cli("download", "--samples", path, "awg", "7", "--log-dir", tmp_path, sim="AWG_KE:7")
    assert (rc == 0) == ok, (out, err)
    assert text in (out if ok else err)
    assert ("ARMED" in out) == ok
