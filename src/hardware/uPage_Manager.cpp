/*
 * Shares the uPages of a module SRAM among user pages and streams words into them. total_pn_set
 * fixes the geometry and rebuilds the page slots; ini_user_page then gives the current page a run
 * of uPages, and select_user_page tells the module which run to play. Words for a page go through
 * that page object, while write_word_stream_to_upage bypasses the pages and feeds the shared SRAM
 * port directly. Nearly everything acts on the current page, so the caller has to select a slot
 * before allocating or writing. available_pn and the start and count kept in each page together
 * describe what is free.
 */
#include "hardware/uPage_Manager.h"

#include <string>

#include "files/TP.h"
#include "files/Utilities.h"
#include "hardware/FW_ASIC.h"
#include "hardware/Module.h"
#include "hardware/Module_FPGA.h"
#include "hardware/SRAM_PORT.h"
#include "log/Debug_Dump.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {
// Looked up by name at compile time, so no search happens when the command is sent.
constexpr uint32_t AUX_UPAGE_COMMAND = USB::ep1_byte("auxiliary uPage");
constexpr uint32_t OPTION_FPGA_PAGE_TABLE = 0x4;  // HSR 6 bit 2
}  // namespace

// The references are kept, not owned, so the objects behind them must outlive the manager. The
// default geometry gives 15 page slots.
uPage_Manager::uPage_Manager(USB::UIDC2& usb, MY_LOG& device_log, SRAM_PORT& sram, FW_ASIC& asic,
                             Module_FPGA& fpga, Module& module)
    : gpio_user_page(usb),
      usb_(usb),
      device_log_(device_log),
      sram_(sram),
      asic_(asic),
      fpga_(fpga),
      module_(module) {
    log.set_name("uPage_Manager");
    build_pages(user_page_number);
}

void uPage_Manager::build_pages(uint32_t slots) {
    // Destroys the old page objects, so a reference obtained earlier from page() or current() is
    // dangling after this.
    pages_.clear();
    // One page object is kept even without slots, so that the current page
    // always exists.
    const uint32_t objects = slots > 0 ? slots : 1;
    for (uint32_t i = 0; i < objects; ++i) pages_.push_back(std::make_unique<User_Page>(usb_));
    // Kept the same length as pages_, because current_page_ indexes both without a check.
    waveforms_.assign(objects, Waveform::WF());
    current_page_ = 0;
}

void uPage_Manager::logf(const char* format, int a, int b) {
    char text[256];
    bounded_printf(text, sizeof text, format, a, b);
    log.log_report(text);
}

void uPage_Manager::total_pn_set(uint32_t n) {
    if (n == 0) return;
    total_pn = n;
    available_pn = static_cast<int16_t>(n);
    used_pn = 0;
    // With the default RAM of 0x80000 words and n = 16 this gives 0x8000, and ups becomes 0x7FF0.
    // A share no larger than the guard gives ups = 0, which makes ini_user_page refuse every
    // request.
    const uint32_t per_upage = ram_size / n;
    ups = per_upage > UPAGE_GUARD ? per_upage - UPAGE_GUARD : 0;
    user_page_number = n - 1;
    build_pages(user_page_number);
}

// Empties the slots but keeps the page objects, the geometry and the stored waveform records. The
// free count is reset outright instead of being added up page by page.
void uPage_Manager::purge() {
    for (size_t i = 0; i < user_page_number && i < pages_.size(); ++i) {
        device_log_.log_report(static_cast<int32_t>(i), "Purge %d user page\n");
        pages_[i]->purge();
    }
    device_log_.log_report("Purge done!\n");
    available_pn = static_cast<int16_t>(total_pn);
    used_pn = 0;
    current_page_ = 0;
}

// Rebuilds the occupancy map from the live pages on each call, so there is no separate map to keep
// in step. With uPages 0 to 2 and 5 in use and n = 2, the run reaches 2 at u = 4 and the result is
// 3. For n = 0 it returns the first free uPage, or total_pn when all are taken, and never -1.
int32_t uPage_Manager::first_fit(uint32_t n) const {
    std::vector<bool> used(total_pn, false);
    for (const auto& p : pages_) {
        if (!p->exist()) continue;
        for (int k = 0; k < p->pn; ++k) {
            const int u = p->sp + k;
            if (u >= 0 && static_cast<uint32_t>(u) < total_pn) used[static_cast<size_t>(u)] = true;
        }
    }
    uint32_t run = 0;
    for (uint32_t u = 0; u < total_pn; ++u) {
        if (n == 0 && !used[u]) return static_cast<int32_t>(u);
        run = used[u] ? 0 : run + 1;
        if (n > 0 && run == n) return static_cast<int32_t>(u + 1 - n);
    }
    return n == 0 ? static_cast<int32_t>(total_pn) : -1;
}

// Pages hold copies of these settings, so a later change in the module or ASIC reaches a page only
// when it is allocated again. The direct stream writer reads the live values for each word
// instead.
void uPage_Manager::copy_parameters(User_Page& p) const {
    p.mux_factor = module_.mux_factor;
    p.np_bit = module_.intnp_bit;
    p.np_width = static_cast<uint8_t>(asic_.intnp_width);
    p.np_delay = static_cast<uint8_t>(asic_.intnp_delay);
}

