/*
 * Splits a waveform of dl words over uPages and streams it either into the module's SRAM over USB
 * or, as bytes, into a file. ini lays out the uPage lengths; write, write_block and write_gpio_wf
 * then move one shared position: fp (uPage), index (word within it) and word_count (total). The
 * state field orders the calls: 0 not initialized, 1 ready, 2 writing, 3 complete, 4 error. After
 * word dl the state becomes 3, and rewind makes the same layout ready for another run.
 */
#include "hardware/User_Page.h"

#include "files/TP.h"
#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {
// FPGA access through the microcontroller: register write and read.
constexpr uint32_t FPGA_ACCESS = USB::ep1_byte("FPGA register write");
constexpr uint32_t SFR_WRITE = USB::ep1_sub("FPGA register write");
constexpr uint32_t SFR_READ = USB::ep1_sub("FPGA register read");
// The length register pair has its low byte at the higher address, 0x10, and its high byte at
// 0x0F.
constexpr uint32_t SFR_UPAGE_LENGTH_LOW = 0x10;
constexpr uint32_t SFR_UPAGE_LENGTH_HIGH = 0x0F;
constexpr uint32_t SFR_INTNP = 0x16;
}  // namespace

// Logging starts switched off, which lets write_block send runs of words; with the log on it
// passes each word through write.
User_Page::User_Page(USB::UIDC2& usb) : sram(usb), asic(usb), usb_(usb) {
    log.log_off();
}

// On an existing page the purge puts ups, ram, sp and the marker settings back to their defaults
// before the lengths are computed, so values set earlier do not survive. A page_number of zero or
// less gives no uPages.
void User_Page::ini(const char* alias, uint32_t data_length, int16_t page_number) {
    if (exist()) purge();
    log.set_name(alias ? alias : "User_Page");
    pn = page_number > 0 ? page_number : 0;
    lengths.assign(static_cast<size_t>(pn), 0);
    dl = data_length;
    fp = 0;
    word_count = 0;
    index = 0;
    state = 1;

    // A single uPage takes all of dl, without comparing it to ups.
    if (pn == 1) {
        lengths[0] = dl;
    } else if (pn > 1) {
        // Every uPage but the last two is full; the last is never shorter
        // than half a uPage.
        const uint64_t h = ups / 2;
        uint64_t rest = dl;
        for (int k = 0; k + 2 < pn; ++k) {
            const uint64_t take = rest < ups ? rest : ups;
            lengths[static_cast<size_t>(k)] = static_cast<uint32_t>(take);
            rest -= take;
        }
        const size_t a = static_cast<size_t>(pn - 2), b = static_cast<size_t>(pn - 1);
        // Up to one and a half uPages remain: the last gets half a uPage and the one before it the
        // remainder. With ups 1000, dl 2300 and pn 3, the first takes 1000, leaving 1300, which
        // splits into 800 and 500. With dl 2700 the remaining 1700 goes to the other branch and
        // splits into 1000 and 700.
        if (rest <= ups + h) {
            lengths[a] = static_cast<uint32_t>(rest > h ? rest - h : 0);
            lengths[b] = static_cast<uint32_t>(rest - lengths[a]);
        } else {
            lengths[a] = ups;
            lengths[b] = static_cast<uint32_t>(rest - ups);
        }
    }
}

// Codes: 1 is a word beyond the data length, 2 a write in the wrong state, 3 conclude outside a
// running stream, 4 conclude with no word written. A later failure overwrites the code of an
// earlier one.
void User_Page::fail(int16_t code) {
    state = 4;
    error_code = code;
}

// The window is placed by counting np_delay back from the uPage's end. With L 100, delay 10 and
// width 1, only index 90 gets the bit.
uint32_t User_Page::marker_for(uint32_t L) const {
    if (!(op & 1u) || np_bit >= 32) return 0;
    // Unsigned on purpose: a uPage shorter than np_delay has no window.
    const uint32_t from = L - np_delay;
    const uint32_t to = L - np_delay + np_width;
    return (from <= index && index < to) ? (1u << np_bit) : 0;
}

