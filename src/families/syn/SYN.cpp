/*
 * Drives a SYN module through one device object that the base class holds and syn points to with
 * its full type. Property setters and commands pass through that pointer to the engine's load
 * sequences, and do nothing once it is null.
 */
#include "families/syn/SYN.h"

#include "files/MODULE_ID.h"
#include "api/detail/Family_Binding.h"
#include "api/detail/Family_Entry.h"
#include "families/syn/SYN_CLR.h"
#include "usb/USB_DEVICE_INFO.h"

namespace MOL {
namespace SYN {

namespace {
constexpr uint32_t CAT_SYN = 6;
}  // namespace

SYN::SYN() : Common_API_SYN(std::make_unique<SYN_CLR>()) {
    syn = static_cast<SYN_CLR*>(device);
    API_Family::construct<Common_API_SYN>(*this, "SYN::SYN ini\n", "SYN::syn API ini done!!\n",
                                          INI_FILE);
}

// While this destructor runs, virtual calls still reach this class's dispose_family; from the base
// destructor they would not.
SYN::~SYN() {
    Dispose();
}

void SYN::dispose_family() {
    Common_API::dispose_family();
    syn = nullptr;
}

void SYN::ini(uint32_t sn) {
    API_Family::bind_with_defaults(*this, sn);
}

void SYN::module_ini() {
    if (!device) return;
    if (!API_Family::take_single_model(*this, CAT_SYN, SYN_KA, "SYN_KA"))
        device->module_0.assign_module_name("Unknown Device");
    API_Family::log_device_category(device->log, device->usb.di);
}

// Releases reset, gives one sync-in pulse and clears rz, which leaves SFR 10 at 0xA0: sync-in at
// its off pattern, the reset and rz pairs zero.
void SYN::ini_default_value() {
    if (!syn) return;
    set_reset(false);
    syn->synci(true);
    syn->synci(false);
    syn->rz(false);
}

// The null check has to come first, because device is dereferenced for the command entry.
void SYN::parser(const std::string& text) {
    if (!syn) return;
    API_Family::command_entry(*device, text, "SYN CMD: %s\n",
                              [this](const char* line) { syn->parser(line); });
    update();
}

void SYN::set_reset(bool b) {
    if (syn) syn->reset(b);
}
void SYN::set_frequency_code_cha(uint32_t v) {
    if (syn) syn->vina_set(v);
}
void SYN::set_frequency_code_chb(uint32_t v) {
    if (syn) syn->vinb_set(v);
}
void SYN::set_phase_code_cha(uint32_t v) {
    if (syn) syn->pina_set(v);
}
void SYN::set_phase_code_chb(uint32_t v) {
    if (syn) syn->pinb_set(v);
}

}  // namespace SYN
}  // namespace MOL
