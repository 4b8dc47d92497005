// User_Page: one user page, a waveform slot of one or more consecutive uPages
// of a module SRAM. It splits the word stream it is given across its uPages,
// marks the end of each uPage with the INTNP marker bit, and sends the words
// through an SRAM port of its own. The GPIO variant writes the same stream
// into a file instead (write_gpio_wf).
//
// States: 0 empty, 1 ready, 2 writing, 3 written, 4 error (error_code: 1 more
// words than the data length, 2 write before initialisation, 3 conclude
// while not writing, 4 conclude before any word).
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "hardware/FW_ASIC.h"
#include "hardware/SRAM_PORT.h"
#include "log/MY_LOG.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class TP;

class User_Page {
  public:
    static constexpr uint32_t DEFAULT_UPS = 0xFFF0;
    static constexpr uint32_t UPAGE_PAUSE_MS = 100;  // between uPages

    explicit User_Page(USB::UIDC2& usb);
    User_Page(const User_Page&) = delete;
    User_Page& operator=(const User_Page&) = delete;

    // Sets the page up for data_length words in page_number uPages (the
    // alias names the page's log).
    void ini(const char* alias, uint32_t data_length, int16_t page_number);
    void ini(uint32_t data_length, int16_t page_number) {
        ini("User_Page", data_length, page_number);
    }

    // Writes one word; length is set to the length of the uPage being
    // filled.
    void write(uint32_t word, uint32_t& length);
    // count words, as count write calls would write them (the same packets,
    // commands, markers and states); while the page log is off, the words
    // of each uPage go to the SRAM port in blocks.
    void write_block(const uint32_t* words, uint32_t count, uint32_t& length);
    void conclude();
    void rewind();
    void purge();
    bool exist() const { return state != 0; }
    // The variant that also logs the state and the error code.
    bool exist(bool verbose);
    void is_control(bool on);
    void assign_ram(int16_t r) { ram = r; }
    // Programs the length of the uPage about to be written (FPGA SFR 16, 15
    // and the INTNP delay in SFR 22).
    void set_upage_length(uint32_t n);
    void report(FILE* f) const;
    void debugdump(FILE* f) const;

    // GPIO page: the word stream into a file (header, words, 3 bytes each).
    void write_gpio_wf(TP& file, uint32_t word, uint32_t& length, uint8_t flag);
    void write_gpio_up_header(TP& file, uint8_t flag);

    // Words in uPage k of the page (0 beyond the page).
    uint32_t length(int k) const {
        return k >= 0 && static_cast<size_t>(k) < lengths.size() ? lengths[static_cast<size_t>(k)]
                                                                 : 0;
    }

    int16_t state = 0;
    int16_t error_code = 0;
    uint32_t op = 0;
    int16_t pn = 0;
    int16_t sp = 0;
    int16_t fp = 0;
    uint32_t word_count = 0;
    uint32_t index = 0;
    uint32_t dl = 0;
    std::vector<uint32_t> lengths;
    uint32_t ups = DEFAULT_UPS;
    int16_t ram = 0;
    uint8_t np_bit = 0;
    uint8_t np_delay = 10;
    uint8_t np_width = 1;
    uint8_t mux_factor = 1;

    MY_LOG log;  // off unless the owner switches it on
    SRAM_PORT sram;
    FW_ASIC asic;

  private:
    void fail(int16_t code);
    // Logs why a word is refused and goes to the error state (always true).
    bool refuses(int16_t code);
    // True (after refusing) when the page is empty or already holds dl words.
    bool refuses_word();
    // The marker bit for word `index` of a uPage of L words (0 outside the
    // marker window).
    uint32_t marker_for(uint32_t L) const;
    void log_value(int32_t v, const char* format) { log.log_report(v, format); }
    void put3(TP& file, uint32_t v);

    USB::UIDC2& usb_;
};

}  // namespace MOL
