"""What a notebook shows of a bound AWG (its waveform as the SVG `zevra plot`
draws), and the waveform codes and status bits as Python enums made from the
library's own tables."""
import re

import numpy as np
import pytest

import zevra
from conftest import EXAMPLE, cli


def without_title(svg):
    """The picture with its title line and XML declaration left out."""
    lines = [l for l in svg.splitlines() if not l.startswith("<?xml")]
    return [l for l in lines if not re.match(r'<text x="70" y="18"', l)]


def test_a_bound_awg_shows_the_picture_zevra_plot_draws(bus, tmp_path):
    out = tmp_path / "plot.svg"
    assert cli("plot", EXAMPLE, "--model", "AWG_KE", "-o", out)[0] == 0
    awg = zevra.AWG_API(sn=7)
    awg.Clock_Frequency = 2e9
    awg.load_definition(str(EXAMPLE))
    html = awg._repr_html_()
    assert html.startswith("<svg") and "AWG_KE SN 7 (code 1, 2048 samples)" in html
    assert without_title(html) == without_title(out.read_text())
    assert awg.plot_svg().startswith("<?xml")


def test_uploaded_samples_and_their_markers_are_drawn(bus):
    awg = zevra.AWG_API(sn=7)
    levels = np.sin(np.linspace(0, 2 * np.pi, 400, endpoint=False))
    awg.upload(levels)
    plain = awg._repr_html_()
    assert "(code 256, 400 samples)" in plain
    awg.upload(levels, markers=(np.arange(400) < 40).astype(np.uint8))
    marked = awg._repr_html_()
    assert marked != plain
    assert awg.memory_markers(0) == 1 and awg.memory_markers(100) == 0


def test_nothing_to_show_unbound_or_closed(bus):
    assert zevra.AWG_API()._repr_html_() is None
    awg = zevra.AWG_API(sn=7)
    awg.Dispose()
    assert awg._repr_html_() is None
    with pytest.raises(zevra.ClosedError):
        awg.plot_svg()


def test_waveform_codes_are_the_generators_own(bus):
    awg = zevra.AWG_API(sn=7)
    codes = zevra.WAVEFORM_CODE
    assert issubclass(codes, int) and codes.USER_DEFINED == 256 and codes(1) is codes.SINE
    for member in codes:
        # the display name in the enum's table is the library's style name
        assert member.style == awg.waveform_style(member), member
        assert member.what
    named = [m for m in codes if m.style != "Unknown"]
    assert len(named) == len({m.style for m in named})
    awg.code = codes.RAMP
    assert awg.code == codes.RAMP and awg.style() == "RAMP"


def test_status_bits_are_an_intflag(bus):
    awg = zevra.AWG_API(sn=7)
    awg.arm()
    status = zevra.MODULE_STATUS(awg.status)
    assert zevra.MODULE_STATUS.ARMED in status
    assert [b.name for b in zevra.MODULE_STATUS] == [
        "ARMED", "BURST_MODE", "AUTO_SGN", "AUTO_TRIG", "SLAVE", "WITH_GUARD_PAGE", "INF_LOOP",
        "CLOCK_FREQ_CHANGE"]
