/*
 * Carries USB transfers to and from a virtual module and spoils chosen ones on the way. Faults are
 * read from the module's entry when it is created, then wait in a list. The three wire functions
 * count each transfer through due, which hands back the first waiting fault that matches, and then
 * act on its kind: leave the bus, time out, stall, shorten or replace the data. A fault fires
 * once. Halted endpoints and a pending return to the bus live in the same state and last beyond
 * the transfer that caused them, until clear_halt or replug_due ends them.
 */
#include "sim/Sim_Fault.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Handlers.h"
#include "usb/USBX.h"

namespace Sim {

namespace {

struct Fault_State {
    std::vector<Fault> faults;
    Fault_Record record;
    uint32_t halted = 0;  // bit per endpoint number (IN: bit number + 16)
};

Fault_State& state(Virtual_Module& m) {
    return m.state<Fault_State>();
}

uint64_t now_ms() {
    return MOL::Time_Source::instance().now_ms();
}
// Milliseconds since then (0 for a then still ahead: never a wrapped span).
uint64_t elapsed_ms(uint64_t then) {
    const uint64_t now = now_ms();
    return now > then ? now - then : 0;
}

// Values are kept as int so that one lookup serves both the kinds and the points.
struct Name {
    const char* text;
    int value;
};
constexpr Name KINDS[] = {
    {"unplug", static_cast<int>(Fault_Kind::unplug)},
    {"replug", static_cast<int>(Fault_Kind::replug)},
    {"timeout", static_cast<int>(Fault_Kind::timeout)},
    {"stall", static_cast<int>(Fault_Kind::stall)},
    {"short", static_cast<int>(Fault_Kind::short_transfer)},
    {"garbage", static_cast<int>(Fault_Kind::garbage)},
};
constexpr Name POINTS[] = {
    {"ep1out", static_cast<int>(Fault_Point::ep1out)},
    {"ep1in", static_cast<int>(Fault_Point::ep1in)},
    {"ep2", static_cast<int>(Fault_Point::ep2)},
    {"ctrl", static_cast<int>(Fault_Point::ctrl)},
    {"ms", static_cast<int>(Fault_Point::ms)},
};

template <size_t N>
bool lookup(const Name (&table)[N], const std::string& text, int* out) {
    for (const Name& n : table)
        if (text == n.text) {
            *out = n.value;
            return true;
        }
    return false;
}

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
    });
}

bool decimal(const std::string& s, uint32_t max, uint32_t* out) {
    // Nine digits at most keep the value below 2^32, so strtoul cannot overflow. Leading zeros
    // count as digits. *out is written only on success.
    if (!all_digits(s) || s.size() > 9) return false;
    unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
    if (v > max) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// The largest transfer each point carries: a short transfer of that many
// bytes or more would never be short.
size_t largest_transfer(Fault_Point p) {
    switch (p) {
        case Fault_Point::ep1out:
        case Fault_Point::ep1in:
            return Virtual_Module::REPLY_SIZE;
        case Fault_Point::ep2:
            return USB::EP2_MAX;
        case Fault_Point::ctrl:
            return 0xFFFF;  // wLength
        default:
            // The ms point has no transfer size of its own; parse_fault leaves it out before
            // comparing.
            return 0;
    }
}

uint32_t halt_bit(uint8_t endpoint) {
    // Endpoint 0x02 gets bit 2 and 0x81 gets bit 17, so the two directions of one number never
    // share a bit.
    return 1u << ((endpoint & 0x0F) + ((endpoint & 0x80) ? 16 : 0));
}

Fault_Point point_of(uint8_t endpoint) {
    if (endpoint & 0x80) return Fault_Point::ep1in;
    return endpoint == 0x02 ? Fault_Point::ep2 : Fault_Point::ep1out;
}

// The fault that takes this transfer (counted first), or nullptr.
Fault* due(Virtual_Module& m, Fault_Point p) {
    Fault_State& s = state(m);
    // Counts before comparing, so the first transfer at a point is number 1.
    const uint32_t count = ++s.record.transfers[static_cast<int>(p)];
    for (Fault& f : s.faults) {
        if (f.fired) continue;
        // An ms fault ignores the point and takes the first transfer of any sort once the module
        // is old enough. The others need their exact number.
        const bool hit = f.point == Fault_Point::ms ? elapsed_ms(s.record.born_ms) >= f.at
                                                    : f.point == p && f.at == count;
        if (!hit) continue;
        // List order decides when several match. With two faults for ep2#3 the first takes
        // transfer 3, and the second misses it because the count has moved on.
        f.fired = true;
        s.record.fired++;
        return &f;
    }
    return nullptr;
}

// A 32-bit xorshift started from the seed. Callers pass the fault's N, so the same fault yields
// the same bytes on every run.
void fill_garbage(uint8_t* data, size_t n, uint32_t seed) {
    uint32_t x = seed * 2654435761u + 0x9E3779B9u;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<uint8_t>(x >> 11);
    }
}

