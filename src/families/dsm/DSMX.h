// DSMX: the API class of the DDS-based DSM modules and the DST modules
// (product id 0x101, device categories 3 and 5). It owns a DSM_CLR device
// object, binds it (reloading the firmware of a module that needs it first),
// sorts the module into a model and adds the chirp, DDS-reset, marker, DST
// and mixed-mode members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DSM_Family_API.h"
#include "Property_Table.h"

namespace MOL {
namespace DSM {

class DSM_CLR;

class DSMX : public DSM_Family_API<Common_API_DSM, DSM_CLR> {
  public:
    const char* bus_families() const override { return "dsm dst"; }
    static constexpr const char* INI_FILE = "dsm_win0.ini";

    DSMX();
    ~DSMX() override;

    // Binding: firmware reload of a module whose firmware aux code is 255
    // (when its EEPROM option allows it), reopen, module steps, log
    // renaming, defaults.
    void ini(uint32_t sn);
    // Binding without the firmware check and without the defaults.
    void ini_special(uint32_t sn);
    void debugdump();
    // The generator's code for the sample at address.
    uint64_t memory_data(uint32_t address);

    void set_Clock_Frequency(double f);
    double get_Clock_Frequency() { return Common_API::get_Clock_Frequency(); }
    bool get_dds_reset_by_memory() const { return __dds_reset_by_memory; }
    void set_dds_reset_by_memory(bool b);
    void set_dds_reset(bool b);

    uint32_t get_RESET_T1();
    void set_RESET_T1(uint32_t v);
    uint32_t get_RESET_T2();
    void set_RESET_T2(uint32_t v);
    uint32_t get_RESET_T3();
    void set_RESET_T3(uint32_t v);

    // The DSM's one marker is marker 2 of the record.
    uint32_t get_marker_start() { return get_marker2_start(); }
    void set_marker_start(uint32_t v) { set_marker2_start(v); }
    uint32_t get_marker_width() { return get_marker2_width(); }
    void set_marker_width(uint32_t v) { set_marker2_width(v); }
    bool get_marker_enabled() { return get_marker2_enabled(); }
    void set_marker_enabled(bool b) { set_marker2_enabled(b); }
    bool get_marker_polarity() { return get_marker2_polarity(); }
    void set_marker_polarity(bool b) { set_marker2_polarity(b); }

    void set_reset_AB(bool b);
    void set_IQ_A(bool b);
    void set_IQ_B(bool b);
    void sync(bool b);
    void sync();
    void set_mixed_mode(bool m);

    // One property table for the class (public and internal rows).
    static const Property_Table<DSMX>& property_table();

    // =====================================================================
    // Internal tier: for the system's own front-end applications.
    // =====================================================================
    using Common_API::ini;
    void ini_default_value();
    void ini_WF_manager();
    void set_synci_delay(uint8_t d);
    void module_ini();      // the DSM module steps
    void categorize();      // the model table
    void categorize_rom();  // the firmware file of a module to reload

    bool __dds_reset_by_memory = false;

  protected:
    // For DST: the same object.
    struct For_DST {};
    explicit DSMX(For_DST);
    void dispose_family() override;
    uint64_t chirp_word(int n) override;
    void set_chirp_word(int n, uint64_t v) override;

  private:
    void construct();
    Waveform::WF* wf();
};

}  // namespace DSM

namespace DST {

// DST modules are driven through DSMX; this class cannot be built by clients.
class DST : public DSM::DSMX {
  private:
    DST();
};

}  // namespace DST
}  // namespace MOL
