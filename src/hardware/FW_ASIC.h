// Host copy of the waveform ASIC's control word (DI, K, REG0-REG2, CONF) and of
// its control lines, and the endpoint-1 commands that change them. The copies
// record what was sent, not what the ASIC holds.
#pragma once

#include <cstdint>
#include <cstdio>

namespace USB {
class UIDC2;
}

namespace MOL {

class FW_ASIC {
  public:
    explicit FW_ASIC(USB::UIDC2& usb);

    // ---- control-word writes (full 64-byte packets, see go)
    // Packet: byte 0 opcode, byte 1 operand bits 0-7, byte 2 bits 8-15,
    // byte 3 bits 16-17 in its bits 6-7, bytes 4-63 zero.
    void go(uint8_t opcode, uint32_t operand);
    void set_k(uint32_t v);
    void toggle_k();
    void set_conf(bool on);
    void set_di(uint32_t v);
    void set_di_low(uint32_t v);
    void set_di_hi(uint32_t v);
    void set_reg0(uint32_t v);
    void set_reg1(uint32_t v);
    void set_reg2(uint32_t v);
    void set_mode(bool on, int bit);
    void cycle_k(uint32_t n);
    void kbus(bool on);

    // ---- control lines (three-byte command packets)
    void ie(bool on);
    void reset(bool on);
    void stop(bool on);
    void wr(bool on);
    void ate(bool on);
    void ke(bool on);
    void div(uint32_t v);
    void ks(bool on);
    void hspc(bool on);
    void hstc(bool on);
    void rpss(bool on);
    void ck2s(bool on);
    void ckie(bool on);
    void pe(bool on);
    void set_null(uint32_t v);
    // Sets the initial page, then resets the ASIC with PE held off.
    void ip(uint32_t page);

    // ---- status (0xC8)
    uint8_t asic_status();
    void asic_reset_status();
    void asic_reset_into();
    int16_t asic_reg_status(uint32_t r);

    void debugdump(FILE* f) const;

    uint32_t DI = 0;
    uint32_t K = 0;
    uint32_t REG0 = 0;
    uint32_t REG1 = 0;
    uint32_t REG2 = 0;
    bool CONF = false;
    bool RESET = false;
    bool STOP = false;
    bool ATE = false;
    bool KE = false;
    bool WR = false;   // write strobe
    uint32_t DIV = 0;  // clock divider (dumped as "WR")
    uint32_t IE = 0;
    bool CKIE = false, KS = false, HSTC = false, HSPC = false, PE = false, CK2S = false,
         RPSS = false;
    uint16_t IP = 0;  // initial page
    uint32_t intnp_delay = 12;
    uint32_t intnp_width = 1;

  private:
    enum class Line : uint8_t;
    void line(Line l, uint32_t value);
    uint8_t status_read(uint8_t sub, bool with_arg, uint32_t arg);

    USB::UIDC2& usb_;
};

}  // namespace MOL
