// The microcontroller commands of the virtual module.
#include "sim/Sim_CPU.h"

#include <algorithm>

#include "sim/Sim_Handlers.h"
#include "sim/Sim_Run.h"

namespace Sim {

namespace {

constexpr uint8_t PORT_WRITE = 0xB5, PORT_READ = 0xBB, GAL_RSEL = 0x52, JTAG_FIRST = 0x0A;
constexpr uint8_t GAL_RSEL_BIT = 2;

Sim_CPU& cpu(Virtual_Module& m) {
    return m.state<Sim_CPU>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

void port_write(Virtual_Module& m, const uint8_t* p, size_t n) {
    cpu(m).port[p[0] - PORT_WRITE] = arg(p, n, 1);
}
void port_read(Virtual_Module& m, const uint8_t* p, size_t) {
    m.reply()[0] = cpu(m).port[p[0] - PORT_READ];
}

void status_word(Virtual_Module& m, const uint8_t*, size_t) {
    const uint16_t word = static_cast<uint16_t>(cpu(m).status_word | run_status(m));
    uint8_t* r = m.reply();
    r[1] = word & 0xFF;
    r[2] = word >> 8;
}

void usb_status(Virtual_Module& m, const uint8_t*, size_t) {
    uint8_t* r = m.reply();
    r[0] = cpu(m).usb_status & 0xFF;
    r[1] = cpu(m).usb_status >> 8;
}

void message(Virtual_Module& m, const uint8_t*, size_t) {
    const std::string& t = cpu(m).message;
    m.reply(reinterpret_cast<const uint8_t*>(t.data()),
            std::min<size_t>(t.size(), Virtual_Module::REPLY_SIZE));
}

void purge(Virtual_Module& m, const uint8_t*, size_t) {
    ++cpu(m).purges;
}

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
    cpu(m).jtag[p[1] - JTAG_FIRST] = arg(p, n, 2);
}

}  // namespace

ZEVRA_SIM_EP1(0xB5, port_write);
ZEVRA_SIM_EP1(0xB6, port_write);
ZEVRA_SIM_EP1(0xB7, port_write);
ZEVRA_SIM_EP1(0xB8, port_write);
ZEVRA_SIM_EP1(0xB9, port_write);
ZEVRA_SIM_EP1(0xBB, port_read);
ZEVRA_SIM_EP1(0xBC, port_read);
ZEVRA_SIM_EP1(0xBD, port_read);
ZEVRA_SIM_EP1(0xBE, port_read);
ZEVRA_SIM_EP1(0xBF, port_read);
ZEVRA_SIM_EP1(0x14, status_word);
ZEVRA_SIM_EP1(0xDC, usb_status);
ZEVRA_SIM_EP1_SUB(0xE6, 0x04, message);
ZEVRA_SIM_EP1(0xEF, purge);
ZEVRA_SIM_EP1(0x50, gal_line);
ZEVRA_SIM_EP1(0x51, gal_line);
ZEVRA_SIM_EP1(0x52, gal_line);
ZEVRA_SIM_EP1(0x53, gal_line);
ZEVRA_SIM_EP1(0x54, gal_line);
ZEVRA_SIM_EP1(0x55, gal_state);
ZEVRA_SIM_EP1_SUB(0xC8, 0x0A, jtag);
ZEVRA_SIM_EP1_SUB(0xC8, 0x0B, jtag);
ZEVRA_SIM_EP1_SUB(0xC8, 0x0C, jtag);
ZEVRA_SIM_EP1_SUB(0xC8, 0x0D, jtag);

}  // namespace Sim