int leave_bus(Virtual_Module& m, const Fault& f) {
    Fault_Record& r = state(m).record;
    r.unplugged = true;
    r.replug_pending = f.kind == Fault_Kind::replug;
    // The return time only matters for a replug; replug_due looks at replug_pending first.
    r.back_at_ms = now_ms() + f.arg;
    m.detach();
    return USB::TRANSFER_NO_DEVICE;
}

void deliver(Virtual_Module& m, uint8_t endpoint, const uint8_t* data, size_t n) {
    // The packet is recorded before its handler runs, so the record holds it whatever the handler
    // does.
    m.record(endpoint == 0x02 ? Received::EP2 : Received::EP1, data, n);
    if (endpoint == 0x02)
        dispatch_ep2(m, data, n);
    else
        dispatch_ep1(m, data, n);
}

void set_arrived(size_t* arrived, size_t n) {
    if (arrived) *arrived = n;
}

// The value of the entry key vanish=N: the module leaves the bus after the
// N-th endpoint-2 data packet it takes (that packet arrives), as a module
// pulled out in the middle of a download. 0 when malformed.
uint32_t vanish_after(const std::string& v) {
    uint32_t n = 0;
    return decimal(v, 100000000u, &n) ? n : 0;
}
bool vanish_valid(const std::string& v) {
    return vanish_after(v) > 0;
}
ZEVRA_SIM_ENTRY_KEY("vanish", vanish_valid);

void on_create(Virtual_Module& m) {
    Fault_State& s = state(m);
    s.record.born_ms = now_ms();
    const auto& options = m.identity().options;
    auto it = options.find("fault");
    if (it != options.end()) {
        std::istringstream in(it->second);
        std::string one;
        // Several faults arrive in one value, split at white space. One that does not parse is
        // skipped and the rest still count.
        while (in >> one) {
            Fault f;
            std::string why;
            if (parse_fault(one, &f, &why)) s.faults.push_back(f);
        }
    }
    it = options.find("vanish");
    if (it != options.end() && vanish_valid(it->second)) {
        Fault f;
        f.kind = Fault_Kind::unplug;
        f.point = Fault_Point::ep2;
        f.at = vanish_after(it->second);
        // Makes wire_out deliver the packet before the module goes. This fault is added last, so
        // one from the fault key that is due on the same packet wins.
        f.moves_first = true;
        s.faults.push_back(f);
    }
}
ZEVRA_SIM_ON_CREATE(on_create);

void on_enumerate(Virtual_Module& m) {
    // Enumeration is where a replugged module gets the chance to come back, provided its time has
    // passed.
    replug_due(m);
}
ZEVRA_SIM_ON_ENUMERATE(on_enumerate);

}  // namespace

// Reads KIND@POINT#N[/ARG]. For example, short@ep1in#2/5 cuts the second ep1in transfer to 5
// bytes. *out is written only when the whole text is accepted.
bool parse_fault(const std::string& text, Fault* out, std::string* why) {
    auto fail = [&](const std::string& what) {
        if (why) *why = "fault '" + MOL::echo_text(text) + "': " + what;
        return false;
    };
    const size_t at = text.find('@');
    // The search starts at the '@', so a '#' before it does not count.
    const size_t hash = text.find('#', at == std::string::npos ? 0 : at);
    if (at == std::string::npos || hash == std::string::npos)
        return fail("expected KIND@POINT#N[/ARG]");
    int kind = 0, point = 0;
    if (!lookup(KINDS, text.substr(0, at), &kind))
        return fail("unknown kind (unplug, replug, timeout, stall, short, garbage)");
    if (!lookup(POINTS, text.substr(at + 1, hash - at - 1), &point))
        return fail("unknown point (ep1out, ep1in, ep2, ctrl, ms)");
    const size_t slash = text.find('/', hash);
    Fault f;
    f.kind = static_cast<Fault_Kind>(kind);
    f.point = static_cast<Fault_Point>(point);
    const std::string n =
        text.substr(hash + 1, slash == std::string::npos ? std::string::npos : slash - hash - 1);
    constexpr uint32_t LARGEST = 100000000u;
    // All digits but past the largest: refused as too large, not as no number.
    const std::string too_large = " is too large (at most " + std::to_string(LARGEST) + ")";
    const bool n_read = decimal(n, LARGEST, &f.at);
    if (!n_read && all_digits(n)) return fail("N" + too_large);
    // N = 0 could never match a transfer, as counting starts at 1. For ms it means the first
    // transfer of all.
    if (!n_read || (f.at == 0 && f.point != Fault_Point::ms))
        return fail("N must be a number from 1 (ms: from 0)");
    const std::string arg = slash == std::string::npos ? "" : text.substr(slash + 1);
    // A slash with nothing after it is refused as no number. Without a slash, arg keeps the
    // default of Fault.
    if (slash != std::string::npos && !decimal(arg, LARGEST, &f.arg))
        return fail(all_digits(arg) ? "ARG" + too_large : "ARG must be a number");
    const bool takes_arg = f.kind == Fault_Kind::replug || f.kind == Fault_Kind::timeout ||
                           f.kind == Fault_Kind::short_transfer;
    if (slash != std::string::npos && !takes_arg) return fail("this kind takes no /ARG");
    // For ms the transfer that will be hit is not known yet, so no limit is checked here; the wire
    // functions cut ARG to the actual size instead.
    if (f.kind == Fault_Kind::short_transfer && slash != std::string::npos &&
        f.point != Fault_Point::ms && f.arg >= largest_transfer(f.point))
        return fail("a short transfer moves fewer bytes than the largest transfer of " +
                    text.substr(at + 1, hash - at - 1) + " (" +
                    std::to_string(largest_transfer(f.point)) + "), so ARG must be below that");
    *out = f;
    return true;
}

