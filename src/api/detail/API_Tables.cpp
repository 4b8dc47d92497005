/*
 * Answers questions about a module from constant tables, so a new model or divider is mostly a new
 * row, not new code. The lookups walk their table from the top and stop at the first row that
 * fits, which makes row order part of the data. When no row fits, each lookup has its own
 * fallback: a null pointer, a default or the input unchanged. Nothing here keeps state, so calls
 * can come in any order. The two full-scale functions at the end use plain bit arithmetic instead
 * of a table.
 */
#include "api/detail/API_Tables.h"

#include "files/MODULE_ID.h"

namespace MOL {
namespace API_Tables {

namespace {

using F = Fpga_Setting;
using S = Sgn_Setting;

// subcat, aux range, id, name, first log line, VREF mV, mux, words/address,
// intnp bit, ram control, half word, ram number, word loop, RAM words,
// uPages, FPGA, EEPROM signatures, LCD.
constexpr AWG_Category AWG_ROWS[] = {
    {2, 0, 0, AWG_KA, "AWG_KA", nullptr, 800, 4, 16, KEEP, KEEP, KEEP, KEEP, KEEP, 0x100000, 16,
     F::Keep, S::Keep, false},
    {2, 2, 2, AWG_KB, "AWG_KB", nullptr, 800, 8, 64, 2, 5, 0, 6, KEEP, 0x100000, 16, F::Absent,
     S::Not_In_Eprom, false},
    {2, ANY, ANY, 1, "AWG", nullptr, 800, 4, 16, KEEP, KEEP, KEEP, KEEP, KEEP, 0x100000, 16,
     F::Keep, S::Keep, false},
    {3, 0, 0, DWG_KB_T, "DWG_KB_Tester", "DWG KB Tester\n", 800, 16, 64, 0, 2, 1, 6, 2, 0x80000, 8,
     F::Keep, S::Keep, false},
    {4, ANY, ANY, AWG_KB, "AWG_KB", nullptr, 800, 8, 32, 2, 5, 0, 6, KEEP, 0x100000, 16,
     F::Version_1, S::In_Eprom, false},
    {5, 1, 2, AWG_KE, "AWG_KE", nullptr, 800, 16, 64, 0, 2, 1, 6, 2, 0x80000, 16, F::Version_1,
     S::In_Eprom, true},
    {5, ANY, ANY, AWG_KE, "AWG_KE", nullptr, 800, 16, 64, 0, 2, 1, 6, 2, 0x80000, 8, F::Version_1,
     S::In_Eprom, false},
    {6, ANY, ANY, AWG_KD, "AWG_KD", nullptr, 1000, 4, 16, 2, 5, 0, 6, KEEP, 0x100000, 16,
     F::Version_1, S::In_Eprom, false},
    {8, 1, 1, AWG_KC, "AWG_KC", nullptr, 850, 8, 32, 0, 2, 1, 6, 2, 0x80000, 16, F::Version_1,
     S::In_Eprom, false},
    {8, ANY, ANY, AWG_KC, "AWG_KC", nullptr, 850, 8, 32, 0, 2, 1, 6, 2, 0x80000, 8, F::Version_1,
     S::In_Eprom, false},
};

struct Depth_Step {
    uint32_t asic_version;
    uint32_t limit;  // v <= limit; 0xFFFFFFFF closes the version's list
    const char* line;
};

// Limits must rise within a version, because the first one not below v wins. With 0x396 and v =
// 100, the limits 16 and 64 are too small and 256 gives "r2 3".
constexpr Depth_Step DEPTH_STEPS[] = {
    {0x396, 16, "r2 0"},          {0x396, 64, "r2 1"},      {0x396, 256, "r2 3"},
    {0x396, 1024, "r2 7"},        {0x396, 4096, "r2 F"},    {0x396, 16384, "r2 1F"},
    {0x396, 65536, "r2 3F"},      {0x396, 262144, "r2 7F"}, {0x396, 0xFFFFFFFFu, "r2 FF"},
    {0x3A2, 16, "r2 8"},          {0x3A2, 256, "r2 9"},     {0x3A2, 4096, "r2 B"},
    {0x3A2, 0xFFFFFFFFu, "r2 F"},
};

constexpr Over_Sampling OVER_SAMPLING[] = {
    {1, "@div 1", 1},
    {2, "@div 2", 2},
    {4, "@div 3", 4},
};
constexpr Over_Sampling OVER_SAMPLING_OTHER = {0, "@div 1", 1};

struct Record_Count {
    uint32_t module_id;
    uint32_t count;
};

constexpr Record_Count RECORD_COUNTS[] = {
    {AWG_KB, 41}, {AWG_KC, 41}, {AWG_KE, 41},   {AWG_KA, 26}, {AWG_KD, 26},
    {DSM_KA, 31}, {DSM_KB, 31}, {DSM_KB_4, 31}, {DSM_KD, 31}, {DST_KA, 21},
};
constexpr uint32_t RECORD_COUNT_OTHER = 128;

struct Readback_Scale {
    uint32_t module_id;
    int32_t aux_low;  // ANY or a range of aux values
    int32_t aux_high;
    bool doubled;  // false: halved
};

// Aux values outside these ranges, such as AWG_KC with aux 2, match no row and keep the measured
// clock.
constexpr Readback_Scale READBACK_SCALES[] = {
    {AWG_KA, ANY, ANY, false},
    {AWG_KD, ANY, ANY, false},
    {AWG_KC, 1, 1, true},
    {AWG_KE, 1, 2, true},
};

}  // namespace

// The rows are static, so the caller must not free them; count may be null.
const AWG_Category* awg_categories(size_t* count) {
    if (count) *count = sizeof AWG_ROWS / sizeof AWG_ROWS[0];
    return AWG_ROWS;
}

// Narrow aux rows must stand before the ANY row of their subcat: 5 with aux 1 takes the LCD row, 5
// with aux 3 the general one. Subcat 3 has no ANY row, so aux 1 there gives nullptr.
const AWG_Category* awg_category(uint32_t subcat, uint32_t aux) {
    for (const AWG_Category& row : AWG_ROWS)
        if (row.matches(subcat, aux)) return &row;
    return nullptr;
}

const char* memory_depth_line(uint32_t asic_version, uint32_t v) {
    for (const Depth_Step& step : DEPTH_STEPS)
        if (step.asic_version == asic_version && v <= step.limit) return step.line;
    return nullptr;
}

Over_Sampling over_sampling(int16_t rate) {
    for (const Over_Sampling& o : OVER_SAMPLING)
        if (o.rate == rate) return o;
    Over_Sampling other = OVER_SAMPLING_OTHER;
    // The caller gets its own rate back beside the divider really used: 3 returns rate 3, "@div 1"
    // and stored 1.
    other.rate = rate;
    return other;
}

uint32_t signature_record_count(uint32_t module_id) {
    for (const Record_Count& r : RECORD_COUNTS)
        if (r.module_id == module_id) return r.count;
    return RECORD_COUNT_OTHER;
}

uint32_t clock_readback_scaled(uint32_t module_id, uint32_t device_aux, uint32_t measured) {
    for (const Readback_Scale& s : READBACK_SCALES) {
        if (s.module_id != module_id) continue;
        if (s.aux_low != ANY && (static_cast<int64_t>(device_aux) < s.aux_low ||
                                 static_cast<int64_t>(device_aux) > s.aux_high))
            continue;
        // Integer arithmetic: halving 101 gives 50, and doubling wraps modulo 2^32.
        return s.doubled ? measured * 2u : measured / 2u;
    }
    return measured;
}

uint32_t full_scale_from_bits(int32_t count) {
    if (count <= 0) return 0;
    // Keeps the shift at 31 or less, since shifting a 32-bit value by 32 or more is undefined.
    if (count > 32) count = 32;
    return 1u << (count - 1);
}

// Counts the right shifts until the value is zero, undoing full_scale_from_bits for counts 1 to
// 32: 12 gives 2048, and 2048 gives 12 again.
int16_t full_scale_bits(uint32_t full_scale) {
    int16_t n = 0;
    while (full_scale != 0 && n < 32) {
        full_scale >>= 1;
        ++n;
    }
    return n;
}

}  // namespace API_Tables
}  // namespace MOL