// Returns true in every case, so that callers can log, record the error and leave in one
// expression.
bool User_Page::refuses(int16_t code) {
    log.log_report(code == 1 ? "Word Count larger than DL\n" : "User Page need initialization!!\n");
    fail(code);
    return true;
}

bool User_Page::refuses_word() {
    // State is tested first because a purged page has word_count and dl both 0, which the next
    // test would report as code 1.
    if (state == 0) return refuses(2);
    if (word_count >= dl) return refuses(1);
    return false;
}

// length is assigned only when a uPage begins; on other words the caller's variable keeps its
// value.
void User_Page::write(uint32_t word, uint32_t& length) {
    if (refuses_word()) return;
    if (state == 1) {
        state = 2;
        sram.assign_ram(static_cast<uint32_t>(ram));
        asic.ip(static_cast<uint32_t>(sp));
        log_value(ram, "\tUser_Page assign RAM %d\n");
        log.log_report((op & 1u) ? "is" : "is not", "This %s controle code\n");
        log_value(np_bit, "INTNP Bit: %d\n");
        log_value(np_delay, "INTNP Delay: %d\n");
        log_value(np_width, "INTNP Width: %d\n");
        log_value(mux_factor, "MUX Factor: %d\n");
        length = this->length(0);
        set_upage_length(length);
    }
    // Catches states 3 and 4, which refuses_word lets through while word_count is below dl.
    if (state != 2 && refuses(2)) return;
    // A full uPage is left only when a further word arrives, so the last one is ended by conclude
    // instead.
    if (index >= this->length(fp)) {
        // The lengths add up to dl, so a page never runs out of uPages here.
        if (fp + 1 >= pn && refuses(1)) return;
        sram.flush_ram_port();
        log.log_report("\tUser_Page flush ram port\n");
        my_delay(UPAGE_PAUSE_MS);
        fp = static_cast<int16_t>(fp + 1);
        asic.ip(static_cast<uint32_t>(sp + fp));
        log_value(sp + fp, "\tUser_Page new uPgae %d\n");
        length = this->length(fp);
        set_upage_length(length);
        sram.assign_ram(static_cast<uint32_t>(ram));
        log_value(ram, "\tUser_Page assign ram %d\n");
        index = 0;
    }
    const uint32_t marker = marker_for(this->length(fp));
    word |= marker;
    if (!log.is_off()) {
        log.log_report(index, "%06X ");
        log.log_report(marker, "QNP:%06X ");
        log.log_report(word, marker ? "X:%06X\t QNP=1\n" : "X:%06X\n");
    }
    sram.write_ram_port(word);
    ++word_count;
    ++index;
    if (word_count == dl) conclude();
}

// Gives the same position and marker bits as calling write for each word, but hands whole runs to
// the SRAM. With one uPage of 100 words, delay 10 and width 1, the first word goes through write,
// then runs of 89, 1 (marked) and 9 follow.
void User_Page::write_block(const uint32_t* words, uint32_t count, uint32_t& length) {
    const bool logging = !log.is_off();
    uint32_t i = 0;
    while (i < count) {
        const uint32_t L = this->length(fp);
        // The first word of a stream, a new uPage, a refused word and every
        // word the log must see take the word-by-word way.
        if (logging || state != 2 || word_count >= dl || index >= L) {
            write(words[i++], length);
            continue;
        }
        // k stays at least 1 through all the cuts, since index is below L, word_count below dl,
        // and each window edge used lies beyond index; the loop therefore always advances.
        uint32_t k = count - i;
        if (k > L - index) k = L - index;
        if (k > dl - word_count) k = dl - word_count;
        // Split at the edges of the INTNP marker window (see marker_for).
        uint32_t bits = 0;
        if ((op & 1u) && np_bit < 32) {
            const uint32_t from = L - np_delay, to = L - np_delay + np_width;
            if (from <= index && index < to) {
                bits = 1u << np_bit;
                if (k > to - index) k = to - index;
            } else if (index < from && k > from - index) {
                k = from - index;
            }
        }
        sram.write_ram_words(words + i, k, bits);
        i += k;
        word_count += k;
        index += k;
        if (word_count == dl) conclude();
    }
}

