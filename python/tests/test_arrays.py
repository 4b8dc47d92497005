"""Samples and words as numpy arrays, against `zevra samples` and
`zevra words`."""
import numpy as np
import pytest

import zevra

from conftest import EXAMPLE, cli

SHORT = "NAME=ramp\nWAVEFORM_CODE=1\nDATALENGTH=00000040\nMEMORYDEPTH=00000040\nDELAY=00000003\n" \
        "PARA_N_D=1\nPARA_D0=1.3e8\n"


def cli_samples(*args):
    code, out, err = cli("samples", *args)
    assert code == 0, err
    rows = [l.split() for l in out.splitlines()]
    return np.array([int(n) for n, _ in rows]), np.array([int(c, 16) for _, c in rows], dtype=np.uint16)


def cli_words(*args):
    code, out, err = cli("words", *args)
    assert code == 0, err
    rows = [l.split() for l in out.splitlines()]
    return (np.array([int(r[0], 16) for r in rows]),
            np.array([[int(w, 16) for w in r[1:]] for r in rows], dtype=np.uint32))


# (model, first, count, clock)
SAMPLE_CASES = [("AWG_KA", 0, None, None), ("AWG_KE", 100, 300, None), ("AWG_KB", 7, 50, 1.2e9)]


@pytest.mark.parametrize("model,first,count,clock", SAMPLE_CASES)
def test_samples_equal_the_cli(model, first, count, clock):
    args = [EXAMPLE, "--model", model, "--first", first]
    kwargs = dict(model=model, first=first)
    if count is not None:
        args += ["--count", count]
        kwargs["count"] = count
    if clock is not None:
        args += ["--clock", clock]
        kwargs["clock"] = clock
    n, codes = cli_samples(*args)
    got = zevra.samples(str(EXAMPLE), **kwargs)
    assert got.dtype == np.uint16 and got.ndim == 1
    assert n[0] == first and len(got) == len(codes) > 0
    np.testing.assert_array_equal(got, codes)


# (model, first, count, half, aux)
WORD_CASES = [("AWG_KE", 0, None, 0, 0), ("AWG_KE", 5, 40, 1, 0), ("AWG_KC", 0, None, 1, 1), ("AWG_KA", 3, 9, 0, 0)]


@pytest.mark.parametrize("model,first,count,half,aux", WORD_CASES)
def test_words_equal_the_cli(model, first, count, half, aux):
    args = [EXAMPLE, "--model", model, "--first", first, "--half", half, "--aux", aux]
    kwargs = dict(model=model, first=first, half=half, aux=aux)
    if count is not None:
        args += ["--count", count]
        kwargs["count"] = count
    addresses, table = cli_words(*args)
    got = zevra.words(str(EXAMPLE), **kwargs)
    assert got.dtype == np.uint32 and got.shape == table.shape
    assert addresses[0] == first
    np.testing.assert_array_equal(got, table)
    assert not got.flags.owndata  # the computed table itself, not a copy


def test_definition_text_equals_its_file(tmp_path):
    path = tmp_path / "short.wfa"
    path.write_text(SHORT)
    np.testing.assert_array_equal(zevra.samples(SHORT), zevra.samples(str(path)))
    np.testing.assert_array_equal(zevra.words(SHORT, model="AWG_KE"), zevra.words(str(path), model="AWG_KE"))
    assert len(zevra.samples(SHORT)) == 0x40 + 3


def test_bad_requests():
    with pytest.raises(ValueError, match="unknown model 'AWG_ZZ' \\(one of AWG_KA, "):
        zevra.samples(str(EXAMPLE), model="AWG_ZZ")
    with pytest.raises(FileNotFoundError):
        zevra.words("no/such.wfa", model="AWG_KE")
    with pytest.raises(ValueError, match="half is 0 or 1"):
        zevra.words(str(EXAMPLE), model="AWG_KE", half=2)
    with pytest.raises(ValueError, match="more than 100"):
        zevra.samples(str(EXAMPLE), max_samples=100)
    with pytest.raises(TypeError):
        zevra.words(str(EXAMPLE))  # the model is required, as for `zevra words`
    assert len(zevra.samples(str(EXAMPLE), first=5000)) == 0


def test_bound_module_current_waveform(bus):
    with zevra.AWG_API(sn=7) as awg:
        awg.Clock_Frequency = 2e9
        awg.load_definition(str(EXAMPLE))
        np.testing.assert_array_equal(awg.samples(), zevra.samples(str(EXAMPLE), model="AWG_KE"))
        np.testing.assert_array_equal(awg.samples(first=10, count=20),
                                      zevra.samples(str(EXAMPLE), model="AWG_KE", first=10, count=20))
        image = awg.memory_image()
        words = zevra.words(str(EXAMPLE), model="AWG_KE")
        assert image.shape == (2, 6, words.shape[0])
        with pytest.raises(ValueError, match="the waveform library does not list"):
            awg.load_definition(__file__)
