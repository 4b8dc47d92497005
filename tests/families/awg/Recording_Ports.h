// A stand-in for the device object behind AWG_Ports: it records every request
// the engine makes as one text event and answers with settable values. The
// generator's RAM word is a fixed function of RAM, address, code and pass.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "families/awg/AWG_Ports.h"
#include "families/awg/AWG_Model.h"
#include "files/TP.h"

namespace awg_test {

// A test sets the answer fields, runs the engine on this object, then reads events, streams and
// the counters. Several setters also store their value, so the engine reads back what it wrote.
// Some requests leave no event, among them the rewinds, flush and set_high_half_word.
class Recording_Ports : public MOL::AWG::AWG_Ports {
  public:
    // Geometry and id of one row of the model table.
    void use_model(const MOL::AWG::AWG_Model& m) {
        // Only the id and the geometry come from the row; name and asic keep their values and have
        // to be set separately where a test depends on them.
        id = m.module_id;
        geo.mux_factor = m.mux_factor;
        geo.ram_number = m.ram_number;
        geo.ram_word_loop = m.ram_word_loop;
        geo.ram_control = m.ram_control;
        geo.ram_control_half_word = m.ram_control_half_word;
        geo.intnp_bit = m.intnp_bit;
    }
    // Being static, it lets a test work out an expected word without an object. The result is cut
    // to 18 bits: RAM 1, address 2, code 0 gives 0x9E37 ^ 0x5E2 = 0x9BD5, and 0x23BD5 for the high
    // half word.
    static uint32_t word_of(uint32_t ram, uint32_t address, uint32_t code, bool high) {
        return ((ram * 0x9E37u) ^ (address * 0x2F1u) ^ (code << 3) ^ (high ? 0x2A000u : 0u)) &
               0x3FFFFu;
    }
    std::string ev(const std::string& what) {
        events.push_back(what);
        return what;
    }
    // Formats with a single %u are fine, since snprintf ignores surplus arguments. Text beyond 95
    // characters is cut.
    std::string ev(const char* fmt, uint32_t a, uint32_t b = 0) {
        char buf[96];
        std::snprintf(buf, sizeof buf, fmt, a, b);
        return ev(std::string(buf));
    }
    size_t count(const std::string& e) const {
        size_t c = 0;
        for (const auto& x : events) c += (x == e);
        return c;
    }
    // A missing event yields events.size(), which sorts after every recorded one. A test of order
    // therefore also has to check that the later event is present.
    size_t index_of(const std::string& e) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (events[i] == e) return i;
        return events.size();
    }

    // ---- answers
    uint32_t id = 0x1000, asic = 0x396;
    uint8_t channel = 0;
    uint32_t prog = 0;
    bool dump = false;
    std::string dump_dir = ".", name = "AWG_KA";
    // sn() and device_info_sn() answer from separate fields, so a test can make them disagree.
    uint32_t serial = 7, info_sn = 7;
    uint8_t sgn_delay = 21;
    MOL::AWG::AWG_Geometry geo;
    MOL::AWG::AWG_Record rec;
    uint32_t vref_v = 900, vref_w = 820, datan_v = 1500;
    uint8_t doff_v = 1;
    bool rsel = true, pe = true, ck2s = true, ate = true;
    bool need_aux = false;
    uint32_t aux_delay = 13, aux_length = 64;
    // ini_user_page returns this unchanged, so true there means the pages ran out, the opposite
    // sense to prepare_fast_words.
    bool out_of_upages = false;
    uint32_t busy_polls = 0;  // polls answering "busy" after each flush
    // When false, prepare_fast_words declines and records nothing, which leaves wave_function as
    // the source of RAM words.
    bool offers_fast_words = true;
    uint32_t fast_n = 0;
    bool high = false;
    uint32_t restarts = 0;
    uint32_t current_ram = 0;
    std::vector<std::string> events;
    // One entry per flush, holding the progress value at that moment. It also serves as the count
    // of flushes.
    std::vector<uint32_t> progress_at_flush;
    std::vector<std::vector<uint32_t>> streams;  // transfer words per assigned RAM

