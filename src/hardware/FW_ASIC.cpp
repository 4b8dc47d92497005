/*
 * Changes the waveform ASIC's control word and control lines through endpoint-1 commands while
 * keeping host copies of most values. Control-word setters update their copy first and pass it to
 * go, which spreads the operand over a 64-byte packet. Control lines take the shorter route
 * through line and cpu_command1. REG0 is shared by both routes, because ke also mirrors its state
 * into one of that register's bits. Status queries are the part that reads from the device, one
 * reply per query.
 */
#include "hardware/FW_ASIC.h"

#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

// Where the operand of a control-word write goes: packet byte, operand shift,
// operand mask, position inside the byte.
struct Operand_Slot {
    uint8_t byte;
    uint8_t shift;
    uint8_t mask;
    uint8_t place;
};
// The three slots carry operand bits 0-7, 8-15 and 16-17. Operand 0x2ABCD gives byte 1 = CD, byte
// 2 = AB and byte 3 = 2 << 6 = 80; higher operand bits are dropped.
constexpr Operand_Slot GO_LAYOUT[] = {
    {1, 0, 0xFF, 0},
    {2, 8, 0xFF, 0},
    {3, 16, 0x03, 6},
};

constexpr uint8_t GO_K = USB::ep1_byte("ASIC K write"), GO_CONF = USB::ep1_byte("ASIC CONF write"),
                  GO_DI = USB::ep1_byte("ASIC DI write"), GO_REG = USB::ep1_byte("ASIC REG write"),
                  GO_CYCLE_K = USB::ep1_byte("ASIC K cycling"),
                  KBUS = USB::ep1_byte("ASIC K bus enable");
constexpr uint8_t STATUS_CMD = USB::ep1_byte("ASIC status");
// 18 bits, the width that GO_LAYOUT can carry.
constexpr uint32_t DI_MASK = 0x3FFFF;
constexpr int KE_MIRROR_BIT = 3;  // REG0 bit that mirrors KE

}  // namespace

// Command bytes of the control lines.
enum class FW_ASIC::Line : uint8_t {
    IE = USB::ep1_byte("ASIC IE line"),
    RESET = USB::ep1_byte("ASIC reset line"),
    STOP = USB::ep1_byte("ASIC stop line"),
    WR = USB::ep1_byte("ASIC write line"),
    ATE = USB::ep1_byte("ASIC ATE line"),
    KE = USB::ep1_byte("ASIC KE line"),
    DIV = USB::ep1_byte("ASIC divider line"),
    KS = USB::ep1_byte("ASIC KS line"),
    HSPC = USB::ep1_byte("ASIC HSPC line"),
    HSTC = USB::ep1_byte("ASIC HSTC line"),
    RPSS = USB::ep1_byte("ASIC RPSS line"),
    CK2S = USB::ep1_byte("ASIC CK2S line"),
    CKIE = USB::ep1_byte("ASIC CKIE line"),
    PE = USB::ep1_byte("ASIC PE line"),
    NUL = USB::ep1_byte("ASIC null line"),
    IP = USB::ep1_byte("ASIC initial page"),
};

FW_ASIC::FW_ASIC(USB::UIDC2& usb) : usb_(usb) {}

void FW_ASIC::go(uint8_t opcode, uint32_t operand) {
    // Zero-filled because the loop ORs the operand into place and the whole 64 bytes are sent.
    uint8_t packet[64] = {0};
    packet[0] = opcode;
    for (const Operand_Slot& s : GO_LAYOUT)
        packet[s.byte] |= static_cast<uint8_t>(((operand >> s.shift) & s.mask) << s.place);
    usb_.write_EP1(packet, sizeof(packet));
}

void FW_ASIC::set_k(uint32_t v) {
    K = v != 0 ? 1 : 0;
    go(GO_K, K);
}

void FW_ASIC::toggle_k() {
    // Flips the host copy, not a value read from the ASIC, so the result is right only while every
    // K change goes through set_k.
    set_k(K ? 0 : 1);
}

void FW_ASIC::set_conf(bool on) {
    CONF = on;
    go(GO_CONF, on ? 1 : 0);
}

void FW_ASIC::set_di(uint32_t v) {
    DI = v & DI_MASK;
    go(GO_DI, DI);
}

void FW_ASIC::set_di_low(uint32_t v) {
    // Replaces bits 0-7 and resends the whole word: DI 0x2ABCD with v 0x11 becomes 0x2AB11.
    DI = (DI & ~0xFFu) | (v & 0xFF);
    go(GO_DI, DI);
}

void FW_ASIC::set_di_hi(uint32_t v) {
    // Same for bits 8-15: DI 0x2ABCD with v 0x11 becomes 0x211CD. Bits 16 and 17 can be changed
    // through set_di alone.
    DI = (DI & ~0xFF00u) | ((v & 0xFF) << 8);
    go(GO_DI, DI);
}

void FW_ASIC::set_reg0(uint32_t v) {
    REG0 = v & 0xFF;
    go(GO_REG, REG0);
}

void FW_ASIC::set_reg1(uint32_t v) {
    REG1 = v & 0xFF;
    // The three registers share one opcode, and operand bits 8-9 select which is written: v 0x5A
    // goes out as 0x15A, so byte 1 = 5A and byte 2 = 01.
    go(GO_REG, 0x100 + REG1);
}

