"""Properties from the property tables: every type read back, refused
values with the zevra shell's message, the item form, descriptions."""
import pytest

import zevra

from conftest import cli

CLASSES = [zevra.AWG_API, zevra.DSMX, zevra.DST, zevra.DSMX2, zevra.SYN, zevra.WM_API, zevra.FHM_API]


@pytest.fixture
def awg(bus):
    with zevra.AWG_API(sn=7) as a:
        yield a


# (class, property, value set, value read back): one row per table type
ROUND_TRIPS = [
    (zevra.AWG_API, "auto_armed", False, False),            # bool
    (zevra.AWG_API, "channel_select", 1, 1),                # u8
    (zevra.AWG_API, "over_sampling_rate", 4, 4),            # i16
    (zevra.AWG_API, "over_sampling_rate", 3, 1),            # i16, the library's own rule
    (zevra.AWG_API, "guard_length", 64, 64),                # u16
    (zevra.AWG_API, "code", -2, -2),                        # i32
    (zevra.AWG_API, "loop_count", 300, 300 & 255),          # u32, the module keeps 8 bits
    (zevra.DSMX, "chirp1", 0x123456789, 0x23456789),        # u64, the record keeps 32 bits
    (zevra.AWG_API, "Clock_Frequency", 1.2e9, 1.2e9),       # f64
    (zevra.AWG_API, "wv_scaling_factor", 0.5, 0.5),         # f64
    (zevra.AWG_API, "Dump_Directory", "dumps", "dumps"),    # text
]
SNS = {zevra.AWG_API: 7, zevra.DSMX: 3}


@pytest.mark.parametrize("cls,name,value,back", ROUND_TRIPS, ids=[f"{r[1]}={r[2]}" for r in ROUND_TRIPS])
def test_set_and_read_back_each_type(bus, cls, name, value, back):
    with cls(sn=SNS[cls]) as api:
        setattr(api, name, value)
        got = getattr(api, name)
        assert got == back and type(got) is type(back)
        api[name] = value  # the item form is the same row
        assert api[name] == back


def test_attribute_and_item_form_agree(awg):
    awg.Clock_Frequency = 1.6e9
    assert awg["Clock_Frequency"] == 1.6e9 == awg.Clock
    awg["loop_count"] = 5
    assert awg.loop_count == 5
    assert "loop_count" in awg and "loop" not in awg


# (property, value): refused by the table; the message is the shell's for
# the same text
REFUSED = [
    ("Clock_Frequency", 2e10, "20000000000.0", "must be below 12.8 GHz (the last signature slot)"),
    ("Clock_Frequency", 0, "0.0", "must be above 0 Hz"),
    ("loop_count", -1, "-1", "must not be negative"),
    ("user_page", 40000, "40000", "out of range"),
    ("channel_select", 256, "256", "out of range"),
    ("code", 1.5, "1.5", "not a whole number"),
    ("auto_armed", 2, "2", "expected true, false, 1, 0, on or off"),
    ("auto_armed", "maybe", "maybe", "expected true, false, 1, 0, on or off"),
]


@pytest.mark.parametrize("name,value,text,why", REFUSED, ids=[f"{r[0]}={r[1]!r}" for r in REFUSED])
def test_refused_values_raise_the_shells_message(awg, name, value, text, why):
    before = awg[name] if name != "user_page" else awg.user_page
    with pytest.raises(ValueError) as e:
        setattr(awg, name, value)
    row_type = {r[0]: r[1] for r in zevra.AWG_API._property_rows}[name]
    assert str(e.value) == f"bad value '{text}' for {name} ({row_type}): {why}"
    assert getattr(awg, name) == before  # nothing was set


def test_shell_prints_the_same_refusals(bus):
    lines = "".join(f":{name} {text}\n" for name, _, text, _ in REFUSED)
    code, out, err = cli("shell", "awg", 7, stdin=lines, sim="AWG_KE:7")
    assert code == 1
    for name, value, text, why in REFUSED:
        with zevra.AWG_API(sn=7) as awg:
            with pytest.raises(ValueError) as e:
                setattr(awg, name, value)
        assert str(e.value) + "\n" in err


def test_wrong_kinds_and_access(awg):
    with pytest.raises(TypeError):
        awg.Dump_Directory = 5           # a text row takes str
    with pytest.raises(TypeError):
        awg.loop_count = [1]
    with pytest.raises(AttributeError, match="module_name_string can only be read"):
        awg.module_name_string = "x"
    with pytest.raises(AttributeError, match="avc_a can only be set"):
        awg.avc_a
    with pytest.raises(KeyError, match="unknown property 'loop'"):
        awg["loop"]
    with pytest.raises(AttributeError):
        awg.loop = 3                     # no new attributes: a typo is an error


def test_a_name_of_a_method_stays_in_item_form(bus):
    with zevra.DSMX2(sn=5) as d:
        assert callable(d.arm)           # the run-control operation
        d["arm"] = True                  # the chirp engine's arm row
        rows = {r[0]: r for r in zevra.DSMX2._property_rows}
        assert rows["arm"][8] is False and rows["chirp1"][8] is True


@pytest.mark.parametrize("cls", CLASSES, ids=[c.__name__ for c in CLASSES])
def test_every_row_has_a_description_shown_as_docstring(cls):
    rows = cls._property_rows
    assert len(rows) == len(cls.property_names()) > 100
    for name, table_type, py_type, tier, readable, writable, description, unit, attribute in rows:
        assert description, f"{cls.__name__}.{name} has no description"
        if attribute:
            doc = getattr(cls, name).__doc__
            assert doc.startswith(description + (f" [{unit}]" if unit else ""))
            assert table_type in doc and tier in doc


def test_shell_help_shows_description_and_unit(bus):
    code, out, err = cli("shell", "awg", 7, stdin=":help\n", sim="AWG_KE:7")
    assert code == 0, err
    line = next(l for l in out.splitlines() if l.startswith("  :Clock_Frequency "))
    assert line.endswith("\tModule clock, applied with its signature (refused outside 0 .. 12.8 GHz) [Hz]")
    assert "\tNumber of times the waveform repeats (kept modulo 256) [loops]" in out
