// Module-specific controls: the DST reset/IQ/modsel/sync bits, return-to-zero,
// the DSM_KB_4 sync-in delay (FPGA registers; nothing without an FPGA) and the
// analog and laser-driver settings sent as 0xCC commands.
#pragma once

#include <cstdint>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_FPGA;

class Module_Specific {
  public:
    Module_Specific(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga);

    void DST_set_reset(bool on);
    void DST_set_reset_A(bool on);
    void DST_set_reset_B(bool on);
    void DST_set_IQ_A(bool on);
    void DST_set_IQ_B(bool on);
    void DST_set_modsel_A(bool on);
    void DST_set_modsel_B(bool on);
    void DST_sync(bool on);
    void DST_sync();
    void DST_sync_A();
    void DST_sync_B();
    void RZ(uint32_t channel, bool on);
    void dsm_kb_4_dds_synci_delay(uint32_t d);

    // CC 01 / CC 02, channel, value low byte, value high byte (5 bytes).
    void AVC(uint32_t channel, uint32_t value);
    void DCTL(uint32_t channel, uint32_t value);
    // CC 01..04, value low byte, value high byte (4 bytes).
    void awg_ke_ladcc(uint32_t value);
    void awg_ke_ladly(uint32_t value);
    void awg_ke_lddduty(uint32_t value);
    void awg_ke_lddoc(uint32_t value);

  private:
    void specific(uint32_t sub, const uint32_t* values, uint32_t n);
    void channel_setting(uint32_t sub, uint32_t channel, uint32_t value);
    void value_setting(uint32_t sub, uint32_t value);

    USB::UIDC2& usb_;
    MY_LOG& log_;
    Module_FPGA& fpga_;
};

}  // namespace MOL
