/*
 * Joins the download code to the real device. An adapter class answers each request by reading or
 * calling one of the engine's components, and the engine's public calls pass through to the
 * download object built on that adapter. The adapter holds no state but a reference to the engine,
 * so what a download changes, such as progress or page settings, is changed in the engine itself.
 * Calls that produce words or samples first copy the module's identity into the generator.
 */
#include "families/awg/AWG_Engine.h"

#include <cstdlib>
#include <cstring>

#include "families/awg/AWG_Memory_Image.h"
#include "files/TP.h"
#include "signature/SIGNATURE.h"

namespace MOL::AWG {

// The requests of the download, answered by the device's components.
class AWG_Engine_Ports : public AWG_Ports {
  public:
    // Runs while the engine is still being constructed, so it may only store the reference and
    // must not use the engine yet.
    explicit AWG_Engine_Ports(AWG_Engine& e) : e_(e) {}

    // ---- device core
    uint32_t module_id() override { return e_.module_0.module_id; }
    uint32_t version_asic() override { return e_.common.version_asic; }
    uint8_t channel_select() override { return e_.channel_select; }
    uint32_t progress() override { return e_.progress; }
    void set_progress(uint32_t p) override { e_.progress = p; }
    void tally_begin(uint32_t streams) override { e_.tally_begin("RAM streams", streams); }
    void tally_stream_done() override { e_.tally_unit_done(); }
    bool transfers_held() override { return e_.transfers_held(); }
    bool memory_dump() override { return e_.common.memory_dump; }
    void set_memory_dump(bool on) override { e_.common.memory_dump = on; }
    std::string dump_directory() override { return e_.common.dump_directory; }
    std::string module_name() override { return e_.module_0.module_name; }
    uint32_t sn() override { return e_.module_0.sn; }
    uint32_t device_info_sn() override { return e_.usb.di.sn; }
    // Without a signature record for the clock the delay stays as it is.
    uint8_t signature_intnp_delay() override {
        if (e_.common.signature == nullptr) return static_cast<uint8_t>(e_.upages.aux_upage_delay);
        return e_.common.signature->intnp_delay;
    }
    bool user_control_exists(uint8_t ch) override { return e_.common.user_data.has_control(ch); }
    uint32_t user_data_size(uint8_t ch) override { return e_.common.user_data.size(ch); }

    // ---- run control
    AWG_Geometry geometry() override { return module_geometry(e_.module); }
    void set_bws0(uint32_t v) override { e_.module.set_bws0(v); }
    void set_bws1(uint32_t v) override { e_.module.set_bws1(v); }
    void ckrst(uint32_t v) override { e_.module.ckrst(v); }
    // VREF, DATAN and doff come from values kept in the module object. What the finale restores is
    // therefore the last value recorded there.
    uint32_t vref() override { return e_.module.VREF; }
    uint32_t vref_write() override { return e_.module.VREF_write; }
    void module_vref(uint32_t mv) override { e_.module.module_vref(mv); }
    uint32_t datan() override { return e_.module.DATAN; }
    void module_datan(uint32_t mv) override { e_.module.module_datan(mv); }
    uint8_t doff() override { return e_.module.doff; }
    void set_doff(uint32_t on) override { e_.module.set_doff(on); }
    bool gal_rsel() override { return e_.module.gal_rsel(); }
    void module_gal_rsel(uint32_t v) override { e_.module.module_gal_rsel(v); }
    void multi_marker_enable(uint32_t n, bool on) override { e_.module.multi_marker_enable(n, on); }
    void multi_marker_polarity(uint32_t n, bool on) override {
        e_.module.multi_marker_polarity(n, on);
    }

    // ---- ASIC
    bool asic_pe() override { return e_.asic.PE; }
    void asic_set_pe(bool on) override { e_.asic.pe(on); }
    bool asic_ck2s() override { return e_.asic.CK2S; }
    void asic_set_ck2s(bool on) override { e_.asic.ck2s(on); }
    bool asic_ate() override { return e_.asic.ATE; }
    void asic_set_ate(bool on) override { e_.asic.ate(on); }
    uint32_t intnp_width() override { return e_.asic.intnp_width; }
    uint32_t intnp_delay() override { return e_.asic.intnp_delay; }

    uint32_t usb_status() override { return e_.usb_cpu.usb_status(); }
    void DAC_reset(uint32_t on) override { e_.muxdac.DAC_reset(on); }

