// Extension API of the virtual module: how subsystems add firmware behaviour
// in their own source files without touching the core.
//
// Endpoint-1 command handlers, keyed by command byte, and for the extended
// command bytes (0xC8, 0xCA, 0xCB, 0xCC, 0xE6, ...) optionally by byte 1 as
// well. A handler keyed by (command, sub) wins over one keyed by command
// alone. A command with no handler is accepted silently.
//
//   static void fpga_read(Sim::Virtual_Module& m, const uint8_t* p, size_t n) {
//       auto& regs = m.state<Fpga_Regs>();      // your own typed state
//       uint8_t* r = m.reply();                 // exactly one 64-byte reply
//       r[1] = regs.value[p[2]];
//   }
//   ZEVRA_SIM_COMMAND("FPGA register read", fpga_read);   // CA 18
//   ZEVRA_SIM_COMMAND("module status", some_handler);     // 14
//   ZEVRA_SIM_EXTENDED("FPGA access", other_sub);         // CA, any sub-command
//
// The handlers of the virtual module take their command bytes from the
// endpoint-1 command table (usb/EP1_Commands.h) by name, as the library's
// components do: the entry gives the command byte and, for an extended
// command, the sub-command; a name missing from the table fails to compile.
// ZEVRA_SIM_EP1(cmd, fn) and ZEVRA_SIM_EP1_SUB(cmd, sub, fn) take raw bytes,
// for commands the table does not list (tests of the dispatch itself).
//
// p is the packet as sent (n bytes, 1 <= n <= 64). A handler that answers
// calls m.reply() once; a handler that does not answer leaves the reply alone.
//
// Endpoint-2 data handlers see every endpoint-2 transfer (all registered ones
// are called, in registration order):
//   ZEVRA_SIM_EP2(sram_stream);   // void(Virtual_Module&, const uint8_t*, size_t)
//
// Control-transfer handlers, keyed by bRequest (0xA0, 0xA3, 0xA9), both
// directions; the handler reads setup.request_type (0x40 out: data holds
// setup.length bytes from the host; 0xC0 in: fill data with setup.length
// bytes). It returns the number of bytes transferred (a request with no
// handler transfers its full length, reads as zeros):
//   static int boot_eeprom(Sim::Virtual_Module& m, const USB::Control_Setup& s, uint8_t* data);
//   ZEVRA_SIM_CONTROL(0xA9, boot_eeprom);
//
// Lifecycle hooks (void(Virtual_Module&)):
//   ZEVRA_SIM_ON_CREATE(fn)       after a module is built from its entry
//   ZEVRA_SIM_ON_REENUMERATE(fn)  after reenumerate() brought it back
//   ZEVRA_SIM_ON_ENUMERATE(fn)    for every module (attached or not) each time
//                                 the bus is listed, before it is listed: a
//                                 detached module may attach() itself here,
//                                 e.g. once enough virtual time has passed
//
// Entry keys of a subsystem (accepted in ZEVRA_SIM entries, values kept in
// identity().options[key]); check returns false to refuse the entry:
//   ZEVRA_SIM_ENTRY_KEY("msg", [](const std::string& v) { return v.size() < 60; });
//
// Each key takes one handler; a second registration for the same key is kept
// out of the table and listed by Sim::registration_conflicts().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Virtual_Module.h"
#include "usb/EP1_Commands.h"
#include "usb/USB_Backend.h"

