// uPage_Manager: allocates the uPages of a module SRAM to user pages,
// selects the page the module plays, writes a page's word stream through the
// page (which splits it across its uPages and marks their ends), programs the
// auxiliary user page, runs the DSM engine's direct stream writer, and keeps
// the GPIO user page that writes the stream into a file.
//
// Allocation keeps no two live pages on the same uPage: a page gets the
// first run of free uPages that fits (in the usual sequential use that is
// uPage total_pn - available_pn, right after the pages before it).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hardware/User_Page.h"
#include "log/MY_LOG.h"
#include "waveform/WF.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class SRAM_PORT;
class FW_ASIC;
class Module_FPGA;
class Module;
class TP;

class uPage_Manager {
  public:
    static constexpr uint32_t DEFAULT_RAM_SIZE = 0x80000;
    static constexpr uint32_t DEFAULT_TOTAL_PN = 16;
    static constexpr uint32_t UPAGE_GUARD = 16;  // empty words at the end of every uPage
    // The start a page can be given by hand lies below this.
    static constexpr uint32_t START_LIMIT = 16;

    // device_log is the device's function log; the manager keeps a log of
    // its own ("uPage_Manager.log" in the log folder).
    uPage_Manager(USB::UIDC2& usb, MY_LOG& device_log, SRAM_PORT& sram, FW_ASIC& asic,
                  Module_FPGA& fpga, Module& module);
    uPage_Manager(const uPage_Manager&) = delete;
    uPage_Manager& operator=(const uPage_Manager&) = delete;

    // ---- geometry
    void ram_size_set(uint32_t n) { ram_size = n; }
    uint32_t ram_size_get() const { return ram_size; }
    // n uPages: ups = ram size / n - 16 and n - 1 page slots (old pages
    // released). 0 is ignored.
    void total_pn_set(uint32_t n);
    uint32_t total_pn_get() const { return total_pn; }
    void upage_size_set(uint32_t n) { ups = n; }
    uint32_t upage_size_get() const { return ups; }

    void purge();
    // Allocates the current page for `words` words (a count past 2^32, of a
    // record whose length and delay add up beyond it, is refused like any
    // other that does not fit); true means out of uPages (nothing allocated).
    bool ini_user_page(uint64_t words);
    // Calls of ini_user_page so far, whether the last one ran out of uPages
    // (what a download's caller asks afterwards), the uPages it asked for and
    // whether they were free but not in one run.
    uint32_t allocation_count = 0;
    bool last_allocation_refused = false;
    uint64_t last_request_pn = 0;
    bool last_refusal_no_run = false;
    // Makes p current and tells the module to play it; false when p is not a
    // page slot (nothing changes) or the page is empty.
    bool select_user_page(int32_t p);
    void set_user_page_start(uint32_t s);
    int16_t get_user_page_start() const { return current().sp; }
    int16_t get_user_page_used_count() const { return current().pn; }
    int16_t get_upage_available() const { return available_pn; }
    int16_t current_page() const { return current_page_; }

    // ---- the current page
    void rewind_user_page() { current().rewind(); }
    void assign_ram(uint16_t r);
    void is_control(bool on) { current().is_control(on); }
    void write_word_stream(uint32_t word) { current().write(word, current_upage_length); }
    void write_word_stream(const uint32_t* words, uint32_t count) {
        current().write_block(words, count, current_upage_length);
    }
    // The waveform record the current page holds.
    void user_page_set_wf(const Waveform::WF& wf) {
        waveforms_[static_cast<size_t>(current_page_)] = wf;
    }
    void user_page_get_wf(Waveform::WF& wf) const {
        wf = waveforms_[static_cast<size_t>(current_page_)];
    }
    // Ends the stream of the current page if it is still being written.
    void flush();

    // ---- auxiliary user page
    void ini_aux_upage(uint32_t delay, uint32_t length);
    void aux_upage_write() { ini_aux_upage(aux_upage_delay, aux_upage_length); }

    // ---- direct stream writer of the DSM engine (on the shared SRAM port)
    void write_word_stream_to_upage_ini() {
        stream_count = 0;
        stream_index = 0;
    }
    void write_word_stream_to_upage(uint32_t word, uint32_t dl, bool marking);

    // ---- GPIO user page
    void ini_gpio_user_page(uint32_t words);
    void rewind_gpio_user_page() { gpio_user_page.rewind(); }
    void assign_ram_gpio_user_page(uint16_t r) {
        gpio_user_page.assign_ram(static_cast<int16_t>(r));
    }
    void write_word_stream_gpio_wf(TP& file, uint32_t word, uint8_t flag) {
        gpio_user_page.write_gpio_wf(file, word, current_upage_length, flag);
    }
    void conclude_gpio_wf(TP& file);

    void report();
    void debugdump(FILE* f) const;
    // Moves the log to "<prefix>_uPage_Manager.log".
    void redirect_filename(const char* prefix);

    User_Page& page(int32_t p) { return *pages_.at(static_cast<size_t>(p)); }
    const User_Page& page(int32_t p) const { return *pages_.at(static_cast<size_t>(p)); }
    User_Page& current() { return *pages_[static_cast<size_t>(current_page_)]; }
    const User_Page& current() const { return *pages_[static_cast<size_t>(current_page_)]; }

    // ---- fields (names as the debug dump prints them)
    uint32_t ram_size = DEFAULT_RAM_SIZE;
    uint32_t total_pn = DEFAULT_TOTAL_PN;
    uint32_t ups = DEFAULT_RAM_SIZE / DEFAULT_TOTAL_PN - UPAGE_GUARD;
    int16_t available_pn = static_cast<int16_t>(DEFAULT_TOTAL_PN);
    int16_t used_pn = 0;
    uint32_t user_page_number = DEFAULT_TOTAL_PN - 1;
    uint16_t ram = 0;
    uint32_t aux_upage_delay = 13;
    uint32_t aux_upage_length = 64;
    bool need_to_write_aux_upage = true;
    uint32_t stream_count = 0;
    uint32_t stream_index = 0;
    uint32_t current_upage_length = 0;
    User_Page gpio_user_page;
    MY_LOG log;

  private:
    void build_pages(uint32_t slots);
    // First uPage of the lowest run of n uPages that no live page uses;
    // -1 when there is none.
    int32_t first_fit(uint32_t n) const;
    void copy_parameters(User_Page& p) const;
    void logf(const char* format, int a, int b);

    USB::UIDC2& usb_;
    MY_LOG& device_log_;
    SRAM_PORT& sram_;
    FW_ASIC& asic_;
    Module_FPGA& fpga_;
    Module& module_;
    std::vector<std::unique_ptr<User_Page>> pages_;
    std::vector<Waveform::WF> waveforms_;  // one per page object
    int16_t current_page_ = 0;
};

}  // namespace MOL
