// What the AWG download asks of the rest of its device object, one operation
// per request the engine makes of a sibling component: the device core, the
// waveform generator and its records, the user-page manager, run control, the
// ASIC lines, the USB CPU and the DAC controls. The device object forwards
// each to the component that owns it; tests stand in a recording double.
#pragma once

#include <cstdint>
#include <string>

namespace MOL {
class TP;
}

namespace MOL::AWG {

// The fields of a waveform record the engine reads.
struct AWG_Record {
    uint32_t code = 0;
    std::string name;
    uint32_t memory_depth = 16;
    uint32_t data_length = 16;
    uint32_t delay = 0;
    uint32_t marker_start[3] = {0, 0, 0};
    uint32_t marker_width[3] = {8, 8, 8};
    bool marker_enabled[3] = {true, true, true};
    bool marker_polarity[3] = {false, false, false};
    uint8_t ch = 0;
};

// The memory geometry held by run control.
struct AWG_Geometry {
    uint32_t mux_factor = 1;
    uint32_t ram_number = 1;
    uint32_t ram_word_loop = 1;
    uint32_t ram_control = 2;
    uint32_t ram_control_half_word = 0;
    uint32_t intnp_bit = 22;
};

class AWG_Ports {
  public:
    virtual ~AWG_Ports() = default;

    // ---- device core
    virtual uint32_t module_id() = 0;
    virtual uint32_t version_asic() = 0;
    virtual uint8_t channel_select() = 0;
    virtual uint32_t progress() = 0;
    virtual void set_progress(uint32_t p) = 0;
    virtual bool memory_dump() = 0;
    virtual void set_memory_dump(bool on) = 0;
    virtual std::string dump_directory() = 0;
    virtual std::string module_name() = 0;
    virtual uint32_t sn() = 0;                    // serial number of the identity record
    virtual uint32_t device_info_sn() = 0;        // serial number the module reported
    virtual uint8_t signature_intnp_delay() = 0;  // of the current signature record
    virtual bool user_control_exists(uint8_t ch) = 0;
    virtual uint32_t user_data_size(uint8_t ch) = 0;
    // How far the download got: the RAM streams it will send, each one as
    // it ends, and whether a stop holds the connection (the rest would go
    // nowhere, so the download leaves off).
    virtual void tally_begin(uint32_t /*streams*/) {}
    virtual void tally_stream_done() {}
    virtual bool transfers_held() { return false; }

    // ---- run control: geometry and the lines the download parks
    virtual AWG_Geometry geometry() = 0;
    virtual void set_bws0(uint32_t v) = 0;
    virtual void set_bws1(uint32_t v) = 0;
    virtual void ckrst(uint32_t v) = 0;
    virtual uint32_t vref() = 0;
    virtual uint32_t vref_write() = 0;
    virtual void module_vref(uint32_t mv) = 0;
    virtual uint32_t datan() = 0;
    virtual void module_datan(uint32_t mv) = 0;
    virtual uint8_t doff() = 0;
    virtual void set_doff(uint32_t on) = 0;
    virtual bool gal_rsel() = 0;
    virtual void module_gal_rsel(uint32_t v) = 0;
    virtual void multi_marker_enable(uint32_t n, bool on) = 0;
    virtual void multi_marker_polarity(uint32_t n, bool on) = 0;

    // ---- ASIC lines and INTNP settings
    virtual bool asic_pe() = 0;
    virtual void asic_set_pe(bool on) = 0;
    virtual bool asic_ck2s() = 0;
    virtual void asic_set_ck2s(bool on) = 0;
    virtual bool asic_ate() = 0;
    virtual void asic_set_ate(bool on) = 0;
    virtual uint32_t intnp_width() = 0;
    virtual uint32_t intnp_delay() = 0;

    // ---- USB CPU
    virtual uint32_t usb_status() = 0;

    // ---- DAC controls
    virtual void DAC_reset(uint32_t on) = 0;

    // ---- waveform generator
    virtual AWG_Record record() = 0;  // the current record
    virtual void set_real_length(uint32_t n) = 0;
    virtual void set_high_half_word(bool on) = 0;
    virtual void set_restart() = 0;  // bit 28 of the operation word
    virtual uint32_t wave_function(uint32_t ram, uint32_t address, uint32_t code) = 0;
    // The fast word path: computes every address's sample group once for
    // the download (n addresses); false when the generator's model offers no
    // such path, and the engine then takes the reference walk.
    virtual bool prepare_fast_words(uint32_t n, uint32_t code) = 0;
    // The words of RAM r at the current pass for addresses first ..
    // first+count-1, from the prepared groups.
    virtual void fast_ram_words(uint32_t r, uint32_t first, uint32_t count, uint32_t* words) = 0;
    virtual void release_fast_words() = 0;
    virtual uint32_t sample(uint32_t i) = 0;       // fc(i) of the current record
    virtual uint32_t marker_bits(uint32_t i) = 0;  // bit 0 marker, bit 1 marker2, bit 2 marker3
    virtual uint32_t function_mask() = 0;
    virtual uint32_t mask_bank(uint32_t k) = 0;
    virtual uint32_t mask_ram(uint32_t k) = 0;
    // Copies the current record into the channel record (0: wfa, 1: wfb),
    // sets the copy's channel, and writes both channel reports to the log.
    virtual void assign_channel_record(uint8_t ch) = 0;

    // ---- user pages
    virtual bool need_to_write_aux_upage() = 0;
    virtual void set_need_to_write_aux_upage(bool on) = 0;
    virtual uint32_t aux_upage_delay() = 0;
    virtual void set_aux_upage_delay(uint32_t d) = 0;
    virtual uint32_t aux_upage_length() = 0;
    virtual void ini_aux_upage(uint32_t delay, uint32_t length) = 0;
    virtual uint32_t total_pn() = 0;
    virtual bool ini_user_page(uint64_t words) = 0;  // true: out of uPages
    virtual void user_page_set_wf() = 0;             // attach the current record
    virtual void page_report() = 0;
    virtual void assign_ram(uint32_t r) = 0;
    virtual void rewind_user_page() = 0;
    virtual void is_control(bool on) = 0;
    virtual void write_word_stream(uint32_t word) = 0;
    // count words, as count write_word_stream calls.
    virtual void write_word_stream(const uint32_t* words, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) write_word_stream(words[i]);
    }
    virtual void flush() = 0;
    virtual void ini_gpio_user_page(uint32_t words) = 0;
    virtual void assign_ram_gpio_user_page(uint32_t r) = 0;
    virtual void rewind_gpio_user_page() = 0;
    virtual void write_word_stream_gpio_wf(TP& file, uint32_t word, uint8_t pass) = 0;
    virtual void conclude_gpio_wf(TP& file) = 0;
};

}  // namespace MOL::AWG
