// The last error of an API object: what it recorded itself (bindings,
// downloads, refused values) and the transfer failures of its connections
// since then; and the check after a binding, which names what the bus holds
// when the module asked for is not there or is of another family.
#include <cstring>
#include <string>

#include "api/Common_API.h"
#include "firmware/FW_Installer.h"
#include "interpreter/MOL_Common_Parser.h"
#include "usb/USB_Backend.h"
#include "usb/USB_Group.h"

namespace MOL {

const char* api_error_kind_name(API_Error_Kind kind) {
    switch (kind) {
        case API_Error_Kind::None:
            return "none";
        case API_Error_Kind::Not_Found:
            return "not found";
        case API_Error_Kind::Wrong_Family:
            return "wrong family";
        case API_Error_Kind::Transfer:
            return "transfer";
        case API_Error_Kind::Download:
            return "download";
        case API_Error_Kind::Refused:
            return "refused";
    }
    return "none";
}

uint64_t Common_API::latest_failure_serial() const {
    uint64_t s = 0;
    if (device) s = device->usb.last_failure_serial();
    if (fwi && fwi->own_connection().last_failure_serial() > s)
        s = fwi->own_connection().last_failure_serial();
    return s;
}

const API_Error& Common_API::get_last_error() const {
    const uint64_t s = latest_failure_serial();
    if (s > failure_serial_seen_) {
        const uint32_t total = get_transfer_failures();
        API_Error e;
        e.kind = API_Error_Kind::Transfer;
        e.what = "transfer";
        e.failures = total - failures_seen_;
        e.why = std::to_string(e.failures) + (e.failures == 1 ? " transfer" : " transfers") +
                " to the module failed, the last: " + get_last_transfer_error();
        e.serial = last_error_.serial + 1;
        last_error_ = std::move(e);
        failure_serial_seen_ = s;
        failures_seen_ = total;
    }
    return last_error_;
}

void Common_API::clear_last_error() {
    const uint64_t serial = get_last_error().serial;
    last_error_ = API_Error();
    last_error_.serial = serial;
}

void Common_API::record_error(API_Error_Kind kind, const std::string& what, const std::string& why,
                              uint32_t sn) {
    const uint32_t total = get_transfer_failures();
    API_Error e;
    e.kind = kind;
    e.what = what;
    e.why = why;
    e.sn = sn;
    e.failures = total - failures_seen_;
    e.serial = get_last_error().serial + 1;
    last_error_ = std::move(e);
    failure_serial_seen_ = latest_failure_serial();
    failures_seen_ = total;
}

namespace {
bool drives(const char* families, const char* family) {
    const size_t n = std::strlen(family);
    for (const char* p = families; (p = std::strstr(p, family)) != nullptr; p += n)
        if ((p == families || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}
std::string families_text(const char* families) {
    std::string out = families;
    const size_t blank = out.rfind(' ');
    if (blank != std::string::npos) out.replace(blank, 1, " or ");
    return out;
}
}  // namespace

void Common_API::check_binding(uint32_t sn) {
    if (!device) return;
    const std::string sn_text = std::to_string(sn);
    // True (with the error recorded) when the module is of another family.
    auto other_family = [&](const char* family, const std::string& name) {
        if (drives(bus_families(), family)) return false;
        record_error(API_Error_Kind::Wrong_Family, "ini",
                     "serial number " + sn_text + " is " + name + ", a module of family " + family +
                         "; this object drives family " + families_text(bus_families()),
                     sn);
        return true;
    };
    if (get_is_bound()) {
        other_family(USB::family_of(static_cast<uint16_t>(device->usb.pid), device->usb.di.cat),
                     device->usb.di.name);
        return;
    }
    std::string held;
    uint32_t busy = 0;
    for (const USB::Bus_Entry& e : USB::list_bus()) {
        if (!USB::is_zevra_vid(e.vid)) continue;
        if (e.busy) {  // its identity cannot be asked: it may be the one
            ++busy;
            continue;
        }
        if (e.info.sn == sn && other_family(USB::family_of(e.pid, e.info.cat), e.info.name)) return;
        held += (held.empty() ? "" : ", ") + e.info.name + " SN " + std::to_string(e.info.sn);
    }
    std::string why = "no module with serial number " + sn_text + " answered (" +
                      (held.empty() ? "the bus holds no module" : "the bus holds " + held) + ")";
    if (busy > 0) why += "; " + USB::busy_text(busy);
    record_error(API_Error_Kind::Not_Found, "ini", why, sn);
}

}  // namespace MOL
