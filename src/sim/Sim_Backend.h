// The virtual bus as a USB backend (used by USB::active_backend), and the
// dispatch of transfers to the registered handlers.
#pragma once

#include <memory>
#include <vector>

#include "usb/USB_Backend.h"
#include "sim/Virtual_Module.h"

namespace Sim {

USB::USB_Backend& backend();

// Dispatch used by the backend (and by tests that drive a module directly).
void dispatch_ep1(Virtual_Module& m, const uint8_t* packet, size_t n);
void dispatch_ep2(Virtual_Module& m, const uint8_t* data, size_t n);
int dispatch_control(Virtual_Module& m, const USB::Control_Setup& setup, uint8_t* data);
void run_on_create(Virtual_Module& m);
void run_on_reenumerate(Virtual_Module& m);
void run_on_enumerate(Virtual_Module& m);
// Every configured module, attached or not, in bus order.
std::vector<std::shared_ptr<Virtual_Module>> all_modules();
// The modules on the bus now, in bus order.
std::vector<std::shared_ptr<Virtual_Module>> attached_modules();

}  // namespace Sim
