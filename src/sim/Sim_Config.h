// The virtual module, as a client selects it: the model table and the
// configuration of the virtual bus. Installed as <zevra/Sim_Config.h>.
//
// Selected by ZEVRA_SIM, a comma-separated list of MODEL:SN[:key=value...]
// entries (e.g. "AWG_KE:7,DSM_KB:3" or "AWG_KE:7:aux=3"), or from code with
// Sim::configure. While it is configured, discovery sees exactly these
// modules in this order, and time is virtual (MOL::Time_Source).
//
// Keys: aux=, cat=, subcat=, pid=, vid=, fwaux=, fwcat=, fwver=, fwsubver=,
// name=, alias=, fwname=, fwalias= (numbers decimal or 0x hex, bytes 0..255,
// ids 0..0xFFFF), fault= (faults on the wire, see "Faults on the wire" in
// src/sim/README.md; may be given several times), plus the keys
// subsystems register (Sim::register_entry_key).
// SN is 0..255; "SN>MODEL" names what the module becomes after its firmware
// load (Identity::after_load), e.g. "FX2:7>AWG_KE" (key form: after=MODEL,
// "FX2:7:after=AWG_KE"). The model table is
// Sim::models().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Sim {

// One row of the model table: the identity a fresh module of that model
// reports (serial number from the entry).
struct Model_Row {
    const char* model;
    uint16_t vid;
    uint16_t pid;
    uint8_t cat, subcat, aux;
    const char* note;  // which categorisation row it stands for
};
const Model_Row* models(size_t& count);
// Replaces the configured modules by the entries. On a malformed entry
// nothing changes, false is returned and *error (when given) names the entry
// and the fault. An empty text configures the virtual bus with no module.
bool configure(const std::string& entries, std::string* error = nullptr);
// Forgets every module and switches the virtual bus off (the environment is
// not read again afterwards).
void reset();
// True while the virtual bus serves discovery (configured from code or from
// ZEVRA_SIM, which is read on the first call).
bool active();

// What a configured module's waveform memory holds: n words from address of
// SRAM sram, of the low (half 0) or high half (half 1) of the two-pass AWG
// models, as the SRAM port sent them (24-bit transfer words; 0 where nothing
// was written), into out[0..n). The module is the first with serial number
// sn and, unless pid is 0, product id pid. False, with out untouched, when
// there is no such module or sram or half is out of range.
bool sram_words(uint32_t sn, uint16_t pid, int sram, int half, uint32_t address, uint32_t n,
                uint32_t* out);
// The number of SRAMs sram_words reads (0 .. sram_count() - 1).
int sram_count();

// Why the last configuration from ZEVRA_SIM failed ("" when it did not).
const std::string& last_error();

}  // namespace Sim