std::vector<Fault>& faults(Virtual_Module& m) {
    return state(m).faults;
}
Fault_Record& fault_record(Virtual_Module& m) {
    return state(m).record;
}

bool halted(Virtual_Module& m, uint8_t endpoint) {
    return (state(m).halted & halt_bit(endpoint)) != 0;
}

void clear_halt(Virtual_Module& m, uint8_t endpoint) {
    Fault_State& s = state(m);
    // Only a halt that was really set is counted, so clearing a free endpoint leaves the record
    // unchanged.
    if (s.halted & halt_bit(endpoint)) s.record.halts_cleared++;
    s.halted &= ~halt_bit(endpoint);
}

bool replug_due(Virtual_Module& m) {
    // Asks first, because a plain state lookup could create a record for a module that has none.
    if (!m.has_state<Fault_State>()) return false;
    Fault_Record& r = state(m).record;
    if (!r.unplugged || !r.replug_pending || now_ms() < r.back_at_ms) return false;
    // Both flags fall before the module is attached, so a second call returns false. Halts do not
    // survive the replug.
    r.unplugged = false;
    r.replug_pending = false;
    state(m).halted = 0;
    m.attach();
    return true;
}

int wire_out(Virtual_Module& m, uint8_t endpoint, const uint8_t* data, size_t n, size_t* arrived) {
    set_arrived(arrived, 0);
    // The transfer is counted before the halt is checked. One sent to a halted endpoint still
    // advances the count and can use up a fault that then has no effect.
    Fault* f = due(m, point_of(endpoint));
    if (halted(m, endpoint)) return USB::TRANSFER_PIPE;
    if (!f || f->moves_first) {
        deliver(m, endpoint, data, n);
        // The packet has arrived, so the sender still sees full success; the module is gone from
        // then on.
        if (f) leave_bus(m, *f);
        return static_cast<int>(n);
    }
    switch (f->kind) {
        case Fault_Kind::unplug:
        case Fault_Kind::replug:
            return leave_bus(m, *f);
        case Fault_Kind::timeout:
            return USB::TRANSFER_TIMEOUT;
        case Fault_Kind::stall:
            // The halt outlasts this transfer: later ones on the endpoint fail in the same way
            // until it is cleared.
            state(m).halted |= halt_bit(endpoint);
            return USB::TRANSFER_PIPE;
        case Fault_Kind::short_transfer: {
            // An ARG beyond the packet moves all of it. With 0 the module receives nothing and the
            // sender is told 0 bytes.
            const size_t k = std::min<size_t>(f->arg, n);
            if (k > 0) deliver(m, endpoint, data, k);
            return static_cast<int>(k);
        }
        case Fault_Kind::garbage: {
            std::vector<uint8_t> g(n);
            fill_garbage(g.data(), n, f->at);
            // The module gets the replaced bytes at the original length, and the return value
            // gives the sender no hint of it.
            deliver(m, endpoint, g.data(), n);
            return static_cast<int>(n);
        }
    }
    return USB::TRANSFER_OTHER;
}