namespace Sim {

using EP1_Handler = void (*)(Virtual_Module& m, const uint8_t* packet, size_t n);
using EP2_Handler = void (*)(Virtual_Module& m, const uint8_t* data, size_t n);
using Control_Handler = int (*)(Virtual_Module& m, const USB::Control_Setup& setup, uint8_t* data);
using Module_Hook = void (*)(Virtual_Module& m);
// Checks the value of a registered entry key; true accepts it.
using Entry_Key_Check = bool (*)(const std::string& value);

constexpr int ANY_SUB = -1;

void register_ep1(uint8_t command, int sub, EP1_Handler fn, const char* where);
void register_ep2(EP2_Handler fn, const char* where);
// Observers see every endpoint-1 command packet after its handler ran (all
// registered ones, in registration order; packets claimed as data excepted).
// An observer may replace the prepared reply (take_reply, then reply).
void register_ep1_observer(EP1_Handler fn, const char* where);
void register_control(uint8_t request, Control_Handler fn, const char* where);
void register_on_create(Module_Hook fn, const char* where);
void register_on_reenumerate(Module_Hook fn, const char* where);
void register_on_enumerate(Module_Hook fn, const char* where);
void register_entry_key(const char* key, Entry_Key_Check check, const char* where);
// A model whose memory words are wider than the SRAM model's keeps the other
// half itself (the two-pass AWG's byte-write halves) and says how a half
// reads: true with the word when the reader answers for module m.
using Half_Reader = bool (*)(Virtual_Module& m, bool high, int sram, uint32_t address,
                             uint32_t& word);
void register_half_reader(Half_Reader fn, const char* where);
// The check of a registered entry key, or nullptr.
Entry_Key_Check find_entry_key(const std::string& key);

// The next count endpoint-1 packets of module m go to fn as plain data,
// bypassing the command tables (an EEPROM block write is a command followed by
// two data packets whose first byte is no command). A new claim replaces an
// unfinished one.
void claim_ep1(Virtual_Module& m, unsigned count, EP1_Handler fn);

// Duplicate registrations ("ep1 CA/01 in file:line"), for a test to check empty.
const std::vector<std::string>& registration_conflicts();

struct Registrar {
    template <class F>
    explicit Registrar(F f) {
        f();
    }
};

}  // namespace Sim

#define ZEVRA_SIM_CONCAT2(a, b) a##b
#define ZEVRA_SIM_CONCAT(a, b) ZEVRA_SIM_CONCAT2(a, b)
#define ZEVRA_SIM_WHERE __FILE__ ":" ZEVRA_SIM_STR(__LINE__)
#define ZEVRA_SIM_STR2(x) #x
#define ZEVRA_SIM_STR(x) ZEVRA_SIM_STR2(x)
#define ZEVRA_SIM_REGISTER(call)                                                     \
    static const ::Sim::Registrar ZEVRA_SIM_CONCAT(zevra_sim_registrar_, __LINE__) { \
        [] { call; }                                                                 \
    }

#define ZEVRA_SIM_EP1(cmd, fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_ep1((cmd), ::Sim::ANY_SUB, (fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_EP1_SUB(cmd, sub, fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_ep1((cmd), (sub), (fn), ZEVRA_SIM_WHERE))
// The constexpr local forces the look-up at compile time.
#define ZEVRA_SIM_COMMAND(name, fn)                                                               \
    ZEVRA_SIM_REGISTER(                                                                           \
        constexpr ::USB::EP1_Command zevra_sim_entry = ::USB::ep1_entry(name);                    \
        ::Sim::register_ep1(zevra_sim_entry.cmd,                                                  \
                            zevra_sim_entry.sub < 0 ? ::Sim::ANY_SUB : zevra_sim_entry.sub, (fn), \
                            ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_EXTENDED(name, fn)                                                     \
    ZEVRA_SIM_REGISTER(constexpr uint8_t zevra_sim_cmd = ::USB::ep1_extended_byte(name); \
                       ::Sim::register_ep1(zevra_sim_cmd, ::Sim::ANY_SUB, (fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_EP1_OBSERVER(fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_ep1_observer((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_EP2(fn) ZEVRA_SIM_REGISTER(::Sim::register_ep2((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_CONTROL(req, fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_control((req), (fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_ON_CREATE(fn) ZEVRA_SIM_REGISTER(::Sim::register_on_create((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_ON_REENUMERATE(fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_on_reenumerate((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_ON_ENUMERATE(fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_on_enumerate((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_HALF_READER(fn) \
    ZEVRA_SIM_REGISTER(::Sim::register_half_reader((fn), ZEVRA_SIM_WHERE))
#define ZEVRA_SIM_ENTRY_KEY(key, check) \
    ZEVRA_SIM_REGISTER(::Sim::register_entry_key((key), (check), ZEVRA_SIM_WHERE))
