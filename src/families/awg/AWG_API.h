// AWG_API: the API class of the arbitrary-waveform generators (AWG and DWG
// models, product id 0x100). It creates the AWG device object, binds it to a
// module by serial number, sorts the module into a model from the identity
// it reports (the categorisation), and adds the AWG-only members: the DAC
// controls, the generator's parameters and styles, and the clock additions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Common_Module_API.h"
#include "Property_Table.h"
#include "Sample_File.h"

namespace MOL {

class AWG_Device_Access;

namespace AWG {

class AWG_CLR;

class AWG_API : public Common_API_AWG {
  public:
    const char* bus_families() const override { return "awg"; }
    static constexpr uint32_t PRODUCT_ID = 0x100;
    static constexpr const char* INI_FILE = "awg_win.ini";

    // Builds the AWG device object and runs the construction steps; nothing
    // is bound yet.
    AWG_API();
    ~AWG_API() override;

    // Binds to the module with product id 0x100 and serial number sn:
    // device_ini, the AWG module steps, the common tail, log renaming,
    // DAC reset.
    void ini(int32_t sn);
    using Common_API::debugdump;  // the dump into an open file stays reachable
    void debugdump();
    double get_Clock_Frequency() { return Common_API::get_Clock_Frequency(); }
    // The common clock setting, then the DAC select (and the AWG_KC / AWG_KE
    // additions) from the signature record of the new clock.
    void set_Clock_Frequency(double f);
    void set_avc_a(uint32_t v);
    void set_avc_b(uint32_t v);
    void set_dctl_a(uint32_t v);
    void set_dctl_b(uint32_t v);
    void set_rz_a(bool b);
    void set_rz_b(bool b);
    // Style queries: the generator's own texts (valid while this object
    // lives). Codes outside the style table read as "Unknown" with no
    // parameters; a parameter index at or above the count reads as "" and
    // type 0.
    std::string waveform_style(uint32_t code);
    uint32_t waveform_specific_parameter_n(uint32_t code);
    std::string waveform_specific_parameter_name(uint32_t code, uint32_t i);
    uint8_t waveform_specific_parameter_type(uint32_t code, uint32_t i);

    // Makes samples of the client's own the current waveform, ready for
    // download(): codes are DAC codes (0 to upload_code_limit()); samples
    // are levels in -1..1, scaled to the DAC's full range (-1 is code 0, 1
    // the largest code); markers (nullptr: none, the record's marker windows
    // stay) holds markers 1 to 3 of each sample in bits 0 to 2. The count
    // must be at most upload_length_limit(). The samples go into the user
    // data of the current channel (channel_select); the record takes the
    // user-defined code (256), the data length and the memory depth. False
    // when refused: nothing changed, get_last_error() says why.
    bool upload(const int16_t* codes, uint64_t count, const uint8_t* markers = nullptr);
    bool upload(const double* samples, uint64_t count, const uint8_t* markers = nullptr);
    // The samples of a sample file (read_sample_file), codes or levels,
    // with its markers when it has them.
    bool upload(const Sample_File& file);
    // What read_sample_file needs to turn a .uda file's values into this
    // module's codes: the module clock and the DAC's full scale.
    Sample_File_Setup sample_file_setup();
    // The largest DAC code of the module (4095 for the 12-bit DACs).
    uint32_t upload_code_limit();
    // The most samples an upload may hold: what the free uPages (and those
    // of the current user page, which the download reuses) take after the
    // record's delay.
    uint64_t upload_length_limit();

    // One property table for the class (public and internal rows).
    static const Property_Table<AWG_API>& property_table();

    // =====================================================================
    // Internal tier: for the system's own front-end applications.
    // =====================================================================
    using Common_API_AWG::ini;
    void ini(uint32_t pid, uint16_t sn);  // binding with a product id
    void ini_special(uint32_t sn);        // binding without the module steps
    void module_ini();                    // the AWG module steps
    void categorize();
    void ini_WF_manager();
    // Family command entry: cut to 1023 characters, the last character (the
    // front-end's line feed) removed, then the AWG front parser, the
    // "AWG CMD: %s\n" line in the command log, and update.
    void parser(const std::string& text);
    uint64_t memory_data(uint32_t address);
    // Markers 1 to 3 of that sample of the current waveform in bits 0 to 2,
    // as the generator computes them (0 when nothing is bound).
    uint8_t memory_markers(uint32_t address);
    // The memory a download of the current waveform leaves on the bound
    // module, as the host computes it (AWG_API_Memory.cpp): the transfer
    // words [pass][RAM][address] of every RAM, the INTNP marker included
    // (zeros in the RAMs of the other channel, which a download on the
    // two-channel models leaves alone); passes, rams and addresses give the
    // shape (all 0 when unbound, or when the record needs more words per RAM
    // than the module's memory holds).
    std::vector<uint32_t> memory_image(uint32_t& passes, uint32_t& rams, uint32_t& addresses);
    void dump_stream();
    int16_t get_wv_full_scale();
    void set_wv_full_scale(int16_t bits);  // 0 or less: 0; above 32: as 32
    double get_wv_scaling_factor();
    void set_wv_scaling_factor(double v);
    bool get_isinc_on();
    void set_isinc_on(bool b);
    uint8_t get_window();
    void set_window(uint8_t w);
    double get_isinc_scaling_factor();
    void set_isinc_scaling_factor(double v);
    double get_isinc_freq_scaling_factor();
    void set_isinc_freq_scaling_factor(double v);
    void set_para_u(int32_t i, uint64_t x);
    void set_para_d(int32_t i, double x);
    uint64_t get_para_u(int32_t i);
    double get_para_d(int32_t i);
    uint32_t para_n();
    std::string para_name(uint32_t i);
    uint32_t para_width(uint32_t j);
    uint8_t waveform_parameter_type(uint32_t i);
    std::string style();
    std::string style(uint32_t code);
    bool get_need_list();
    bool get_need_double();
    void para_grid_ini(uint32_t x, uint32_t y);
    void para_grid_assign(uint32_t x, uint32_t y, double z);
    using Common_API::get_name;
    std::string get_name();  // "Garbage"
    void set_dac_sel(uint8_t v);
    void set_dac_sel_offset(uint8_t v);
    void set_mux_sel(uint8_t v);
    void set_awg_ke_lapol(bool b);
    void set_awg_ke_ladcc(uint32_t v);
    void set_awg_ke_ladly(uint32_t v);
    void set_awg_ke_lddduty(uint32_t v);
    void set_awg_ke_lddoc(uint32_t v);

    MOL_Common_Parser* awg = nullptr;  // the AWG device object (also `device`)

  protected:
    // For a device object made elsewhere (tests): the construction steps
    // with that device and its AWG parts.
    AWG_API(std::unique_ptr<MOL_Common_Parser> device_object,
            std::unique_ptr<AWG_Device_Access> parts);
    void dispose_family() override;

  private:
    explicit AWG_API(AWG_CLR* device_object);  // takes ownership
    bool upload_refused(uint64_t count, std::string& why);
    bool upload_words(const std::vector<uint32_t>& codes, const uint8_t* markers);
    void construct();
    std::unique_ptr<AWG_Device_Access> parts_;
};

}  // namespace AWG
}  // namespace MOL
