// Data tables behind the API classes: the AWG categorisation rows, the
// memory-depth lines by ASIC version, the over-sampling divider lines, the
// signature-record counts and the clock read-back scaling by module id.
// Each table is walked by one lookup below. Internal to the library (not
// installed with the public headers).
#pragma once

#include <cstddef>
#include <cstdint>

namespace MOL {
namespace API_Tables {

// ---- AWG categorisation -------------------------------------------------
// Key: device subcat, then device aux. The first matching row wins.
constexpr int32_t ANY = -1;   // aux: any value
constexpr int32_t KEEP = -1;  // geometry column: leave the value as it is

enum class Fpga_Setting : uint8_t { Keep, Absent, Version_1 };
enum class Sgn_Setting : uint8_t { Keep, In_Eprom, Not_In_Eprom };

struct AWG_Category {
    int32_t subcat;
    int32_t aux_low;   // ANY, or the first aux value of the row
    int32_t aux_high;  // last aux value of the row
    uint32_t module_id;
    const char* module_name;
    const char* first_log;  // written before the row is applied, or nullptr
    uint32_t vref_mv;
    int32_t mux_factor;
    int32_t word_per_address;
    int32_t intnp_bit;
    int32_t ram_control;
    int32_t ram_control_half_word;
    int32_t ram_number;
    int32_t ram_word_loop;
    uint32_t ram_words;
    uint32_t upages;
    Fpga_Setting fpga;
    Sgn_Setting sgn;
    bool lcd;

    bool matches(uint32_t s, uint32_t a) const {
        if (static_cast<int64_t>(s) != subcat) return false;
        if (aux_low == ANY) return true;
        return static_cast<int64_t>(a) >= aux_low && static_cast<int64_t>(a) <= aux_high;
    }
};

// Every row that names a module id also sets ASIC version 0x3A2.
constexpr uint32_t AWG_CATEGORY_ASIC_VERSION = 0x3A2;

// The row for a module's identity, or nullptr (the module keeps its settings).
const AWG_Category* awg_category(uint32_t subcat, uint32_t aux);
const AWG_Category* awg_categories(size_t* count);

// ---- memory depth ---------------------------------------------------------
// The interpreter line for memory depth v on a module of that ASIC version,
// or nullptr when the version has no table (nothing is sent).
const char* memory_depth_line(uint32_t asic_version, uint32_t v);

// ---- over-sampling rate -----------------------------------------------------
struct Over_Sampling {
    int16_t rate;      // the value asked for
    const char* line;  // the divider line sent
    int16_t stored;    // the value the getter then returns
};
// Rates 1, 2 and 4 have their own divider; any other rate runs as 1.
Over_Sampling over_sampling(int16_t rate);

// ---- signature records read from the EEPROM into the module's file ---------
// 41, 26, 31 or 21 by module id; 128 (every slot) for an id without a count.
uint32_t signature_record_count(uint32_t module_id);

// ---- clock read-back ---------------------------------------------------------
// The FPGA clock measurement scaled for the module: halved, doubled or kept.
uint32_t clock_readback_scaled(uint32_t module_id, uint32_t device_aux, uint32_t measured);

// ---- full-scale bit count ----------------------------------------------------
// Counts 1 to 32 give 1 << (count - 1); 0 or less gives 0; above 32 is taken
// as 32.
uint32_t full_scale_from_bits(int32_t count);
// The bit length of a full-scale value (0 for 0, at most 32).
int16_t full_scale_bits(uint32_t full_scale);

}  // namespace API_Tables
}  // namespace MOL