bool uPage_Manager::ini_user_page(uint64_t words) {
    logf("uPage_Manager::ini_user_page for %d (%X) words\n", static_cast<int>(words),
         static_cast<int>(words));
    ++allocation_count;
    // Assumes refusal first, so that each early return below leaves the right answer for the
    // caller; only the last lines clear it.
    last_allocation_refused = true;
    last_refusal_no_run = false;
    last_request_pn = 0;
    User_Page& p = current();
    // The old uPages are given back before the search so that the new request can reuse them. A
    // request refused after this point has therefore already lost the page's previous contents.
    if (p.exist()) {
        available_pn = static_cast<int16_t>(available_pn + p.pn);
        log.log_report(static_cast<int32_t>(current_page_), "Recycle user page %d\n");
        log.log_report(static_cast<int32_t>(p.pn), "Recycle upage (%d)\n");
        p.purge();
        --used_pn;
    } else {
        log.log_report(static_cast<int32_t>(current_page_), "Can Not Recycle %d user page\n");
    }

    if (ups == 0) return true;
    // Rounds up without adding to words first, which could overflow. For 70000 words and ups =
    // 32752 the quotient is 2 with a remainder, so 3 uPages are needed.
    const uint64_t wide_n = words / ups + (words % ups ? 1 : 0);
    last_request_pn = wide_n;
    if (words > UINT32_MAX) return true;  // no page holds it
    // A negative count is clamped to 0 first; cast directly to unsigned it would look like a huge
    // amount of free space.
    if (wide_n > static_cast<uint64_t>(available_pn > 0 ? available_pn : 0)) return true;
    const uint32_t n = static_cast<uint32_t>(wide_n);  // at most available_pn
    const int32_t start = first_fit(n);
    // Enough uPages are free in total, but not side by side: with only 3 and 7 free, a request for
    // 2 ends here.
    if (start < 0) {
        last_refusal_no_run = true;
        return true;
    }

    available_pn = static_cast<int16_t>(available_pn - n);
    // Counts pages, whereas available_pn counts uPages.
    ++used_pn;
    p.ups = ups;
    char alias[32];
    bounded_printf(alias, sizeof alias, "User_Page_%02d", current_page_);
    p.ini(alias, static_cast<uint32_t>(words), static_cast<int16_t>(n));  // n uPages of ups
    p.sp = static_cast<int16_t>(start);
    // Starting value for the length that write and write_block update as the stream moves through
    // the uPages.
    current_upage_length = p.length(0);
    copy_parameters(p);

    // With this option on, the FPGA holds its own table of start and count per page, which has to
    // follow each allocation.
    if (fpga_.option_get() & OPTION_FPGA_PAGE_TABLE) {
        fpga_.fpga_user_page_ps_set(static_cast<uint32_t>(current_page_),
                                    static_cast<uint32_t>(p.sp));
        fpga_.fpga_user_page_pn_set(static_cast<uint32_t>(current_page_),
                                    static_cast<uint32_t>(p.pn));
    }
    log.log_report("End of uPage_Manager::ini_user_page( )\n");
    log.log_report("\n");
    last_allocation_refused = false;
    return false;
}

// For an empty slot the result is false, yet the slot has become current and the module has been
// given its count and start. Only an index out of range leaves everything unchanged.
bool uPage_Manager::select_user_page(int32_t p) {
    if (p < 0 || static_cast<uint32_t>(p) >= user_page_number) return false;
    current_page_ = static_cast<int16_t>(p);
    User_Page& page = current();
    module_.set_upage_count(static_cast<uint32_t>(page.pn));
    module_.set_upage_start(static_cast<uint32_t>(page.sp));
    log.log_report(p, "Select uPage %d\n");
    log.log_report(static_cast<int32_t>(page.sp), "Start uPage: %d\n");
    log.log_report(static_cast<int32_t>(page.pn), "Total used uPage: %d\n");
    return page.exist();
}

// Changes the page only: the module learns the new start at the next select_user_page, and
// first_fit counts a live page's uPages from it.
void uPage_Manager::set_user_page_start(uint32_t s) {
    if (s >= START_LIMIT) s = 0;
    current().sp = static_cast<int16_t>(s);
    logf("User_Page[%2d]: uPage Start= %d\n", current_page_, static_cast<int>(s));
}

// Other pages keep the RAM they were given; only the current one follows.
void uPage_Manager::assign_ram(uint16_t r) {
    ram = r;
    current().assign_ram(static_cast<int16_t>(r));
}

void uPage_Manager::flush() {
    // Concluding a page that is not in the writing state is an error (code 3), hence the test.
    if (current().state == 2) current().conclude();
}

void uPage_Manager::ini_aux_upage(uint32_t delay, uint32_t length) {
    // Each value is cut to one byte, so a length of 256 is sent as 0.
    usb_.cpu_command2(AUX_UPAGE_COMMAND, delay & 0xFF, length & 0xFF);
}