// Only the low 16 bits of n are sent: 0x1234 goes out as 0x34, then 0x12.
void User_Page::set_upage_length(uint32_t n) {
    usb_.cpu_command3(FPGA_ACCESS, SFR_WRITE, SFR_UPAGE_LENGTH_LOW, n & 0xFF);
    usb_.cpu_command3(FPGA_ACCESS, SFR_WRITE, SFR_UPAGE_LENGTH_HIGH, (n >> 8) & 0xFF);
    usb_.cpu_command2(FPGA_ACCESS, SFR_READ, SFR_INTNP);
    uint8_t reply[64] = {};
    usb_.read_EP1(reply);
    // Bit 0 of the register is kept as read and np_delay goes into bits 1 to 7, so it has room for
    // 0 to 127. Delay 10 with bit 0 set gives 21.
    const uint32_t v = (reply[0] & 1u) | (static_cast<uint32_t>(np_delay) << 1);
    usb_.cpu_command3(FPGA_ACCESS, SFR_WRITE, SFR_INTNP, v & 0xFF);
}

void User_Page::conclude() {
    if (state != 2) {
        fail(3);
    } else if (word_count == 0) {
        fail(4);
    } else {
        sram.flush_ram_port();
        log.log_report("\tUser_Page flush ram port\n");
        state = 3;
    }
}

// The lengths, dl and the RAM and marker settings stay; error_code also stays until purge clears
// it.
void User_Page::rewind() {
    if (!exist()) return;
    // Only a stream still being written needs ending; concluding a written
    // page or one in error would record a misuse (error 3) that did not
    // happen, on every page of every download of more than one SRAM, and
    // would hide the cause of a real error.
    if (state == 2) conclude();
    fp = 0;
    word_count = 0;
    index = 0;
    state = 1;
}

void User_Page::purge() {
    // Must come before the resets, because conclude needs state 2 and a nonzero word_count to
    // flush the port.
    if (state == 2) conclude();
    lengths.clear();
    state = 0;
    error_code = 0;
    op = 0;
    pn = 0;
    sp = 0;
    fp = 0;
    word_count = 0;
    index = 0;
    dl = 0;
    ups = DEFAULT_UPS;
    ram = 0;
    np_bit = 0;
    np_delay = 10;
    np_width = 1;
    mux_factor = 1;
}

bool User_Page::exist(bool verbose) {
    if (verbose) {
        log_value(state, "User_Page::exist() State=%d\n");
        log_value(error_code, "User_Page::exist() error_code=%d\n");
    }
    return exist();
}

// Bit 0 of op enables the marker in marker_for and write_block; the other bits are left alone.
void User_Page::is_control(bool on) {
    if (on)
        op |= 1u;
    else
        op &= ~1u;
}

void User_Page::report(FILE* f) const {
    if (!f) return;
    std::fprintf(f, "\tTotal uPages:   %d\n", pn);
    std::fprintf(f, "\tStrating uPage: %d\n", sp);
    std::fprintf(f, "\tFilling uPage:  %d\n", fp);
    std::fprintf(f, "\tWord Coount:    %d\n", static_cast<int>(word_count));
    std::fprintf(f, "\tIndex:          %d\n", static_cast<int>(index));
    std::fprintf(f, "\tData Length :   %d\n", static_cast<int>(dl));
    std::fprintf(f, "\tuPage Size:     %d\n", static_cast<int>(ups));
    std::fprintf(f, "\tRAM ID:         %d\n", ram);
    std::fprintf(f, "\tState:          %d\n", state);
    std::fprintf(f, "\tUSB exist:      %s\n", usb_.is_device_exist() ? "true" : "false");
    std::fprintf(f, "\tNP Delay:       %d\n", np_delay);
    std::fprintf(f, "\tNP width:       %d\n", np_width);
    std::fprintf(f, "\tNP bit:         %d\n", np_bit);
    for (size_t k = 0; k < lengths.size(); ++k)
        std::fprintf(f, "\t\tuPage[%2d] Length: %d\n", static_cast<int>(k),
                     static_cast<int>(lengths[k]));
    std::fflush(f);
}

