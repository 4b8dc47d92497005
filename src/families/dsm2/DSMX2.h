// DSMX2: the API class of the DSM2 modules (product id 0x101, device
// category 4, model DSM_KC). It owns a DSM2_CLR device object and forwards
// its properties to the DSM2 engine's registers; the data length is worked
// out again after every chirp setter.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "DSM_Family_API.h"
#include "Property_Table.h"

namespace MOL {
namespace DSM2 {

class DSM2_CLR;

class DSMX2 : public DSM_Family_API<Common_API_DSM2, DSM2_CLR> {
  public:
    const char* bus_families() const override { return "dsm2"; }
    const char* download_not_here() const override {
        return "nothing downloaded: DSM2 modules hold no waveform memory (the chirp is set in "
               "their registers)";
    }
    static constexpr const char* INI_FILE = "dsm2_win0.ini";

    DSMX2();
    ~DSMX2() override;

    void ini(uint32_t sn);

    bool get_is_with_full_length_marker();
    bool get_is_with_level_control() const { return with_level_control; }

    void set_free_run(bool b);
    void set_arm(bool b);
    void set_abort(bool b);
    void set_triangle_chirp(bool b);
    void set_level_control_chirp(bool b);
    void set_level_control_upward_marker(bool b);
    void set_level_control_downward_marker(bool b);
    void set_ddsrst(bool b);

    uint64_t get_reset_t1();
    void set_reset_t1(uint64_t v);
    uint64_t get_reset_t2();
    void set_reset_t2(uint64_t v);
    uint64_t get_reset_t3();
    void set_reset_t3(uint64_t v);
    bool get_marker_enable();
    void set_marker_enable(bool b);
    bool get_marker_polarity();
    void set_marker_polarity(bool b);
    uint32_t get_marker_start();
    void set_marker_start(uint32_t v);
    uint32_t get_marker_width();
    void set_marker_width(uint32_t v);
    uint32_t get_datalength();
    void set_datalength(uint32_t v);
    // "!datan %d\n" straight to the device class's front function: the DSM2
    // module takes its strobe reference through the DATAN line (kept on
    // purpose).
    void set_strobe_vref(uint32_t mv);

    // One property table for the class (public and internal rows).
    static const Property_Table<DSMX2>& property_table();

    // =====================================================================
    // Internal tier: for the system's own front-end applications.
    // =====================================================================
    using Common_API::ini;
    void ini_default_value();
    void ini_WF_manager();
    void module_ini();  // the DSM2 module steps

    bool with_level_control = false;

  protected:
    // After each chirp word: the data length worked out again.
    uint64_t chirp_word(int n) override;
    void set_chirp_word(int n, uint64_t v) override;

  private:
    // After each chirp setter: the data length (and, for short chirps, the
    // marker width) from the three chirp words.
    // Kept as spelled: claculate_datalength, the operation's name as the
    // system spells it.
    void claculate_datalength();
};

}  // namespace DSM2
}  // namespace MOL
