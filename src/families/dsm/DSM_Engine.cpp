/*
 * Computes the samples of a waveform and writes them to the module's RAM or to files. dump_data
 * picks the source and the route; a download then runs between dump_data_prelude, which saves the
 * module's settings and sets those for writing, and dump_data_finale, which puts them back. The
 * RAM is filled in two passes, one for each half of the sample word, and each pass computes the
 * samples again from index 0. The chirp generator keeps its place in chirp_word and chirp_down, so
 * samples must be asked for in ascending order, and two runs must not be interleaved.
 */
#include "families/dsm/DSM_Engine.h"

#include <string>

#include "files/MODULE_ID.h"
#include "families/shared/AWG_Words.h"
#include "files/MODULE_CODES.h"
#include "files/TP.h"
#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"

namespace MOL::DSM {

namespace {
constexpr int32_t FILE_BUFFER = 16 * 1024;
constexpr const char* RULE = "-----------------------------------------\n";
}  // namespace

DSM_Engine::DSM_Engine() {
    module.status = 0;
    common.dump_directory = ".";
    wave.Clock = 2000000000.0;
    module_0.module_id = MODULE_ID_DSM_ENGINE;
    log.log_on();
    log.ini("DSM_module_function");
    log.log_report("DSM generic function log file initiated\n");
}

// ---------------------------------------------------------------- samples

uint32_t DSM_Engine::wave_function(uint32_t user, uint32_t i) {
    // DSM_KD and DST_KA take the word shifted down by 8 bits, so 0x10000000 becomes 0x100000. The
    // shift applies to the result only; the generator state stays at full width.
    const uint32_t f = wave_function1(user, i);
    const uint32_t id = module_0.module_id;
    return (id == DSM_KD || id == DST_KA) ? f >> 8 : f;
}

uint32_t DSM_Engine::wave_function1(uint32_t user, uint32_t i) {
    // Divides the samples into delay, reset stretch and ramp. With delay 4, reset times 2, 3 and 1
    // and application version 3.0, samples 0 to 3 are 0, samples 4 and 5 are chirp1, samples 6 to
    // 9 are 0, and the ramp starts with chirp1 at sample 10.
    const Waveform::WF& w = record();
    // User data is looked up by index and leaves the chirp state alone.
    if (user == 1) return common.user_data.user_sample(w.ch, i);

    // Chirp generator; all arithmetic is unsigned 32-bit and wraps.
    if (i < w.delay) {
        chirp_word = 0;
        return 0;
    }
    const uint32_t j = i - w.delay;
    const uint32_t resets = w.RESET_T1 + w.RESET_T2 + w.RESET_T3;
    if (j < w.RESET_T1) {
        chirp_word = w.chirp1;
        return w.chirp1;
    }
    // Below version 3.0 this stretch falls through to the ramp code, which therefore already runs
    // during T2 and T3 and starts anew at the end of the resets.
    if (j < resets && common.version_app >= 3.0) {
        chirp_word = w.chirp1;
        return 0;
    }
    if (j > w.data_length) {
        chirp_word = w.chirp1;
        return w.chirp1;
    }
    // The first sample after the resets puts the generator back at its start, which is what lets a
    // new pass from index 0 repeat the same samples.
    if (j - resets == 0) {
        chirp_word = w.chirp1;
        chirp_down = 0;
        return w.chirp1;
    }
    switch (w.code) {
        case 1:
        case 254:  // triangle
            // The direction is tested before the step, so the ramp may pass a limit by less than
            // one step before it turns. With chirp1 10, chirp2 25 and chirp3 10 the words are 10,
            // 20, 30, 20, 10, 20.
            if (chirp_word >= w.chirp2 && chirp_down == 0) chirp_down = 1;
            if (chirp_word <= w.chirp1 && chirp_down == 1) chirp_down = 0;
            chirp_word = chirp_down ? chirp_word - w.chirp3 : chirp_word + w.chirp3;
            return chirp_word;
        case 2:
        case 253:  // falling sawtooth: a step of chirp3 + 1
            // Here chirp1 is the upper end and chirp2 the lower. With 100, 80 and a chirp3 of 9
            // the words are 100, 90, 80 and then 100 again.
            chirp_word = chirp_word - w.chirp3 - 1;
            if (chirp_word < w.chirp2) chirp_word = w.chirp1;
            return chirp_word;
        default:  // rising sawtooth
            chirp_word = chirp_word + w.chirp3;
            // A word equal to chirp2 is still given out; only a larger one restarts the ramp.
            if (chirp_word > w.chirp2) chirp_word = w.chirp1;
            return chirp_word;
    }
}

uint32_t DSM_Engine::fc(uint32_t i) {
    return wave_function(record().code == CODE_USER_DATA ? 1 : 0, i);
}

uint32_t DSM_Engine::marker(uint32_t i) const {
    const Waveform::WF& w = record();
    if (i < w.delay) return 0;
    const uint32_t j = i - w.delay;
    const Waveform::WFU_Marker& m = w.markers[1];
    // The start is included and the end is not, both counted after the delay: delay 4, start 2 and
    // width 3 mark samples 6, 7 and 8, and width 0 marks none.
    return (m.start <= j && j < m.start + m.width) ? MARKER_BIT : 0u;
}

uint32_t DSM_Engine::bit_dds_reset(uint32_t i) const {
    const Waveform::WF& w = record();
    // The reset is held through the whole delay, released during T1 and set again for the T2
    // samples.
    if (i < w.delay) return dds_reset_bit;
    const uint32_t j = i - w.delay;
    return (w.RESET_T1 <= j && j < w.RESET_T1 + w.RESET_T2) ? dds_reset_bit : 0u;
}

uint32_t DSM_Engine::pack(uint32_t w) {
    return AWG::pack(w);
}

bool DSM_Engine::user_control() const {
    return common.user_data.user_has_markers(record().ch);
}

uint32_t DSM_Engine::high_half_word(uint32_t user, uint32_t i, uint32_t f) const {
    uint32_t bits = INT1(i);
    // Flags that come with user data replace the record's marker and reset windows altogether: bit
    // 0 is the marker, bit 1 the DDS reset.
    if (user == 1 && user_control()) {
        const uint32_t c = common.user_data.user_marker(record().ch, i);
        if (c & 1u) bits |= MARKER_BIT;
        if (c & 2u) bits |= USER_DDS_RESET;
    } else {
        bits |= bit_dds_reset(i) | marker(i);
    }
    // The top 14 bits of the sample, so 0x10000000 contributes 0x400; marker and reset bits share
    // the word with them.
    return ((f >> 18) & 0x3FFFu) | bits;
}

// ---------------------------------------------------------------- download

void DSM_Engine::dump_data() {
    const uint32_t code = record().code;
    if (AWG::is_free_run_code(code))
        dump_data_to_upage(0);
    else if (code == CODE_USER_DATA)
        dump_data(1);
    else
        dump_data(0);
}

void DSM_Engine::dump_data(uint32_t user) {
    // With another ASIC version nothing is downloaded and no dump file is written.
    if (common.version_asic == ASIC_VERSION_3A2) dump_data_ASIC_KA(user);
}

void DSM_Engine::set_pass_progress(uint32_t pass, uint32_t i, uint32_t n) {
    // Each pass counts for half: the middle of the second pass gives 50 + 25 = 75. The value 100
    // is left to the end of the download.
    progress = static_cast<uint32_t>(50.0 * pass + 50.0 * i / n);
}

void DSM_Engine::poll_usb_status() {
    // Waits for bit 0 to clear, but gives up after STATUS_POLLS reads without reporting it, so the
    // caller cannot tell the two apart.
    for (uint32_t k = 0; k < STATUS_POLLS; ++k)
        if ((usb_cpu.usb_status() & 1u) == 0) return;
}

void DSM_Engine::dump_data_ASIC_KA(uint32_t user) {
    log.log_report("In DSM_Engine::write_data_ASIC_KA ...\n");
    log.log_report(common.memory_dump, "Memory Dump: %s\n");
    // The dump steps the same chirp generator as the download, so it has to be finished before the
    // first pass begins.
    if (common.memory_dump) write_data(user);

    wave.wf->ch = 0;
    dump_data_prelude();
    aux_upage_write();
    my_delay(100);

    // Added in 64 bits because a 32-bit sum would wrap: delay 0xFFFFFFF0 with length 0x20 would
    // look like 0x10 samples and seem to fit a page.
    const uint64_t wide_n = uint64_t{record().delay} + record().data_length;
    // A true result means that no page could be had for this many words.
    if (upages.ini_user_page(wide_n)) {
        progress = 100;
        log.log_report("Out of uPages!!\n");
        return;
    }
    const uint32_t n = static_cast<uint32_t>(wide_n);  // a page holds it
    upages.user_page_set_wf(record());
    upages.report();

    tally_begin("passes", 2);
    // High halves go first, then low halves. The hold is checked between passes, not within one,
    // so a pass that has begun runs to its end.
    for (uint32_t p = 0; p < 2 && !transfers_held(); ++p) {
        log.log_report(static_cast<int32_t>(p), "In Loop %d for RAM writing...\n");
        if (p == 0) {
            module.set_bwsh(1);
            upages.is_control(true);
        } else {
            module.set_bwsl(1);
            upages.is_control(false);
        }
        // Both calls are needed in each pass: the second must start at the same RAM position as
        // the first for the two halves of a sample to meet in one word.
        upages.assign_ram(0);
        upages.rewind_user_page();
        for (uint32_t i = 0; i < n; ++i) {
            set_pass_progress(p, i, n);
            const uint32_t f = wave_function(user, i);
            const uint32_t word = p == 0 ? high_half_word(user, i, f) : low_half_word(f);
            upages.write_word_stream(pack(word));
        }
        upages.flush();
        tally_unit_done();
        my_sleep(1000);
        poll_usb_status();
    }
    dump_data_finale();
}

void DSM_Engine::dump_data_to_upage(uint32_t user) {
    log.log_report("In DSM_Engine::dump_data_to_upage ...\n");
    log.log_report(common.memory_dump, "Memory Dump: %s\n");
    if (common.memory_dump) write_data(user);

    dump_data_prelude();
    // Only data_length samples are written here; the delay adds none, unlike in the user-page
    // download. The low halves also go first on this route.
    const uint32_t n = record().data_length;
    tally_begin("passes", 2);
    for (uint32_t p = 0; p < 2 && !transfers_held(); ++p) {
        log.log_report(static_cast<int32_t>(p), "In Loop %d for RAM writing...\n");
        upages.write_word_stream_to_upage_ini();
        if (p == 0)
            module.set_bwsl(1);
        else
            module.set_bwsh(1);
        sram.assign_ram(0);
        for (uint32_t i = 0; i < n; ++i) {
            set_pass_progress(p, i, n);
            const uint32_t f = wave_function(user, i);
            if (p == 0)
                upages.write_word_stream_to_upage(pack(low_half_word(f)), n, false);
            else
                upages.write_word_stream_to_upage(pack(high_half_word(user, i, f)), n, true);
        }
        sram.flush_ram_port();
        tally_unit_done();
        my_delay(500);
    }
    dump_data_finale();
}

void DSM_Engine::dump_data_prelude() {
    // Phase reset and clock reset are held for the whole transfer; dump_data_finale releases them
    // in the reverse order, after the settings are back.
    phase_reset(1);
    module.ckrst(1);

    // There is one set of saved values, so a second prelude before the finale would save the write
    // settings over the module's own. Each value must be read before the calls below change it.
    saved_pe = asic.PE ? 1 : 0;
    saved_ck2s = asic.CK2S ? 1 : 0;
    saved_rsel = module.gal_rsel() ? 1 : 0;
    my_delay(100);
    saved_ate = asic.ATE ? 1 : 0;
    saved_vref = module.VREF;
    saved_datan = module.DATAN;

    asic.pe(false);
    asic.ck2s(false);
    module.module_gal_rsel(1);
    my_delay(100);
    asic.ate(false);

    const uint32_t id = module_0.module_id;
    // On ASIC 0x3A2 only DSM_KB and DST_KA use the module's own write value; the others, DSM_KB-4
    // among them, get 550.
    if (common.version_asic == ASIC_VERSION_3A2)
        module.module_vref((id == DSM_KB || id == DST_KA) ? module.VREF_write : 550);
    else
        module.module_vref(750);
    module.module_datan(1800);
    my_delay(500);

    const Waveform::WF& w = record();
    log.log_report("\n");
    log.log_report(RULE);
    log.log_report("Writing Parameter Report\n");
    log.log_report(RULE);
    log.log_report(page_size, "page_size: %X\n");
    log.log_report(static_cast<int32_t>(w.code), "code: %d\n");
    log.log_report(w.memory_depth, "memory_depth: %X\n");
    log.log_report(w.data_length, "data_length: %X\n");
    log.log_report(w.markers[1].start, "marker start: %X\n");
    log.log_report(w.markers[1].width, "marker width: %X\n");
    log.log_report(w.RESET_T1, "RESET_T1: %X\n");
    log.log_report(w.RESET_T2, "RESET_T2: %X\n");
    log.log_report(w.RESET_T3, "RESET_T3: %X\n");
    log.log_report(w.chirp1, "chirp1: %X\n");
    log.log_report(w.chirp2, "chirp2: %X\n");
    log.log_report(w.chirp3, "chirp3: %X\n");
    log.log_report(user_control(), "User Control Exist: %s\n");
    log.log_report(common.user_data.user_size(w.ch), "User Data Size: %X\n");
}

void DSM_Engine::dump_data_finale() {
    my_delay(100);
    asic.ate(saved_ate != 0);
    module.module_vref(saved_vref);
    module.module_datan(saved_datan);
    module.module_gal_rsel(saved_rsel);
    asic.pe(saved_pe != 0);
    asic.ck2s(saved_ck2s != 0);
    module.ckrst(0);
    phase_reset(0);
    my_delay(100);
    log.log_report(RULE);
    log.log_report("End of Downloading DATA\n");
    log.log_report(RULE);
    log.log_report("\n");
    progress = 100;
}

void DSM_Engine::dump_data_aux(uint32_t delay, uint32_t length) {
    // The page set-up needs the same saved and restored settings as a sample download, though no
    // samples are sent from here.
    dump_data_prelude();
    upages.ini_aux_upage(delay, length);
    my_delay(100);
    dump_data_finale();
}

void DSM_Engine::dump_data_aux() {
    dump_data_aux(upages.aux_upage_delay, upages.aux_upage_length);
}

// ---------------------------------------------------------------- requests

void DSM_Engine::dds_reset_memory(uint32_t on) {
    // The copy of the control byte in module is updated along with the command, so later users of
    // cntrl[0] see the state that was requested.
    uint32_t c = module.cntrl[0];
    set_bit(&c, 1, on ? 1 : 0);
    module.cntrl[0] = static_cast<uint8_t>(c);
    usb.cpu_command1(DDS_RESET_MEMORY_COMMAND, on & 0xFFu);
}

void DSM_Engine::aux_upage_write() {
    // With the mixed-mode bit clear the page manager does the write. With it set, one 8-byte
    // message goes out instead: only the low byte of delay and length fits, and chirp2 follows low
    // byte first, so 0x10000000 is sent as 00 00 00 10.
    if ((module.op_generic0 & 0x2u) == 0) {
        upages.aux_upage_write();
        return;
    }
    const uint32_t c2 = record().chirp2;
    const uint8_t message[8] = {MIXED_GUARD_COMMAND,
                                0x03,
                                static_cast<uint8_t>(upages.aux_upage_delay & 0xFF),
                                static_cast<uint8_t>(upages.aux_upage_length & 0xFF),
                                static_cast<uint8_t>(c2 & 0xFF),
                                static_cast<uint8_t>((c2 >> 8) & 0xFF),
                                static_cast<uint8_t>((c2 >> 16) & 0xFF),
                                static_cast<uint8_t>((c2 >> 24) & 0xFF)};
    usb.write_EP1(message, sizeof message);
}

// ---------------------------------------------------------------- files

void DSM_Engine::write_data(uint32_t user) {
    const Waveform::WF& w = record();
    const char* name = w.name ? w.name : "";
    const uint64_t total = uint64_t{w.delay} + w.data_length;
    if (total > UINT32_MAX) {  // no page holds it: nothing to dump
        log.log_report(total, "Too large: %llu words (DELAY + DATALENGTH past 2^32)!!\n");
        return;
    }
    const std::string& dir = common.dump_directory;
    // The record's name as it is ("DSM_my wave.dat"), but for what cannot
    // stand in a file name: a "/" (which would lead out of the dump folder)
    // becomes "_"; the name is cut to what a file name holds (255 bytes).
    std::string kept(name);
    for (char& ch : kept)
        if (ch == '/') ch = '_';
    // 247 characters plus "DSM_" and ".dat" make 255.
    if (kept.size() > 247) kept.resize(247);
    const std::string file = "DSM_" + kept + ".dat";
    // Mode "w" empties an existing file, so a second dump under the same name replaces the first.
    FILE* f = std::fopen(path_join(dir, file).c_str(), "w");
    if (f == nullptr) {
        char text[Message_Center::CHANNEL_SIZE];
        bounded_printf(text, sizeof text, "No such file or directory: %s\\%s\n", dir.c_str(), name);
        message.Message_error_send(text);
        return;
    }
    if (user == 1) {
        std::fputs("User Defined Data\n", f);
    } else {
        std::fprintf(f, "Waveform File: %s\n", w.filename ? w.filename : "");
        std::fprintf(f, "Waveform Name: %s\n", name);
        std::fprintf(f, "Code: %d\n", static_cast<int>(w.code));
        std::fprintf(f, "Delay: %X\n", w.delay);
        std::fprintf(f, "Data Length: %X\n", w.data_length);
        std::fprintf(f, "Memory Depth: %X\n", w.memory_depth);
        std::fprintf(f, "Chirp1: %X\n", w.chirp1);
        std::fprintf(f, "Chirp2: %X\n", w.chirp2);
        std::fprintf(f, "Chirp3: %X\n", w.chirp3);
    }
    // The cast loses nothing, as larger totals have returned above. The listing covers the delay
    // as well as the data.
    const uint32_t n = static_cast<uint32_t>(total);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t fw = wave_function(user, i);
        std::fprintf(f, "%05X %08X %05X\n", i, fw, INT1(i) | marker(i) | bit_dds_reset(i));
    }
    std::fclose(f);
}