void FW_ASIC::set_reg2(uint32_t v) {
    REG2 = v & 0xFF;
    go(GO_REG, 0x200 + REG2);
}

void FW_ASIC::set_mode(bool on, int bit_n) {
    // Changes one bit of the copy, then sends the full register, so the other bits keep their last
    // recorded values. set_reg0 keeps 8 bits, which limits bit_n to 0-7.
    set_bit(&REG0, bit_n, on);
    set_reg0(REG0);
}

void FW_ASIC::cycle_k(uint32_t n) {
    // The count passes through go like any operand, so at most 0x3FFFF cycles can be requested in
    // one call.
    go(GO_CYCLE_K, n);
}

void FW_ASIC::kbus(bool on) {
    uint8_t packet[64] = {0};
    packet[0] = KBUS;
    packet[1] = on ? 1 : 0;
    usb_.write_EP1(packet, sizeof(packet));
}

// ---------------------------------------------------------------- lines

void FW_ASIC::line(Line l, uint32_t value) {
    usb_.cpu_command1(static_cast<uint8_t>(l), value);
}

void FW_ASIC::ie(bool on) {
    line(Line::IE, on);
    IE = on;
}
void FW_ASIC::reset(bool on) {
    line(Line::RESET, on);
    RESET = on;
}
void FW_ASIC::stop(bool on) {
    line(Line::STOP, on);
    STOP = on;
}
void FW_ASIC::wr(bool on) {
    line(Line::WR, on);
    WR = on;
}
void FW_ASIC::ate(bool on) {
    ATE = on;
    line(Line::ATE, on);
}
void FW_ASIC::ke(bool on) {
    line(Line::KE, on);
    KE = on;
    // Updates the copy without sending REG0. A later set_mode resends the whole register, and
    // without this mirror it would carry an outdated KE bit.
    set_bit(&REG0, KE_MIRROR_BIT, on);
}
void FW_ASIC::div(uint32_t v) {
    line(Line::DIV, v & 0xFF);
    DIV = v;
}
void FW_ASIC::ks(bool on) {
    line(Line::KS, on);
    KS = on;
}
void FW_ASIC::hspc(bool on) {
    line(Line::HSPC, on);
    HSPC = on;
}
void FW_ASIC::hstc(bool on) {
    line(Line::HSTC, on);
    HSTC = on;
}
void FW_ASIC::rpss(bool on) {
    line(Line::RPSS, on);
    RPSS = on;
}
void FW_ASIC::ck2s(bool on) {
    line(Line::CK2S, on);
    CK2S = on;
}
void FW_ASIC::ckie(bool on) {
    line(Line::CKIE, on);
    CKIE = on;
}
void FW_ASIC::pe(bool on) {
    line(Line::PE, on);
    PE = on;
}
void FW_ASIC::set_null(uint32_t v) {
    line(Line::NUL, v & 0xFF);
}

void FW_ASIC::ip(uint32_t page) {
    line(Line::IP, page & 0xFF);
    IP = static_cast<uint16_t>(page);
    // PE is saved before it is forced off, because pe(false) overwrites the copy. The reset pulse
    // must fall between the two pe calls, and the last one puts the caller's setting back on the
    // line.
    bool saved = PE;
    pe(false);
    reset(true);
    reset(false);
    pe(saved);
}

// ---------------------------------------------------------------- status

uint8_t FW_ASIC::status_read(uint8_t sub, bool with_arg, uint32_t arg) {
    // The register query needs its number as a second argument; the plain status query sends just
    // the sub-command.
    if (with_arg)
        usb_.cpu_command2(STATUS_CMD, sub, arg);
    else
        usb_.cpu_command1(STATUS_CMD, static_cast<uint32_t>(sub));
    uint8_t reply[64] = {0};
    usb_.read_EP1(reply);
    // The status value is byte 1 of the reply. If the read leaves the zeroed buffer untouched, the
    // result is 0.
    return reply[1];
}

uint8_t FW_ASIC::asic_status() {
    return status_read(USB::ep1_sub("ASIC status"), false, 0);
}
void FW_ASIC::asic_reset_status() {
    // Sends without reading, unlike asic_status, so no reply is awaited here.
    usb_.cpu_command1(STATUS_CMD, static_cast<uint32_t>(USB::ep1_sub("ASIC reset status")));
}
void FW_ASIC::asic_reset_into() {
    usb_.cpu_command1(STATUS_CMD, static_cast<uint32_t>(USB::ep1_sub("ASIC reset into")));
}
int16_t FW_ASIC::asic_reg_status(uint32_t r) {
    // The byte is widened from unsigned, so the result is 0 to 255 and never negative.
    return status_read(USB::ep1_sub("ASIC register status"), true, r);
}

void FW_ASIC::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "FW_ASIC");
    debugdump_content(f, "DI", DI);
    debugdump_content(f, "K", K);
    debugdump_content(f, "REG0", REG0);
    debugdump_content(f, "REG1", REG1);
    debugdump_content(f, "REG2", REG2);
    debugdump_content(f, "CONF", CONF);
    debugdump_content(f, "RESET", RESET);
    debugdump_content(f, "STOP", STOP);
    debugdump_content(f, "ATE", ATE);
    debugdump_content(f, "WR",
                      DIV);  // Kept as spelled: the divider under "WR", the dump's fixed layout
    debugdump_content(f, "KE", KE);
    debugdump_end(f, "FW_ASIC");
}

}  // namespace MOL
