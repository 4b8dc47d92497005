// Run control of the module: arm, trigger, loop, stop and restart playback,
// page selection, marker and interrupt outputs, byte-write strobes, the two
// reference voltages, the programmable-logic chip and its JTAG lines. Holds
// the host copies of what was last sent and the memory geometry the user pages
// and family engines use. Carries the multiplexer controls of Module_4MUX.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hardware/Module_4MUX.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_FPGA;

class Module : public Module_4MUX {
  public:
    // The commands of this component, in the order of its command table.
    enum class Run : uint8_t;

    Module(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga);

    void ready_for_restart();
    void set_doff(uint32_t on);
    void marker_enable(uint32_t v);
    void synci_enable(uint32_t v);
    void synco_enable(uint32_t v);
    void data_length_enable(uint32_t v);
    void trigger_auto(uint32_t v);
    uint32_t module_status();
    void set_sync_T1(uint32_t v);
    void set_sync_T2(uint32_t v);
    void set_loop_count(uint32_t v);
    void synci_ki(uint32_t v);
    void set_upage_count(uint32_t v);
    void set_kc1(uint32_t v);
    void module_flush();
    void module_vref(uint32_t mv);
    void module_datan(uint32_t mv);
    void module_vref_write(uint32_t mv);
    void module_page(uint32_t v);
    void set_upage_start(uint32_t v);
    void sleep(uint32_t v);
    void ckrst(uint32_t v);
    void intnp_oe(uint32_t v);
    void int5_oe(uint32_t v);
    void int5_sel(uint32_t v);
    void mrkoe(uint32_t v);
    void mrksel(uint32_t v);
    void mrkoe1(uint32_t v);
    void set_bwsl(uint32_t v);
    void set_bwsh(uint32_t v);
    void set_bws0(uint32_t v);
    void set_bws1(uint32_t v);
    void module_trigger();
    void multi_marker_enable(uint32_t n, bool on);
    void multi_marker_polarity(uint32_t n, bool on);
    void ddssel(uint32_t v);

    // Two-command run-control sequences (PE line, then the run command).
    void module_arm();
    void module_free_run();
    void module_restart();
    void module_slave(uint32_t v);
    void module_stop();

    // Programmable-logic chip and its JTAG port.
    void module_gal_rst(uint32_t v);
    void module_gal_pre(uint32_t v);
    void module_gal_rsel(uint32_t v);
    void module_gal_resel(uint32_t v);
    void module_gal_sesel(uint32_t v);
    uint32_t gal_state();
    bool gal_rsel();
    void module_gal_tms(uint32_t v);
    void module_gal_tck(uint32_t v);
    void module_gal_tdi(uint32_t v);
    void module_gal_tdo(uint32_t v);

    // Reference-voltage code: 256 * mV / 3300, truncated.
    static uint32_t vref_code(uint32_t mv);

    void debugdump(FILE* f) const;

    uint32_t status = 0;
    uint32_t loop_count = 0;
    uint32_t upage_count = 0;
    uint8_t doff = 0;
    uint32_t sync_T1 = 0;
    uint32_t sync_T2 = 0;
    uint32_t VREF = 0;
    uint32_t DATAN = 0;
    uint32_t VREF_write = 750;
    uint8_t mux_factor = 1;
    uint8_t intnp_bit = 22;
    uint16_t ram_control = 2;
    uint16_t ram_control_half_word = 0;
    uint16_t ram_word_loop = 1;
    uint16_t ram_number = 1;
    uint8_t cntrl[8] = {0};
    uint32_t op_generic0 = 0;
    uint32_t BWSL = 0;
    uint32_t BWSH = 0;

  private:
    uint8_t run(Run r, uint32_t a = 0, uint32_t b = 0);
    void sequence(Run second, uint32_t v);
};

}  // namespace MOL