int wire_in(Virtual_Module& m, uint8_t endpoint, uint8_t* data, size_t n, size_t* arrived) {
    set_arrived(arrived, 0);
    Fault* f = due(m, point_of(endpoint));
    if (halted(m, endpoint)) return USB::TRANSFER_PIPE;
    if (f && (f->kind == Fault_Kind::unplug || f->kind == Fault_Kind::replug))
        return leave_bus(m, *f);
    uint8_t reply[Virtual_Module::REPLY_SIZE];
    // The reply is taken before the kind is examined, so a timeout, stall or short read takes it
    // as well. The halt and unplug exits above leave it alone.
    m.take_reply(reply);
    const size_t k = std::min(n, sizeof reply);
    if (!f) {
        std::memcpy(data, reply, k);
        return static_cast<int>(k);
    }
    switch (f->kind) {
        case Fault_Kind::timeout: {
            const size_t part = std::min<size_t>(f->arg, k);
            std::memcpy(data, reply, part);
            // The return value is the error code, so the partial count travels through arrived.
            // With ARG 5 and a 64-byte read, 5 bytes are copied and arrived is 5.
            set_arrived(arrived, part);
            return USB::TRANSFER_TIMEOUT;
        }
        case Fault_Kind::stall:
            state(m).halted |= halt_bit(endpoint);
            return USB::TRANSFER_PIPE;
        case Fault_Kind::short_transfer: {
            const size_t part = std::min<size_t>(f->arg, k);
            std::memcpy(data, reply, part);
            return static_cast<int>(part);
        }
        case Fault_Kind::garbage:
            fill_garbage(data, k, f->at);
            return static_cast<int>(k);
        default:
            return USB::TRANSFER_OTHER;
    }
}

int wire_control(Virtual_Module& m, const USB::Control_Setup& setup, uint8_t* data,
                 size_t* arrived) {
    set_arrived(arrived, 0);
    const bool in = (setup.request_type & 0x80) != 0;
    Fault* f = due(m, Fault_Point::ctrl);
    if (f && (f->kind == Fault_Kind::unplug || f->kind == Fault_Kind::replug))
        return leave_bus(m, *f);
    // These end before the handler runs, so the request has no effect on the module. Unlike the
    // endpoint stalls, a stall here sets no halt bit, and the next control transfer goes through.
    if (f && (f->kind == Fault_Kind::stall || (f->kind == Fault_Kind::timeout && !in)))
        return f->kind == Fault_Kind::stall ? USB::TRANSFER_PIPE : USB::TRANSFER_TIMEOUT;
    USB::Control_Setup s = setup;
    std::vector<uint8_t> sent;
    if (!in && f && f->kind == Fault_Kind::short_transfer) {
        // The handler gets a copy of the setup with the smaller length, so it works only on the
        // bytes that arrived. ARG 3 on an 8-byte write leaves length 3.
        s.length = static_cast<uint16_t>(std::min<uint32_t>(f->arg, s.length));
        if (s.length == 0) return 0;  // nothing of the data arrived
    }
    if (!in && f && f->kind == Fault_Kind::garbage) {
        // The garbage goes into a separate buffer, leaving the caller's data as it was. That
        // buffer is declared outside this block because the handler still reads it below.
        sent.resize(s.length);
        fill_garbage(sent.data(), sent.size(), f->at);
        data = sent.data();
    }
    // For a read the buffer holds no data yet, so only the setup is recorded.
    m.record(Received::CONTROL, data, in ? 0 : s.length, s);
    // Bytes the handler leaves unset then read as 0 instead of old buffer contents.
    if (in) std::memset(data, 0, s.length);
    int moved = dispatch_control(m, s, data);
    // Faults on writes have already been applied above, so only reads go on. Error codes pass
    // unchanged and counts are capped at the requested length.
    if (!f || !in) return moved < 0 ? moved : std::min(moved, static_cast<int>(s.length));
    const size_t got = moved > 0 ? static_cast<size_t>(moved) : 0;
    switch (f->kind) {
        case Fault_Kind::timeout: {
            const size_t part = std::min<size_t>(f->arg, got);
            // The handler has already filled the buffer, so the bytes that did not arrive are
            // wiped. With length 8, 8 bytes answered and ARG 3, bytes 3 to 7 become 0.
            std::memset(data + part, 0, s.length - part);
            set_arrived(arrived, part);
            return USB::TRANSFER_TIMEOUT;
        }
        case Fault_Kind::short_transfer: {
            const size_t part = std::min<size_t>(f->arg, got);
            std::memset(data + part, 0, s.length - part);
            return static_cast<int>(part);
        }
        case Fault_Kind::garbage:
            // Only the bytes the handler answered are replaced. On an error got is 0, and the
            // error code is returned as it came.
            fill_garbage(data, got, f->at);
            return moved;
        default:
            return moved;
    }
}

}  // namespace Sim
