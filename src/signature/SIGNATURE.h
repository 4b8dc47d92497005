// SIGNATURE: the analog and timing settings a module needs at one clock
// frequency, with its two packed words, its 8-byte and 32-byte EEPROM forms
// and its line in the signature file.
//
// Some bits depend on the module model. The model is a process-wide context
// (module type, sub-type and AUX code) shared by every record; the API object
// sets it whenever it sets the module type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace MOL {

class SIGNATURE {
  public:
    static constexpr int AUX_WORDS = 8;
    static constexpr size_t EPROM_SIZE = 8;
    static constexpr size_t EPROM_AUX_SIZE = 32;

    // ---- process-wide module context
    static uint32_t module_id;          // MODULE_ID of the model
    static uint32_t module_id_sub;      // module sub-type
    static uint32_t module_device_aux;  // AUX code of the device
    static void set_module_context(uint32_t id, uint32_t device_aux) {
        module_id = id;
        module_device_aux = device_aux;
    }

    // ---- fields, in the order of the debug dump
    uint8_t rsel = 0, resel = 0, sesel = 0;
    uint8_t dll = 0;
    uint8_t ck2s = 0;
    uint8_t tc[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint16_t freq = 1000;  // MHz
    uint8_t vref = 43;
    uint8_t datan = 58;
    uint8_t ate = 1;
    uint8_t sel = 0;
    uint8_t intnp_delay = 8;
    uint8_t dds_synci_delay = 0;       // DSM_KB_4
    uint8_t la_pol = 0;                // AWG_KE
    uint8_t mux_sel = 0;               // AWG_KE
    uint8_t la_dcc = 0;                // AWG_KE
    uint8_t la_dly = 0;                // AWG_KE
    uint8_t ldd_duty = 0, ldd_oc = 0;  // AWG_KE with AUX code 2 or more
    uint8_t sel_offset = 0;            // AWG_KC
    uint32_t u0 = 0, u1 = 0;
    uint32_t aux[AUX_WORDS] = {0, 0, 0, 0, 0, 0, 0, 0};
    int32_t aux_count = AUX_WORDS;

    // A new record's words already hold its default fields, so a file line
    // that lacks words reads as the defaults.
    SIGNATURE() { pack(); }

    // Fields -> u0, u1 (and the low half of aux[0] where the model has it).
    void pack();
    // u0, u1, aux[0] -> fields.
    void unpack();
    // 8-byte EEPROM slot form. Bytes 5 and 6 are left as they are for
    // AWG_KC and DSM_KB_4.
    void pack_eprom(uint8_t* bytes8) const;
    // Sets the fields the slot carries; freq is the caller's (slot x 100).
    void unpack_eprom(const uint8_t* bytes8);
    void pack_eprom_aux(uint8_t* bytes32) const;
    void unpack_eprom_aux(const uint8_t* bytes32);

    // Parses up to ten hexadecimal words (u0, u1, aux[0..7]) from a file
    // line; words the line lacks keep their values. Returns how many were
    // read. A line of exactly one word sets resel to NOT ate.
    int read_in(const char* line);
    // One signature-file line (packs first so the words match the fields).
    void save(FILE* f);
    // One report line (packs first).
    void report(FILE* f);
    void debugdump(FILE* f) const;

    // The model conditions the packing rows depend on.
    enum class Model : uint8_t { ANY, KC, KE, KB4, KE_AUX2 };
    bool model_is(Model m) const;
};

}  // namespace MOL
