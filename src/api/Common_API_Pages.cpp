// Common_API: the user pages of the bound module (selection, start, counts,
// the guard page).
#include "api/Common_API.h"
#include "files/Utilities.h"
#include "hardware/uPage_Manager.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/WF.h"

namespace MOL {

// Gives the address of a member of the bound module, or null when none is bound, so the other
// methods test it before use. The address belongs to that module object and must not be kept past
// it.
uPage_Manager* Common_API::pages() {
    return on_device<uPage_Manager*>(nullptr, [](auto& d) { return &d.upages; });
}

int16_t Common_API::get_total_upage() {
    uPage_Manager* p = pages();
    return p ? static_cast<int16_t>(p->total_pn_get()) : 0;
}
int16_t Common_API::get_user_page_maximum() {
    return get_total_upage();
}
int16_t Common_API::get_user_page() {
    uPage_Manager* p = pages();
    return p ? p->current_page() : 0;
}
bool Common_API::user_page_slot(const char* what, int16_t page) {
    uPage_Manager* p = pages();
    if (!p) return false;
    if (page >= 0 && static_cast<uint32_t>(page) < p->user_page_number) return true;
    char why[120];
    bounded_printf(why, sizeof why, "user page %d is not one of the module's pages 0-%u",
                   static_cast<int>(page), p->user_page_number - 1);
    record_error(API_Error_Kind::Refused, what, why);
    return false;
}
void Common_API::set_user_page(int16_t page) {
    if (user_page_slot("user_page", page)) pages()->select_user_page(page);
    stop();
    restart();
}
void Common_API::select_user_page(int16_t page) {
    if (!user_page_slot("select_user_page", page)) return;
    uPage_Manager* p = pages();
    if (!p->select_user_page(page)) return;
    if (Waveform::WF* r = record()) p->user_page_get_wf(*r);
}
void Common_API::write_guard_page() {
    on_device([](auto& d) { d.dump_data_aux(); });
}
int16_t Common_API::get_user_page_start() {
    uPage_Manager* p = pages();
    return p ? p->get_user_page_start() : 0;
}
void Common_API::set_user_page_start(int16_t s) {
    if (uPage_Manager* p = pages()) p->set_user_page_start(static_cast<uint32_t>(s));
}
uint32_t Common_API::get_upage_size() {
    uPage_Manager* p = pages();
    return p ? p->upage_size_get() : 0;
}
int16_t Common_API::get_user_page_used_count() {
    uPage_Manager* p = pages();
    return p ? p->get_user_page_used_count() : 0;
}
int16_t Common_API::get_upage_available() {
    on_device([](auto& d) { d.log.log_report("Get upage_available\n"); });
    uPage_Manager* p = pages();
    return p ? p->get_upage_available() : 0;
}
uint16_t Common_API::get_guard_length() {
    uPage_Manager* p = pages();
    return p ? static_cast<uint16_t>(p->aux_upage_length) : 0;
}
void Common_API::set_guard_length(uint16_t n) {
    uPage_Manager* p = pages();
    if (!p) return;
    p->aux_upage_length = n;
    write_guard_page();
}
void Common_API::user_page_purge() {
    if (uPage_Manager* p = pages()) p->purge();
}
void Common_API::set_aux_length(uint16_t n) {
    char buf[64];
    bounded_printf(buf, sizeof buf, "%%aux_upage 12 %d\n", static_cast<int>(n));
    My_Intepreter(buf);
}
uint32_t Common_API::get_upage_count() {
    return on_device(0u, [](auto& d) { return d.module.upage_count; });
}
void Common_API::set_upage_count(uint32_t n) {
    on_device([&](auto& d) { d.module.set_upage_count(n); });
}

}  // namespace MOL
