// Faults on the wire of a virtual module, set per module by the entry key
// fault= (ZEVRA_SIM or Sim::configure; an entry may carry several):
//
//   fault=KIND@POINT#N[/ARG]
//
// POINT is ep1out, ep1in, ep2 (endpoint 0x02 OUT), ctrl (control transfers,
// both directions) or ms; N counts the transfers of that point since the
// module was built, from 1 (for ms: the first transfer at or after N
// milliseconds of library time after the module was built). KIND:
//
//   unplug   the transfer fails with NO_DEVICE and the module leaves the bus
//            for good
//   replug   as unplug; the module is back ARG ms later (default 0: at the
//            next listing of the bus), with everything it held
//   timeout  nothing arrives (an OUT is lost); the transfer fails with
//            TIMEOUT after its time-out. For an IN, /ARG bytes of the reply
//            arrive first
//   stall    the endpoint halts: the transfer fails with PIPE, and so does
//            every later one on that endpoint until the host clears the halt
//            (a control stall ends with the transfer)
//   short    only ARG bytes move (default 0); the transfer succeeds short
//   garbage  the transfer moves whole and succeeds, but the bytes are a
//            fixed pseudo-random pattern instead of the module's reply (IN)
//            or the host's data (OUT: the module receives the pattern)
//
// The entry key vanish=N is an unplug at the N-th ep2 transfer that lets that
// transfer arrive first: every later transfer fails.
//
// e.g. "AWG_KE:7:fault=unplug@ep2#12", "DSM_KB:3:fault=short@ep1in#5/10",
// "FX2:7>AWG_KE:fault=stall@ctrl#2". The virtual backend and the emulated
// usbfs (tests/umockdev) both apply them through the wire_* functions, so the
// library sees the same failure on either path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Virtual_Module.h"
#include "usb/USB_Backend.h"

namespace Sim {

enum class Fault_Kind { unplug, replug, timeout, stall, short_transfer, garbage };
enum class Fault_Point { ep1out, ep1in, ep2, ctrl, ms };

struct Fault {
    Fault_Kind kind = Fault_Kind::unplug;
    Fault_Point point = Fault_Point::ep1out;
    uint32_t at = 1;   // N
    uint32_t arg = 0;  // ARG
    bool fired = false;
    bool moves_first =
        false;  // OUT unplug only: the transfer arrives, then the module leaves (vanish=N)
};

// Parses one value of the fault key ("unplug@ep2#12"); false with *why set
// when it is malformed.
bool parse_fault(const std::string& text, Fault* out, std::string* why);
// The faults of a module as its entry gave them, in order.
std::vector<Fault>& faults(Virtual_Module& m);

// One transfer of a module through its faults and its handlers. Each returns
// the bytes moved or a USB::TRANSFER_* error; *arrived (when given) is set to
// the bytes that moved before an error (a time-out after part of an IN).
// The module must be attached.
int wire_out(Virtual_Module& m, uint8_t endpoint, const uint8_t* data, size_t n, size_t* arrived);
int wire_in(Virtual_Module& m, uint8_t endpoint, uint8_t* data, size_t n, size_t* arrived);
int wire_control(Virtual_Module& m, const USB::Control_Setup& setup, uint8_t* data,
                 size_t* arrived);

// Halted endpoints (after a stall) and the host's clear-halt request.
bool halted(Virtual_Module& m, uint8_t endpoint);
void clear_halt(Virtual_Module& m, uint8_t endpoint);

// A module unplugged by a replug fault comes back once its time has come;
// true when it attached now. Called each time the bus is listed.
bool replug_due(Virtual_Module& m);

// Fault counts of a module, for tests and the emulated usbfs.
struct Fault_Record {
    uint32_t transfers[5] = {};  // per Fault_Point (ms unused)
    uint32_t fired = 0;          // faults that took effect
    uint32_t halts_cleared = 0;
    bool unplugged = false;   // left the bus by a fault and not back yet
    uint64_t back_at_ms = 0;  // replug: when it returns
    bool replug_pending = false;
    uint64_t born_ms = 0;
};
Fault_Record& fault_record(Virtual_Module& m);

}  // namespace Sim
