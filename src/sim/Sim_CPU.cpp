// The microcontroller commands of the virtual module.
#include "sim/Sim_CPU.h"

#include <algorithm>

#include "sim/Sim_Handlers.h"
#include "sim/Sim_Run.h"

namespace Sim {

namespace {

constexpr uint8_t PORT_WRITE = USB::ep1_byte("CPU port A write"),
                  PORT_READ = USB::ep1_byte("CPU port A read"),
                  GAL_RSEL = USB::ep1_byte("GAL rsel"), JTAG_FIRST = USB::ep1_sub("JTAG TMS");
constexpr uint8_t GAL_RSEL_BIT = 2;

Sim_CPU& cpu(Virtual_Module& m) {
    return m.state<Sim_CPU>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

void port_write(Virtual_Module& m, const uint8_t* p, size_t n) {
    // The offset from port A's command selects the port, so the command bytes of ports A to E must
    // be consecutive: the one for port C, two above A, reaches port[2].
    cpu(m).port[p[0] - PORT_WRITE] = arg(p, n, 1);
}
void port_read(Virtual_Module& m, const uint8_t* p, size_t) {
    m.reply()[0] = cpu(m).port[p[0] - PORT_READ];
}

void status_word(Virtual_Module& m, const uint8_t*, size_t) {
    // Bits stored in the state and bits from run_status are merged, so a bit set in either one
    // shows. The low byte goes first: 0x1234 answers 34 in byte 1 and 12 in byte 2.
    const uint16_t word = static_cast<uint16_t>(cpu(m).status_word | run_status(m));
    uint8_t* r = m.reply();
    r[1] = word & 0xFF;
    r[2] = word >> 8;
}

// The same byte order as status_word, but starting at reply byte 0.
void usb_status(Virtual_Module& m, const uint8_t*, size_t) {
    uint8_t* r = m.reply();
    r[0] = cpu(m).usb_status & 0xFF;
    r[1] = cpu(m).usb_status >> 8;
}

// Text beyond REPLY_SIZE is cut, and no terminating zero is copied, so a text that fills the reply
// has none.
void message(Virtual_Module& m, const uint8_t*, size_t) {
    const std::string& t = cpu(m).message;
    m.reply(reinterpret_cast<const uint8_t*>(t.data()),
            std::min<size_t>(t.size(), Virtual_Module::REPLY_SIZE));
}

void purge(Virtual_Module& m, const uint8_t*, size_t) {
    ++cpu(m).purges;
}

// Every line's level is kept under its command byte, but only rsel shows in gal_state. Its bit is
// cleared first and set again for any nonzero level: from 0x05, level 0 gives 0x01 and level 1
// gives 0x05.
void gal_line(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_CPU& c = cpu(m);
    uint8_t v = arg(p, n, 1);
    c.gal_line[p[0]] = v;
    if (p[0] == GAL_RSEL) {
        c.gal_state = static_cast<uint8_t>(c.gal_state & ~(1u << GAL_RSEL_BIT));
        if (v) c.gal_state = static_cast<uint8_t>(c.gal_state | (1u << GAL_RSEL_BIT));
    }
}

void gal_state(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[1] = cpu(m).gal_state;
}
void jtag(Virtual_Module& m, const uint8_t* p, size_t n) {
    // Byte 1 is the subcommand and byte 2 the level. As with the ports, the index is an offset,
    // here from TMS, so the JTAG subcommands must follow one another.
    cpu(m).jtag[p[1] - JTAG_FIRST] = arg(p, n, 2);
}

}  // namespace

// One handler serves all the port writes and one all the port reads; each works out its port from
// the command byte, so the registrations need no port argument.
ZEVRA_SIM_COMMAND("CPU port A write", port_write);
ZEVRA_SIM_COMMAND("CPU port B write", port_write);
ZEVRA_SIM_COMMAND("CPU port C write", port_write);
ZEVRA_SIM_COMMAND("CPU port D write", port_write);
ZEVRA_SIM_COMMAND("CPU port E write", port_write);
ZEVRA_SIM_COMMAND("CPU port A read", port_read);
ZEVRA_SIM_COMMAND("CPU port B read", port_read);
ZEVRA_SIM_COMMAND("CPU port C read", port_read);
ZEVRA_SIM_COMMAND("CPU port D read", port_read);
ZEVRA_SIM_COMMAND("CPU port E read", port_read);
ZEVRA_SIM_COMMAND("module status", status_word);
ZEVRA_SIM_COMMAND("USB status", usb_status);
ZEVRA_SIM_COMMAND("module message", message);
ZEVRA_SIM_COMMAND("USB purge", purge);
ZEVRA_SIM_COMMAND("GAL reset", gal_line);
ZEVRA_SIM_COMMAND("GAL preset", gal_line);
ZEVRA_SIM_COMMAND("GAL rsel", gal_line);
ZEVRA_SIM_COMMAND("GAL resel", gal_line);
ZEVRA_SIM_COMMAND("GAL sesel", gal_line);
ZEVRA_SIM_COMMAND("GAL state", gal_state);
ZEVRA_SIM_COMMAND("JTAG TMS", jtag);
ZEVRA_SIM_COMMAND("JTAG TCK", jtag);
ZEVRA_SIM_COMMAND("JTAG TDI", jtag);
ZEVRA_SIM_COMMAND("JTAG TDO", jtag);

}  // namespace Sim