    // ---- generator
    AWG_Record record() override {
        // Requires wave.wf to point to a record; it is used without a null test.
        const Waveform::WF& w = *e_.wave.wf;
        // The caller gets a copy, so a record taken before a loop does not follow later changes to
        // the waveform. The download uses this to keep one code for all its passes.
        AWG_Record r;
        r.code = w.code;
        // A null name becomes empty, since building a std::string from a null pointer is
        // undefined.
        r.name = w.name != nullptr ? w.name : "";
        r.memory_depth = w.memory_depth;
        r.data_length = w.data_length;
        r.delay = w.delay;
        for (int k = 0; k < 3; ++k) {
            r.marker_start[k] = w.markers[k].start;
            r.marker_width[k] = w.markers[k].width;
            r.marker_enabled[k] = w.markers[k].enabled != 0;
            r.marker_polarity[k] = w.markers[k].polarity != 0;
        }
        r.ch = w.ch;
        return r;
    }
    void set_real_length(uint32_t n) override { e_.wave.Real_Length = n; }
    void set_high_half_word(bool on) override { e_.wave.high_half_word = on ? 1 : 0; }
    // Only raises the restart bit and leaves the other option bits as they are.
    void set_restart() override { e_.wave.op |= WV_OP_PNS_RESTART; }
    uint32_t wave_function(uint32_t ram, uint32_t address, uint32_t code) override {
        return e_.wave.wave_function(ram, address, code);
    }
    bool prepare_fast_words(uint32_t n, uint32_t code) override {
        // Prepares for the module's full RAM count, including RAMs a download later skips, so any
        // RAM number below it can be asked for. A false result sends the download back to
        // wave_function.
        return e_.fast_words_.prepare(e_.wave, e_.module.ram_number, n, code);
    }
    void fast_ram_words(uint32_t r, uint32_t first, uint32_t count, uint32_t* words) override {
        e_.fast_words_.ram_words(e_.wave, r, first, count, words);
    }
    // Ends the use of the prepared groups; fast_ram_words needs a new prepare after this.
    void release_fast_words() override { e_.fast_words_.release(); }
    uint32_t sample(uint32_t i) override { return e_.wave.fc(i); }
    uint32_t marker_bits(uint32_t i) override {
        // Packs the three markers into bits 0, 1 and 2: the first and third together give 5.
        // dump_stream tests these same bits.
        return (e_.wave.marker(i) ? 1u : 0u) | (e_.wave.marker2(i) ? 2u : 0u) |
               (e_.wave.marker3(i) ? 4u : 0u);
    }
    uint32_t function_mask() override { return e_.wave.mask; }
    // Indexes from 16 up read as 0 instead of reaching past the table. The report asks only for
    // the first few.
    uint32_t mask_bank(uint32_t k) override { return k < 16 ? e_.wave.MaskBank[k] : 0; }
    uint32_t mask_ram(uint32_t k) override { return k < 16 ? e_.wave.MaskRAM[k] : 0; }
    void assign_channel_record(uint8_t ch) override {
        Waveform::WF& target = ch == 0 ? e_.wave.wfa : e_.wave.wfb;
        // When the active record already is the target there is nothing to copy. wave.wf itself is
        // not moved, so the generator goes on reading the same record.
        if (&target != e_.wave.wf) target = *e_.wave.wf;
        // Must come after the copy, which would otherwise bring in the source record's channel
        // number.
        target.ch = ch;
        // Without a writable log file both reports are skipped, but the record has been assigned
        // all the same.
        if (FILE* f = e_.log.writable()) {
            e_.wave.wfa.report(f);
            e_.wave.wfb.report(f);
        }
    }

