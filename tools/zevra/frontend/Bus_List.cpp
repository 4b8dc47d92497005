/*
 * Turns the USB bus walk into rows and each row into one line of text. bus_rows fills the list
 * that bus_line formats row by row, and busy_note looks separately at modules held by other
 * processes.
 */
#include "frontend/Bus_List.h"

#include <cstdio>

#include "sim/Sim.h"
#include "usb/USB_Group.h"

namespace MOL {

std::string bus_line(const Bus_Row& r) {
    char line[256];
    // The order of the tests matters: a row that is unprogrammed or busy has no identity filled
    // in, so its serial number must not reach the last format.
    if (!r.programmed)
        std::snprintf(line, sizeof line, "FX2 %04X:%04X unprogrammed microcontroller", r.vid,
                      r.pid);
    else if (r.busy)
        std::snprintf(line, sizeof line, "PID %04X busy: in use by another process (VID %04X)",
                      r.pid, r.vid);
    else
        std::snprintf(line, sizeof line,
                      "PID %04X SN %u %s cat %u subcat %u aux %u family %s (VID %04X%s)", r.pid,
                      r.sn, r.name.empty() ? "-" : r.name.c_str(), r.cat, r.subcat, r.aux,
                      r.family.c_str(), r.vid, r.opened ? "" : ", not opened");
    return line;
}

bool bus_rows(std::vector<Bus_Row>& rows, std::string& why) {
    rows.clear();
    // A refused simulation is reported before the walk, so the caller gets a reason instead of an
    // empty list.
    if (Sim::active() && !Sim::last_error().empty()) {
        why = Sim::last_error();
        return false;
    }
    for (const USB::Bus_Entry& e : USB::list_bus()) {
        Bus_Row r;
        r.vid = e.vid;
        r.pid = e.pid;
        r.opened = e.opened;
        r.busy = e.busy;
        r.programmed = USB::is_zevra_vid(e.vid);
        if (r.programmed && !r.busy) {
            r.sn = e.info.sn;
            r.cat = e.info.cat;
            r.subcat = e.info.subcat;
            r.aux = e.info.aux;
            r.name = e.info.name;
            r.family = USB::family_of(e.pid, e.info.cat);
        }
        rows.push_back(r);
    }
    return true;
}

std::string busy_note() {
    const uint32_t n = USB::busy_modules();
    return n ? USB::busy_text(n) : "";
}

}  // namespace MOL
