/*
 * Writes the waveform into the module's RAMs, or into files as a GPIO image, firmware tables or a
 * sample stream. Device state and actions are reached through the ports, and this code keeps only
 * the settings it must put back and its word buffers. A download saves and changes the line and
 * voltage settings, loads the pages, streams the RAMs pass by pass, then restores what it saved.
 * In the block-wise outputs the words come from prepared sample groups or one at a time from the
 * generator; prepare_words must run before the first block and release_words after the last.
 */
#include "families/awg/AWG_Download.h"

#include <string>

#include "files/MODULE_ID.h"
#include "families/awg/AWG_Model.h"
#include "families/shared/AWG_Words.h"
#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "log/MY_LOG.h"

namespace MOL::AWG {

namespace {
constexpr int32_t FILE_BUFFER = 16 * 1024;
constexpr uint32_t STATUS_POLLS = 100;
constexpr uint32_t EP2_IN_SERVICE = 0x1;

// The sum is cut to a whole number at each step, so fractions are lost rather than carried. With 4
// RAMs and 2 passes the step is 90 / 4 / 2 = 11.25, and progress runs 11, 22, 33 and so on, ending
// at 88 instead of 90.
uint32_t advance(uint32_t progress, double step) {
    return static_cast<uint32_t>(static_cast<double>(progress) + step);
}
}  // namespace

AWG_Download::AWG_Download(AWG_Ports& ports, MY_LOG& log) : ports_(ports), log_(log) {}

// Reads the record and geometry afresh on each call, so the result follows a change of length or
// delay made between calls.
uint64_t AWG_Download::waveform_padding() {
    const AWG_Record rec = ports_.record();
    return AWG::waveform_padding(rec.data_length, rec.delay, ports_.geometry().mux_factor);
}

bool AWG_Download::too_large(uint64_t count) {
    // The largest 32-bit value still passes; 2^32 is the first count refused. Callers test the
    // wide count here before they narrow it.
    if (count <= UINT32_MAX) return false;
    log_.log_report(count, "Too large: %llu words (DATALENGTH + DELAY past 2^32)!!\n");
    return true;
}

void AWG_Download::prepare_words(uint32_t n, uint32_t code) {
    // The generator starts its sequences over for every RAM the walk
    // writes, and its samples do not depend on the pass, so one restart and
    // one set of sample groups stand for every RAM of every pass.
    ports_.set_restart();
    // With the switch off, prepare_fast_words is not called at all. When the generator declines,
    // the flag is false and ram_words falls back to the walk.
    fast_ready_ = fast_paths() && ports_.prepare_fast_words(n, code);
}

void AWG_Download::begin_ram() {
    // The walk restarts the generator's sequences for every RAM.
    if (!fast_ready_) ports_.set_restart();
}

// The pointer returned leads into ram_words_, so it holds only until the next call or
// release_words. A caller must finish with one block before it asks for another.
const uint32_t* AWG_Download::ram_words(uint32_t r, uint32_t first, uint32_t count, uint32_t code) {
    ram_words_.resize(count);
    if (fast_ready_) {
        ports_.fast_ram_words(r, first, count, ram_words_.data());
        return ram_words_.data();
    }
    // Addresses go upwards without gaps, within a block and from block to block, because the
    // generator's sequences run on from the restart made for this RAM.
    for (uint32_t a = 0; a < count; ++a) ram_words_[a] = ports_.wave_function(r, first + a, code);
    return ram_words_.data();
}

void AWG_Download::release_words() {
    if (fast_ready_) ports_.release_fast_words();
    fast_ready_ = false;
    // Swapping with an empty temporary gives the memory back; clear() would keep the capacity for
    // the life of the object.
    std::vector<uint32_t>().swap(ram_words_);
    std::vector<uint32_t>().swap(transfer_words_);
}

void AWG_Download::dump_ram(FILE* dump, uint32_t first, const uint32_t* words, uint32_t count) {
    if (dump == nullptr) return;
    for (uint32_t a = 0; a < count; ++a) std::fputs(dump_line(first + a, words[a]).c_str(), dump);
}

// Works through the RAM in blocks of up to WORD_BLOCK words, so memory use does not grow with the
// waveform. For n = 10000 the blocks hold 4096, 4096 and 1808 words.
void AWG_Download::stream_ram(FILE* dump, uint32_t r, uint32_t n, uint32_t code) {
    if (dump != nullptr)
        std::fprintf(dump, "**************** RAM[%c] ***************\n",
                     static_cast<char>('A' + r));
    begin_ram();
    // Sized once for the largest block. A shorter last block fills only the front, which is why
    // count and not the vector's size goes to the port.
    transfer_words_.resize(n < WORD_BLOCK ? n : WORD_BLOCK);
    for (uint32_t first = 0; first < n; first += WORD_BLOCK) {
        const uint32_t count = n - first < WORD_BLOCK ? n - first : WORD_BLOCK;
        const uint32_t* words = ram_words(r, first, count, code);
        // The dump receives the words as generated, before pack() changes them for the transfer.
        dump_ram(dump, first, words, count);
        for (uint32_t a = 0; a < count; ++a) transfer_words_[a] = pack(words[a]);
        ports_.write_word_stream(transfer_words_.data(), count);
    }
}

// Waits until the endpoint's busy bit clears, sleeping before each read. After 100 reads with the
// bit still set it logs an error and returns, and the caller is not told, so the download goes on
// to the next RAM.
void AWG_Download::poll_usb_status() {
    for (uint32_t i = 0; i < STATUS_POLLS; ++i) {
        my_sleep(100);
        const uint32_t status = ports_.usb_status();
        log_.log_report(status, "Status: %4X; Waiting USB_EP2_IN_SERVICE!!\n");
        if ((status & EP2_IN_SERVICE) == 0) return;
    }
    log_.log_report("Error in Downloading!!\n");
}

void AWG_Download::dump_data() {
    const AWG_Geometry g = ports_.geometry();
    const uint32_t id = ports_.module_id();
    const AWG_Model* model = awg_model(id);

    // Stays null when dumping is off or the file cannot be opened. Every later use tests for null,
    // so a failed open does not stop the download.
    FILE* dump = nullptr;
    if (ports_.memory_dump()) {
        char name[32];
        bounded_printf(name, sizeof name, "AWG_%03d.dat",
                       static_cast<int>(ports_.device_info_sn()));
        dump = std::fopen(path_join(ports_.dump_directory(), name).c_str(), "w");
    }

    ports_.set_progress(25);
    // Shares 90 points of progress among all RAM and pass pairs. A model with a nonzero fixed_step
    // replaces this value below.
    double step = 90.0 / g.ram_number / g.ram_word_loop;
    const AWG_Record rec = ports_.record();
    ports_.set_real_length(rec.data_length);
    const uint64_t wide_n = waveform_padding();
    if (model != nullptr && model->fixed_step != 0.0) step = model->fixed_step;
    // Channel 0 takes the first record and any other selection the second.
    if (model != nullptr && model->two_channel)
        ports_.assign_channel_record(ports_.channel_select() == 0 ? 0 : 1);

    log_.log_report(wide_n, "Size of each bank: %08llX\n");
    dump_data_prelude();
    ports_.set_progress(50);

    // The auxiliary page is written only when flagged, and the flag is cleared afterwards, so
    // later downloads skip it until something sets it again. It must follow the prelude, which
    // prepares the module for writing.
    if (ports_.need_to_write_aux_upage()) {
        ports_.set_aux_upage_delay(ports_.signature_intnp_delay());
        ports_.ini_aux_upage(ports_.aux_upage_delay(), ports_.aux_upage_length());
        my_delay(100);
        ports_.set_need_to_write_aux_upage(false);
    }

    ports_.set_progress(75);
    if (ports_.ini_user_page(wide_n)) {
        ports_.set_progress(100);
        log_.log_report("Out of uPages!!\n");
        if (dump != nullptr) std::fclose(dump);
        return;
    }
    const uint32_t n = static_cast<uint32_t>(wide_n);  // a page holds it
    ports_.user_page_set_wf();
    ports_.page_report();
    const bool kept_dump = ports_.memory_dump();
    ports_.set_progress(0);

    const uint8_t channel = ports_.channel_select();
    uint32_t streams = 0;
    // Counts only the RAMs that will be streamed, so that the tally can complete. With 4 RAMs, one
    // of them skipped, and 2 passes, the total is 6. The test must match the one in the streaming
    // loop.
    for (uint32_t r = 0; r < g.ram_number; ++r)
        if (!awg_ram_skipped(model, channel, r)) streams += g.ram_word_loop;
    ports_.tally_begin(streams);
    for (uint32_t w = 0; w < g.ram_word_loop && !ports_.transfers_held(); ++w) {
        // Such models select the half word by line: the first pass raises BWS0, later ones BWS1.
        // The generator's half-word flag is set along with it, so the words match the half being
        // written.
        if (model != nullptr && model->bws_per_pass) {
            ports_.set_high_half_word(w >= 1);
            if (w == 0)
                ports_.set_bws0(1);
            else
                ports_.set_bws1(1);
        }
        // Placed inside the loop so that no sample groups are computed when transfers are already
        // held at the start.
        if (w == 0) prepare_words(n, rec.code);
        for (uint32_t r = 0; r < g.ram_number; ++r) {
            if (awg_ram_skipped(model, channel, r)) continue;
            // Leaves only the RAM loop; the condition of the outer loop then ends the passes.
            // Release and finale still run, so a stopped download also gets its settings back.
            if (ports_.transfers_held()) break;  // stopped: the rest would go nowhere
            // The target RAM, the rewind to the page start and the control flag must all be set
            // before the first word is streamed. Each RAM gets the same page range, hence the
            // rewind every time.
            ports_.assign_ram(r);
            ports_.rewind_user_page();
            // True for a single RAM and pass pair, the one the geometry names as holding control.
            ports_.is_control(r == g.ram_control && w == g.ram_control_half_word);
            stream_ram(dump, r, n, rec.code);
            ports_.flush();
            ports_.tally_stream_done();
            poll_usb_status();
            ports_.set_progress(advance(ports_.progress(), step));
        }
    }
    release_words();

    ports_.set_memory_dump(kept_dump);
    my_delay(100);
    ports_.set_progress(91);
    dump_data_finale();
    if (dump != nullptr) std::fclose(dump);
    ports_.set_progress(100);
}

// Saves the present settings, then changes them for writing. The saved values live in single
// members, so a second prelude without a finale between would overwrite them with the download's
// own settings.
void AWG_Download::dump_data_prelude() {
    ports_.set_progress(0);
    // These two lines are not saved: the finale drives them to fixed levels, DAC_reset to 1 and
    // ckrst to 0.
    ports_.DAC_reset(0);
    ports_.ckrst(1);

    saved_pe = ports_.asic_pe() ? 1 : 0;
    saved_ck2s = ports_.asic_ck2s() ? 1 : 0;
    saved_rsel = ports_.gal_rsel();
    saved_ate = ports_.asic_ate() ? 1 : 0;
    saved_vref = ports_.vref();
    saved_datan = ports_.datan();
    saved_doff = ports_.doff();

    ports_.asic_set_pe(false);
    ports_.asic_set_ck2s(false);
    ports_.module_gal_rsel(1);
    my_delay(100);
    ports_.asic_set_ate(false);

    // Only ASIC version 0x3A2 uses the module's own write voltage; the others get the fixed 750.
    ports_.module_vref(ports_.version_asic() == 0x3A2 ? ports_.vref_write() : 750);

    const uint32_t id = ports_.module_id();
    // Only module id 3 needs another DATAN level for writing. The finale still writes DATAN back
    // for every module, which for the others repeats the value they had.
    if (id == 3)
        ports_.module_datan(1800);
    else if (id != AWG_KB)
        ports_.ckrst(1);

    my_delay(500);
    dump_data_report();
}

// Undoes the prelude. ckrst is released and given time before the saved values go back, and
// DAC_reset follows once they are in place. It relies on a prelude having run: without one it
// would write the members' initial zeros.
void AWG_Download::dump_data_finale() {
    ports_.ckrst(0);
    my_delay(500);
    log_.log_report("End of Writing DATA\n");

    ports_.asic_set_ate(saved_ate != 0);
    ports_.module_vref(saved_vref);
    ports_.module_datan(saved_datan);
    ports_.module_gal_rsel(saved_rsel ? 1 : 0);
    ports_.asic_set_pe(saved_pe != 0);
    ports_.asic_set_ck2s(saved_ck2s != 0);
    ports_.set_doff(saved_doff);

    ports_.DAC_reset(1);
    ports_.ckrst(0);
    my_delay(100);
    ports_.set_progress(100);

    const AWG_Record rec = ports_.record();
    // Indexes 1 and 2 are the record's second and third markers; the first, index 0, is not sent
    // here.
    ports_.multi_marker_enable(1, rec.marker_enabled[1]);
    ports_.multi_marker_enable(2, rec.marker_enabled[2]);
    ports_.multi_marker_polarity(1, rec.marker_polarity[1]);
}

// Writes the auxiliary page alone, between a full prelude and finale, without streaming any
// waveform RAM.
void AWG_Download::dump_data_aux(uint32_t delay, uint32_t length) {
    dump_data_prelude();
    ports_.ini_aux_upage(delay, length);
    my_delay(100);
    dump_data_finale();
}

void AWG_Download::dump_data_report() {
    const AWG_Record rec = ports_.record();
    const AWG_Geometry g = ports_.geometry();
    MY_LOG& l = log_;
    l.log_report("\n\n-------------------------------------\n");
    l.log_report("In Downloading DATA");
    l.log_report("\n-------------------------------------\n");
    l.log_report(rec.memory_depth, "memory_depth:  %X\n");
    l.log_report(rec.delay, "delay:  %X\n");
    l.log_report(rec.data_length, "data_length:   %X\n");
    l.log_report(rec.marker_start[0], "marker start:  %X\n");
    l.log_report(rec.marker_width[0], "marker width:  %X\n");
    l.log_report(rec.marker_start[1], "marker2 start: %X\n");
    l.log_report(rec.marker_width[1], "marker2 width: %X\n");
    l.log_report(rec.marker_start[2], "marker3 start: %X\n");
    l.log_report(rec.marker_width[2], "marker3 width: %X\n");
    l.log_report("---- Mask\n");
    // Cut to 12 bits so that the value always fits the three hex digits printed.
    l.log_report(ports_.function_mask() & 0xFFFu, "function mask: %03X\n");
    for (int32_t k = 0; k < 4; ++k) {
        // Has no line end on purpose: the next call completes the same log line with the value.
        l.log_report(k, "mask_bank[%d]: ");
        l.log_report(ports_.mask_bank(static_cast<uint32_t>(k)) & 0xFFFu, "%03X\n");
    }
    for (int32_t k = 0; k < 3; ++k) {
        l.log_report(k, "mask_ram[%d]:  ");
        l.log_report(ports_.mask_ram(static_cast<uint32_t>(k)) & 0xFFFu, "%03X\n");
    }
    l.log_report("---- User Control\n");
    l.log_report(ports_.user_control_exists(rec.ch), "User Control Exist: %s\n");
    l.log_report(ports_.user_data_size(rec.ch), "User Data Size: %X\n");
    l.log_report("---- uPage Parameters\n");
    l.log_report(static_cast<int32_t>(ports_.intnp_width()), "INTNP Width: %d\n");
    l.log_report(static_cast<int32_t>(ports_.intnp_delay()), "INTNP Delay: %d\n");
    l.log_report(static_cast<int32_t>(g.intnp_bit), "INTNP bit:   %d\n");
    l.log_report(ports_.aux_upage_length(), "Guard Length:%X\n");
    l.log_report(static_cast<int32_t>(ports_.aux_upage_delay()), "AUX Delay:   %d\n");
    l.log_report("---- Memory Hardware Info\n");
    l.log_report(static_cast<int32_t>(g.ram_control), "INTNP RAM: %d\n");
    l.log_report(static_cast<int32_t>(g.ram_number), "RAM Number: %d\n");
    // Each pass carries 18 bits of a RAM word, so two passes are reported as 36 bits.
    l.log_report(static_cast<int32_t>(18 * g.ram_word_loop), "RAM Bit: %d\n");
    l.log_report(static_cast<int32_t>(ports_.total_pn()), "uPage Number: %d\n");
    l.log_report("\n-------------------------------------\n");
    l.log_report("End of Downloading DATA");
    l.log_report("\n-------------------------------------\n");
}

// Produces the image through the same word blocks as a download, but into a file: no prelude, no
// status polling, and every RAM is written whatever the channel.
void AWG_Download::dump_data_gpio_wf(const char* file) {
    TP out(file, TP_W, FILE_BUFFER);
    log_.log_report(file, "Writing %s\n");
    const AWG_Geometry g = ports_.geometry();
    const AWG_Record rec = ports_.record();
    ports_.set_real_length(rec.data_length);
    const double step = 100.0 / (static_cast<double>(g.ram_number) * g.ram_word_loop);
    const uint64_t wide_n = waveform_padding();
    // A download relies on page allocation to bound the size. Here nothing else does, so the count
    // is tested before it is narrowed.
    if (too_large(wide_n)) return;
    const uint32_t n = static_cast<uint32_t>(wide_n);
    ports_.ini_gpio_user_page(n);
    ports_.set_progress(0);
    for (uint32_t w = 0; w < g.ram_word_loop; ++w) {
        ports_.set_high_half_word(w >= 1);
        if (w == 0) prepare_words(n, rec.code);
        for (uint32_t r = 0; r < g.ram_number; ++r) {
            ports_.assign_ram_gpio_user_page(r);
            ports_.rewind_gpio_user_page();
            begin_ram();
            for (uint32_t first = 0; first < n; first += WORD_BLOCK) {
                const uint32_t count = n - first < WORD_BLOCK ? n - first : WORD_BLOCK;
                const uint32_t* words = ram_words(r, first, count, rec.code);
                for (uint32_t a = 0; a < count; ++a)
                    ports_.write_word_stream_gpio_wf(out, words[a], static_cast<uint8_t>(w));
            }
            ports_.set_progress(advance(ports_.progress(), step));
        }
    }
    release_words();
    ports_.conclude_gpio_wf(out);
    out.close();
    ports_.set_progress(100);
}

// Writes the same transfer words twice, as source text tables and as raw bytes. The size is tested
// before either file is opened, so a refused waveform leaves existing files alone.
void AWG_Download::fw_data() {
    const uint64_t wide_n = waveform_padding();
    if (too_large(wide_n)) return;
    const uint32_t n = static_cast<uint32_t>(wide_n);
    TP text("AWG_FW.dat", TP_W, FILE_BUFFER);
    TP bin("AWG_FW.bin", TP_W, FILE_BUFFER);
    const AWG_Geometry g = ports_.geometry();
    const AWG_Record rec = ports_.record();
    char item[64];
    for (uint32_t w = 0; w < g.ram_word_loop; ++w) {
        ports_.set_high_half_word(w >= 1);
        for (uint32_t r = 0; r < g.ram_number; ++r) {
            // The name comes from RAM and pass: r = 1 in the second pass gives RAMB_DATA_H.
            bounded_printf(item, sizeof item, "BYTE\txdata\tRAM%c_DATA_%c[] = {",
                           static_cast<char>('A' + r), w == 0 ? 'L' : 'H');
            text.pushstr(item);
            for (uint32_t a = 0; a < n; ++a) {
                const uint32_t t = pack(ports_.wave_function(r, a, rec.code));
                // Lowest byte first, three bytes per word: 0x02ABCD becomes 0xCD, 0xAB, 0x02.
                const uint8_t bytes[3] = {static_cast<uint8_t>(t & 0xFF),
                                          static_cast<uint8_t>((t >> 8) & 0xFF),
                                          static_cast<uint8_t>((t >> 16) & 0xFF)};
                text.pushstr(fw_separator(a));
                bounded_printf(item, sizeof item, "0x%02X, 0x%02X, 0x%02X", bytes[0], bytes[1],
                               bytes[2]);
                text.pushstr(item);
                for (uint8_t b : bytes) bin.pushout(b);
            }
            text.pushstr("\t};\n\n");
        }
    }
    text.close();
    bin.close();
}

void AWG_Download::dump_stream() {
    const AWG_Record rec = ports_.record();
    const std::string name =
        stream_file_name(ports_.module_name().c_str(), ports_.sn(), rec.name.c_str());
    log_.log_report(name.c_str(), "Write data stream to %s\n");
    // Padding counts words per RAM, and mux_factor turns that into points: 1000 words at a factor
    // of 4 give 4000 points and an 8000-byte file. The product is formed in 64 bits so that
    // too_large sees the true count.
    const uint64_t wide_count = waveform_padding() * ports_.geometry().mux_factor;
    if (too_large(wide_count)) return;
    const uint32_t count = static_cast<uint32_t>(wide_count);
    TP out(name.c_str(), TP_W, FILE_BUFFER);
    log_.log_report(static_cast<int32_t>(count), "Total %d data points\n");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = ports_.sample(i);
        const uint32_t markers = ports_.marker_bits(i);
        uint32_t m = 0;
        // Moves marker bits 0 to 2 up to bits 4 to 6 of the high byte, above the sample's upper
        // bits. A sample of 0xABC with marker bits 5 gives the bytes 0xBC and 0x5A. Samples must
        // stay within 12 bits to keep clear of the markers.
        if (markers & 1u) m |= 0x10;
        if (markers & 2u) m |= 0x20;
        if (markers & 4u) m |= 0x40;
        out.pushout(static_cast<uint8_t>(v & 0xFF));
        out.pushout(static_cast<uint8_t>(m | ((v >> 8) & 0xFF)));
    }
    out.close();
}

}  // namespace MOL::AWG