    // ---- user pages
    bool need_to_write_aux_upage() override { return e_.upages.need_to_write_aux_upage; }
    void set_need_to_write_aux_upage(bool on) override { e_.upages.need_to_write_aux_upage = on; }
    uint32_t aux_upage_delay() override { return e_.upages.aux_upage_delay; }
    void set_aux_upage_delay(uint32_t d) override { e_.upages.aux_upage_delay = d; }
    uint32_t aux_upage_length() override { return e_.upages.aux_upage_length; }
    void ini_aux_upage(uint32_t delay, uint32_t length) override {
        e_.upages.ini_aux_upage(delay, length);
    }
    uint32_t total_pn() override { return e_.upages.total_pn; }
    // True means failure: dump_data takes it as being out of pages and stops. The count is passed
    // in 64 bits, so an oversized request arrives here uncut.
    bool ini_user_page(uint64_t words) override { return e_.upages.ini_user_page(words); }
    void user_page_set_wf() override { e_.upages.user_page_set_wf(*e_.wave.wf); }
    void page_report() override { e_.upages.report(); }
    // The page code takes 16 bits, so the RAM number must stay below 65536.
    void assign_ram(uint32_t r) override { e_.upages.assign_ram(static_cast<uint16_t>(r)); }
    void rewind_user_page() override { e_.upages.rewind_user_page(); }
    void is_control(bool on) override { e_.upages.is_control(on); }
    void write_word_stream(uint32_t word) override { e_.upages.write_word_stream(word); }
    // The block form used for downloads: one call hands over a whole run of words that are already
    // packed.
    void write_word_stream(const uint32_t* words, uint32_t count) override {
        e_.upages.write_word_stream(words, count);
    }
    void flush() override { e_.upages.flush(); }
    void ini_gpio_user_page(uint32_t words) override { e_.upages.ini_gpio_user_page(words); }
    void assign_ram_gpio_user_page(uint32_t r) override {
        e_.upages.assign_ram_gpio_user_page(static_cast<uint16_t>(r));
    }
    void rewind_gpio_user_page() override { e_.upages.rewind_gpio_user_page(); }
    void write_word_stream_gpio_wf(TP& file, uint32_t word, uint8_t pass) override {
        e_.upages.write_word_stream_gpio_wf(file, word, pass);
    }
    void conclude_gpio_wf(TP& file) override { e_.upages.conclude_gpio_wf(file); }

  private:
    // The engine owns this object, so the reference stays valid as long as the adapter exists.
    AWG_Engine& e_;
};

// Members are initialised in the order of their declaration, whatever the order written here.
// ports_ must therefore be declared before download_, which dereferences it, and the components
// handed to muxdac are bound by reference or value at this point.
AWG_Engine::AWG_Engine()
    : muxdac(usb, fpga, module_0.module_id),
      ports_(std::make_unique<AWG_Engine_Ports>(*this)),
      download_(std::make_unique<AWG_Download>(*ports_, log)) {
    log.log_on();
    log.ini("AWG_module_function");
    // Kept as spelled: "initiadted", the log text as the family has always written it.
    log.log_report("AWG generic function log file initiadted\n");
}

// Defaulted here, where AWG_Engine_Ports is a complete type, because deleting an object through a
// unique_ptr needs its full definition.
AWG_Engine::~AWG_Engine() = default;

// Repeated before each output rather than done once, since device_ini can change the module id
// after construction and the generator would otherwise work with an old one.
void AWG_Engine::generator_identity() {
    wave.module_type = module_0.module_id;
    wave.device_aux = usb.di.aux;
}

void AWG_Engine::dump_data() {
    generator_identity();
    download_->dump_data();
}

void AWG_Engine::dump_data_gpio_wf(const char* file) {
    generator_identity();
    // A null file name is passed on as an empty one, so the download code always receives a valid
    // string.
    download_->dump_data_gpio_wf(file != nullptr ? file : "");
}

void AWG_Engine::dump_data_aux() {
    // Rewrites the page with the delay and length now held in upages; the other overload takes
    // them from the caller and does not store them here.
    dump_data_aux(upages.aux_upage_delay, upages.aux_upage_length);
}

void AWG_Engine::dump_data_aux(uint32_t delay, uint32_t length) {
    // Skips generator_identity, because the auxiliary page is written without asking the generator
    // for words.
    download_->dump_data_aux(delay, length);
}

void AWG_Engine::fw_data() {
    generator_identity();
    download_->fw_data();
}

void AWG_Engine::dump_stream() {
    generator_identity();
    download_->dump_stream();
}
uint64_t AWG_Engine::waveform_padding() {
    // Depends only on the record and the geometry, so the generator's identity need not be set
    // first.
    return download_->waveform_padding();
}
void AWG_Engine::dump_data_prelude() {
    // For callers that do their own writing: each prelude must be followed by dump_data_finale, or
    // the module stays in its write settings.
    download_->dump_data_prelude();
}
void AWG_Engine::dump_data_finale() {
    download_->dump_data_finale();
}
void AWG_Engine::dump_data_report() {
    download_->dump_data_report();
}

}  // namespace MOL::AWG
