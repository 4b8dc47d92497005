// DSMX: the API class of the DDS-based DSM modules and the DST modules
// (product id 0x101, device categories 3 and 5). It owns a DSM_CLR device
// object, binds it (reloading the firmware of a module that needs it first),
// sorts the module into a model and adds the chirp, DDS-reset, marker, DST
// and mixed-mode members.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common_Module_API.h"
#include "Property_Table.h"

namespace MOL {
namespace DSM {

class DSM_CLR;

class DSMX : public Common_API_DSM {
public:
    static constexpr uint32_t PRODUCT_ID = 0x101;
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
    // Family command entry: the line (without the front-end's last
    // character, cut to 1023) to the DSM front function, "DSM CMD: %s\n" to
    // the command log, update.
    void parser(const std::string& text);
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
    uint64_t get_chirp1();
    void set_chirp1(uint64_t v);
    uint64_t get_chirp2();
    void set_chirp2(uint64_t v);
    uint64_t get_chirp3();
    void set_chirp3(uint64_t v);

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
    void log_comments(const std::string& text);  // at most 255 characters
    void set_synci_delay(uint8_t d);
    void module_ini();     // the DSM module steps
    void categorize();     // the model table
    void categorize_rom(); // the firmware file of a module to reload

    DSM_CLR* dsm = nullptr;  // the device object (also `device`)
    bool __dds_reset_by_memory = false;

protected:
    // For DST: the same object.
    struct For_DST {};
    explicit DSMX(For_DST);
    void dispose_family() override;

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