void User_Page::debugdump(FILE* f) const {
    debugdump_title(f, "User_Page");
    debugdump_content(f, "state", static_cast<int32_t>(state));
    debugdump_content(f, "error_code", static_cast<int32_t>(error_code));
    debugdump_content(f, "op", op);
    debugdump_content(f, "pn", static_cast<int32_t>(pn));
    debugdump_content(f, "sp", static_cast<int32_t>(sp));
    debugdump_content(f, "fp", static_cast<int32_t>(fp));
    debugdump_content(f, "word_count", word_count);
    debugdump_content(f, "index", index);
    debugdump_content(f, "dl", dl);
    debugdump_content(f, "ups", ups);
    debugdump_content(f, "ram", static_cast<int32_t>(ram));
    debugdump_content(f, "np_bit", np_bit);
    debugdump_content(f, "np_delay", np_delay);
    debugdump_content(f, "np_width", np_width);
    debugdump_content(f, "mux_factor", mux_factor);
    char name[32];
    for (size_t k = 0; k < lengths.size(); ++k) {
        bounded_printf(name, sizeof name, "length[%d]", static_cast<int>(k));
        debugdump_content(f, name, lengths[k]);
    }
    debugdump_end(f, "User_Page");
}

// Most significant byte first: 0x123456 becomes 12 34 56. Bits 24 and up are dropped.
void User_Page::put3(TP& file, uint32_t v) {
    file.pushout(static_cast<uint8_t>((v >> 16) & 0xFF));
    file.pushout(static_cast<uint8_t>((v >> 8) & 0xFF));
    file.pushout(static_cast<uint8_t>(v & 0xFF));
}

// Six bytes: FF, the uPage number, the RAM number with flag in the lowest bit, and the three-byte
// length. With fp 0, ram 1, flag 1 and length 0x400 they are FF 00 03 00 04 00.
void User_Page::write_gpio_up_header(TP& file, uint8_t flag) {
    file.pushout(0xFF);
    file.pushout(static_cast<uint8_t>(fp));
    file.pushout(static_cast<uint8_t>(ram * 2 + flag));
    put3(file, length(fp));
}

// Follows the states of write but leaves the hardware alone and adds no marker bit to the word.
void User_Page::write_gpio_wf(TP& file, uint32_t word, uint32_t& length, uint8_t flag) {
    if (refuses_word()) return;
    if (state == 1) {
        state = 2;
        write_gpio_up_header(file, flag);
        log_value(ram, "\tGPIO User_Page ini RAM %d\n");
        length = this->length(0);
    }
    if (state != 2 && refuses(2)) return;
    if (index >= this->length(fp) && fp + 1 < pn) {
        log_value(fp, "\tGPIO_User_Page[ %d ] ends\n");
        fp = static_cast<int16_t>(fp + 1);
        log_value(fp, "\tGPIO_User_Page new uPgae %d\n");
        length = this->length(fp);
        index = 0;
    }
    put3(file, word);
    log_value(static_cast<int32_t>(word_count), "%6d ");
    log_value(static_cast<int32_t>((word >> 16) & 0xFF), "%02X");
    log_value(static_cast<int32_t>((word >> 8) & 0xFF), "%02X");
    log_value(static_cast<int32_t>(word & 0xFF), "%02X\n");
    ++word_count;
    ++index;
    // Set directly rather than through conclude, which would flush the SRAM port.
    if (word_count == dl) state = 3;
}

}  // namespace MOL
