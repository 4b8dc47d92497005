// SYN: the API class of the SYN synthesizers (product id 0x101, device
// category 6, model SYN_KA). It owns a SYN_CLR device object and maps its
// properties onto the SYN engine's load sequences.
#pragma once

#include <cstdint>
#include <string>

#include "Common_Module_API.h"
#include "Property_Table.h"

namespace MOL {
namespace SYN {

class SYN_CLR;

class SYN : public Common_API_SYN {
  public:
    const char* bus_families() const override { return "syn"; }
    const char* download_not_here() const override {
        return "nothing downloaded: SYN modules hold no waveform memory (the frequency and phase "
               "codes are set in their registers)";
    }
    static constexpr uint32_t PRODUCT_ID = 0x101;
    static constexpr const char* INI_FILE = "syn_win0.ini";

    SYN();
    ~SYN() override;

    void ini(uint32_t sn);
    // Family command entry with "SYN CMD: %s\n".
    void parser(const std::string& text);
    void set_reset(bool b);
    void set_frequency_code_cha(uint32_t v);
    void set_frequency_code_chb(uint32_t v);
    void set_phase_code_cha(uint32_t v);
    void set_phase_code_chb(uint32_t v);

    // One property table for the class (public and internal rows).
    static const Property_Table<SYN>& property_table();

    // =====================================================================
    // Internal tier: for the system's own front-end applications.
    // =====================================================================
    using Common_API::ini;
    void ini_default_value();
    void module_ini();  // the SYN module steps

    SYN_CLR* syn = nullptr;

  protected:
    void dispose_family() override;
};

}  // namespace SYN
}  // namespace MOL
