"""Binding every family on the virtual module, and the groups."""
import pytest

import zevra

# class, serial number, module name after binding, module id
FAMILIES = [
    (lambda: zevra.AWG_API(sn=7), "AWG_KE", zevra.MODULE_ID.AWG_KE),
    (lambda: zevra.DSMX(sn=3), "DSM_KB", zevra.MODULE_ID.DSM_KB),
    (lambda: zevra.DST(sn=4), "DST_KA", zevra.MODULE_ID.DST_KA),
    (lambda: zevra.DSMX2(sn=5), "DSM_KC", zevra.MODULE_ID.DSM_KC),
    (lambda: zevra.SYN(sn=6), "SYN_KA", zevra.MODULE_ID.SYN_KA),
    (lambda: zevra.WM_API(sn=8), "WM_KA", zevra.MODULE_ID.WM_KA),
    (lambda: zevra.FHM_API(bind=True), "FHM_KA", zevra.MODULE_ID.FHM_KA),
]


@pytest.mark.parametrize("make,name,module_id", FAMILIES, ids=[f[1] for f in FAMILIES])
def test_each_family_binds_and_releases(bus, make, name, module_id):
    with make() as api:
        assert api.bound
        assert api.module_name_string == name
        assert api.module_id_number == module_id
        assert api.is_fpga_exist
    # released: any call says so
    assert not api.bound
    with pytest.raises(zevra.ClosedError, match=r"\.arm: the object is closed"):
        api.arm()
    api.Dispose()  # closing again is allowed


@pytest.mark.parametrize("make,name,module_id", FAMILIES, ids=[f[1] for f in FAMILIES])
def test_silent_a_released_object_stays_safe_to_use(bus, silent, make, name, module_id):
    with make() as api:
        assert api.bound
    assert not api.bound
    api.arm()


def test_silent_a_missing_module_leaves_the_object_unbound(bus, silent):
    awg = zevra.AWG_API(sn=99)
    assert not awg.bound
    awg.arm()  # reaches no module, raises nothing
    awg.download()
    assert not awg.download_done
    assert awg.download_failure == "no module connected"
    awg.Dispose()


def test_bind_later_with_ini(bus):
    dsm = zevra.DSMX()
    assert not dsm.bound
    dsm.ini(3)
    assert dsm.bound and dsm.device_sn == 3
    dsm.Dispose()
    dsm.Dispose()  # once; later calls do nothing


@pytest.mark.parametrize("group,sns", [
    (zevra.AWG_Group_API, [7, 17]),
    (zevra.DSM_Group_API, [3, 5]),
    (zevra.DSM2_Group_API, [3, 5]),
    (zevra.SYN_Group_API, [3, 5]),
    (zevra.WM_Group_API, [8]),
])
def test_groups_list_the_serial_numbers(group, sns):
    zevra.sim.configure("AWG_KE:7,DSM_KB:3,AWG_KA:17,DSM_KC:5,WM_KA:8")
    with group() as g:
        assert g.number == len(sns)
        assert g.sns() == sns
        assert g.get_sn(len(sns)) == 0


def test_sim_configure_and_models():
    names = [m["model"] for m in zevra.sim.models()]
    assert {"AWG_KE", "DSM_KB", "WM_KA", "FHM_KA"} <= set(names)
    with pytest.raises(ValueError) as e:
        zevra.sim.configure("AWG_KE:seven")
    assert "AWG_KE:seven" in str(e.value)
    zevra.sim.configure("")
    assert zevra.sim.active()
    with pytest.raises(zevra.ModuleNotFoundError, match=r"\(the bus holds no module\)"):
        zevra.AWG_API(sn=7)