// Writes the samples as C source, one array for the low halves and one for the high halves. It
// uses the chirp generator whatever the record's code is, so user data does not appear here.
void DSM_Engine::fw_data() {
    TP text("DSM_FW.c", TP_W, FILE_BUFFER);
    const uint32_t n = record().data_length;
    char item[64];
    for (uint32_t p = 0; p < 2; ++p) {
        bounded_printf(item, sizeof item, "BYTE\txdata\tRAM_DATA_%c[] = {", p == 0 ? 'L' : 'H');
        text.pushstr(item);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t f = wave_function(0, i);
            const uint32_t word =
                p == 0 ? low_half_word(f) : (marker(i) | INT1(i) | ((f >> 18) & 0x3FFFu));
            const uint32_t t = pack(word);
            text.pushstr(AWG::fw_separator(i));
            // Three bytes per sample, lowest first: 0x12345 becomes 0x45, 0x23, 0x01.
            bounded_printf(item, sizeof item, "0x%02X, 0x%02X, 0x%02X", t & 0xFF, (t >> 8) & 0xFF,
                           (t >> 16) & 0xFF);
            text.pushstr(item);
        }
        text.pushstr("\t};\n\n");
    }
    text.close();
}

void DSM_Engine::debugdump(FILE* f) {
    debugdump_title(f, "DSM_Engine");
    debugdump_content(f, "page_size", page_size);
    debugdump_content(f, "dds_reset_bit", dds_reset_bit);
    // Shows where the generator last stopped; reading it does not step the chirp.
    debugdump_content(f, "chirp_word", chirp_word);
    debugdump_content(f, "chirp_down", chirp_down);
    dds.debugdump(f);
    MOL_Common_Parser::debugdump(f);
    debugdump_end(f, "DSM_Engine");
}

}  // namespace MOL::DSM