// Call write_word_stream_to_upage_ini before each stream: once dl words have gone out, the count
// stays at dl and further words are logged and dropped.
void uPage_Manager::write_word_stream_to_upage(uint32_t word, uint32_t dl, bool marking) {
    if (stream_count >= dl) {
        log.log_report("in write_word_stream_to_upage, Word Count larger than DL\n");
        return;
    }
    // The marker covers width words starting delay words before the end: dl = 100, delay = 10 and
    // width = 1 mark index 90. If delay exceeds dl, the subtraction wraps to a huge start that the
    // index does not reach, and no word is marked.
    const uint32_t delay = asic_.intnp_delay, width = asic_.intnp_width, bit = module_.intnp_bit;
    if (stream_count == 0) {
        assign_ram(ram);
        log.log_report(static_cast<int32_t>(ram), "\twrite word_stream_to_uPage assign RAM %d\n");
        log.log_report(bit, "INTNP Bit: %d\n");
        log.log_report(delay, "INTNP Delay: %d\n");
        log.log_report(width, "INTNP Width: %d\n");
    }
    // Unsigned on purpose, as in the page writer.
    const bool mark =
        marking && bit < 32 && dl - delay <= stream_index && stream_index < dl - delay + width;
    if (mark) word |= 1u << bit;
    if (!log.is_off()) {
        log.log_report(stream_index, "%06X ");
        log.log_report(word, mark ? "X:%06X\t QNP=1\n" : "X:%06X\n");
    }
    sram_.write_ram_port(word);
    ++stream_count;
    ++stream_index;
    // The last word flushes the port, so the caller needs no closing call.
    if (stream_count == dl) sram_.flush_ram_port();
}

// Takes nothing from available_pn, as this page goes to a file and not to the SRAM. It does share
// current_upage_length with the current page, so that value belongs to whichever stream set it
// last.
void uPage_Manager::ini_gpio_user_page(uint32_t words) {
    gpio_user_page.log.log_on();
    logf("uPage_Manager::ini_gpio_user_page for %d (%X) words\n", static_cast<int>(words),
         static_cast<int>(words));
    const uint32_t n = ups ? words / ups + (words % ups ? 1 : 0) : 0;
    gpio_user_page.ups = ups;
    gpio_user_page.ini("GPIO_USER_PAGE", words, static_cast<int16_t>(n));
    current_upage_length = gpio_user_page.length(0);
    copy_parameters(gpio_user_page);
    log.log_report("End of uPage_Manager::ini_gpio_user_page( )\n");
}

void uPage_Manager::conclude_gpio_wf(TP& file) {
    const uint8_t end_marker[6] = {0xFF, 0, 0, 0, 0, 0};
    for (uint8_t b : end_marker) file.pushout(b);
}

void uPage_Manager::report() {
    log.log_report(static_cast<int32_t>(total_pn), "Total uPgaes: %d\n");
    log.log_report(static_cast<int32_t>(available_pn), "Available uPgaes: %d\n");
    log.log_report(ups, "uPage Size: %X\n");
    log.log_report(static_cast<int32_t>(ram), "Ram ID: %d\n");
    for (uint32_t i = 0; i < user_page_number && i < pages_.size(); ++i) {
        if (!pages_[i]->exist()) continue;
        log.log_report(static_cast<int32_t>(i), "User Page[%2d]:\n");
        // The page writes straight into the log's file, so its text lands between the heading and
        // the blank line.
        pages_[i]->report(log.writable());
        log.log_report("\n");
    }
}

void uPage_Manager::debugdump(FILE* f) const {
    debugdump_title(f, "uPage_Manager");
    debugdump_content(f, "available_pn", static_cast<int32_t>(available_pn));
    debugdump_content(f, "used_pn", static_cast<int32_t>(used_pn));
    debugdump_content(f, "ram", ram);
    debugdump_content(f, "ups", ups);
    debugdump_content(f, "total_pn", total_pn);
    debugdump_content(f, "aux_upage_delay", aux_upage_delay);
    debugdump_content(f, "aux_upage_length", aux_upage_length);
    debugdump_content(f, "need_to_write_aux_upage", need_to_write_aux_upage);
    debugdump_content(f, "user_page_number", user_page_number);
    char comment[32];
    // Unlike report, this includes empty slots, each followed by its waveform record.
    for (uint32_t i = 0; i < user_page_number && i < pages_.size(); ++i) {
        bounded_printf(comment, sizeof comment, "user page [%d]", static_cast<int>(i));
        debugdump_comments(f, comment);
        pages_[i]->debugdump(f);
        waveforms_[i].debugdump(f);
    }
    debugdump_end(f, "uPage_Manager");
}

void uPage_Manager::redirect_filename(const char* prefix) {
    char name[1024];
    bounded_printf(name, sizeof name, "%s_uPage_Manager", prefix ? prefix : "");
    char file[1100];
    bounded_printf(file, sizeof file, "%s.log", name);
    // Written before the close, so the old log ends by naming its successor.
    log.log_report(file, "Log file has been redirected to %s\n");
    log.close();
    log.ini(name);
}

}  // namespace MOL