    // ---- device core
    uint32_t module_id() override { return id; }
    uint32_t version_asic() override { return asic; }
    uint8_t channel_select() override { return channel; }
    uint32_t progress() override { return prog; }
    void set_progress(uint32_t p) override {
        prog = p;
        ev("progress %u", p);
    }
    bool memory_dump() override { return dump; }
    void set_memory_dump(bool on) override { dump = on; }
    std::string dump_directory() override { return dump_dir; }
    std::string module_name() override { return name; }
    uint32_t sn() override { return serial; }
    uint32_t device_info_sn() override { return info_sn; }
    uint8_t signature_intnp_delay() override { return sgn_delay; }
    bool user_control_exists(uint8_t) override { return false; }
    uint32_t user_data_size(uint8_t) override { return 0; }
    // ---- run control
    MOL::AWG::AWG_Geometry geometry() override { return geo; }
    void set_bws0(uint32_t v) override { ev("bws0 %u", v); }
    void set_bws1(uint32_t v) override { ev("bws1 %u", v); }
    void ckrst(uint32_t v) override { ev("ckrst %u", v); }
    uint32_t vref() override { return vref_v; }
    uint32_t vref_write() override { return vref_w; }
    // The new level replaces what vref() answers, but not vref_write(). With the defaults, after
    // module_vref(820) the former 900 can no longer be read, so an engine that restores it has to
    // save it first.
    void module_vref(uint32_t mv) override {
        vref_v = mv;
        ev("vref %u", mv);
    }
    uint32_t datan() override { return datan_v; }
    void module_datan(uint32_t mv) override {
        datan_v = mv;
        ev("datan %u", mv);
    }
    uint8_t doff() override { return doff_v; }
    void set_doff(uint32_t on) override {
        doff_v = static_cast<uint8_t>(on);
        ev("doff %u", on);
    }
    bool gal_rsel() override { return rsel; }
    // The event shows the raw argument, while the stored answer is reduced to true or false.
    void module_gal_rsel(uint32_t v) override {
        rsel = v != 0;
        ev("rsel %u", v);
    }
    void multi_marker_enable(uint32_t n, bool on) override { ev("mrk_en %u %u", n, on); }
    void multi_marker_polarity(uint32_t n, bool on) override { ev("mrk_pol %u %u", n, on); }
    // ---- ASIC
    bool asic_pe() override { return pe; }
    void asic_set_pe(bool on) override {
        pe = on;
        ev("pe %u", on);
    }
    bool asic_ck2s() override { return ck2s; }
    void asic_set_ck2s(bool on) override {
        ck2s = on;
        ev("ck2s %u", on);
    }
    bool asic_ate() override { return ate; }
    void asic_set_ate(bool on) override {
        ate = on;
        ev("ate %u", on);
    }
    uint32_t intnp_width() override { return 1; }
    uint32_t intnp_delay() override { return 12; }
    // ---- USB CPU
    uint32_t polls_left = 0;
    // Each flush reloads polls_left from busy_polls. With busy_polls = 2 the next two calls answer
    // 0x1 and the third 0x0.
    uint32_t usb_status() override {
        if (polls_left > 0) {
            --polls_left;
            return 0x1;
        }
        return 0x0;
    }
    void DAC_reset(uint32_t on) override { ev("dac_reset %u", on); }
    // ---- generator
    MOL::AWG::AWG_Record record() override { return rec; }
    void set_real_length(uint32_t n) override { ev("real_length %u", n); }
    // Changes the words of both wave_function and fast_ram_words from here on.
    void set_high_half_word(bool on) override { high = on; }
    void set_restart() override { ++restarts; }
    uint32_t wave_function(uint32_t ram, uint32_t address, uint32_t code) override {
        return word_of(ram, address, code, high);
    }
    uint32_t fast_code = 0;
    // The code is fixed at this point for later blocks, but the half word is not: fast_ram_words
    // reads high when it is called.
    bool prepare_fast_words(uint32_t n, uint32_t code) override {
        if (!offers_fast_words) return false;
        ev("prepare_fast %u", n);
        fast_n = n;
        fast_code = code;
        return true;
    }
    void fast_ram_words(uint32_t r, uint32_t first, uint32_t count, uint32_t* words) override {
        // Writing stops at the prepared length. With fast_n = 10, first = 8 and count = 4, two
        // words are written and the rest of the buffer is left as it was.
        for (uint32_t a = first; a < first + count && a < fast_n; ++a)
            *words++ = word_of(r, a, fast_code, high);
    }
    void release_fast_words() override { ev("release_fast"); }
    uint32_t sample(uint32_t i) override { return (i * 37u) & 0xFFFu; }
    uint32_t marker_bits(uint32_t i) override { return i % 8; }
    // This mask and the two below have all bits set, so an AND with them changes no word.
    uint32_t function_mask() override { return 0xFFFFFFFFu; }
    uint32_t mask_bank(uint32_t) override { return 0xFFFFFFFFu; }
    uint32_t mask_ram(uint32_t) override { return 0xFFFFFFFFu; }
    void assign_channel_record(uint8_t ch) override { ev("channel_record %u", ch); }
    // ---- user pages
    bool need_to_write_aux_upage() override { return need_aux; }
    void set_need_to_write_aux_upage(bool on) override { need_aux = on; }
    uint32_t aux_upage_delay() override { return aux_delay; }
    void set_aux_upage_delay(uint32_t d) override { aux_delay = d; }
    uint32_t aux_upage_length() override { return aux_length; }
    void ini_aux_upage(uint32_t d, uint32_t l) override { ev("aux %u %u", d, l); }
    uint32_t total_pn() override { return 16; }
    // The count is 64 bits wide, so it is formatted with %llu and not through the 32-bit ev
    // helper's arguments' usual %u. The event is recorded even when the answer is a refusal.
    bool ini_user_page(uint64_t words) override {
        ev("ini_user_page %llu", static_cast<unsigned long long>(words));
        return out_of_upages;
    }
    void user_page_set_wf() override { ev("set_wf"); }
    void page_report() override {}
    // Every call opens a new stream, even for a RAM assigned before, so streams is indexed by
    // order of assignment and not by RAM number. It has to come before any write_word_stream,
    // which appends to the last stream.
    void assign_ram(uint32_t r) override {
        current_ram = r;
        ev("ram %u", r);
        streams.emplace_back();
    }
    void rewind_user_page() override {}
    // Only switching on is recorded, with the RAM assigned last: assign_ram(4) then
    // is_control(true) leaves "ram 4" and "control 4".
    void is_control(bool on) override {
        if (on) ev("control %u", current_ram);
    }
    void write_word_stream(uint32_t word) override { streams.back().push_back(word); }
    void write_word_stream(const uint32_t* words, uint32_t count) override {
        // Both overloads append to the same stream; this counter is what tells block writes from
        // single words.
        ++stream_blocks;
        streams.back().insert(streams.back().end(), words, words + count);
    }
    uint32_t stream_blocks = 0;
    void flush() override {
        progress_at_flush.push_back(prog);
        polls_left = busy_polls;
    }
    void ini_gpio_user_page(uint32_t words) override { ev("ini_gpio %u", words); }
    void assign_ram_gpio_user_page(uint32_t r) override { ev("gpio_ram %u", r); }
    void rewind_gpio_user_page() override {}
    // The word goes out high byte first, followed by the pass: 0x40ABCD in pass 1 is pushed as 40
    // AB CD 01.
    void write_word_stream_gpio_wf(MOL::TP& f, uint32_t word, uint8_t pass) override {
        f.pushout(static_cast<uint8_t>(word >> 16));
        f.pushout(static_cast<uint8_t>(word >> 8));
        f.pushout(static_cast<uint8_t>(word));
        f.pushout(pass);
    }
    void conclude_gpio_wf(MOL::TP& f) override { f.pushout(0xFF); }
};

}  // namespace awg_test
