// The identity requests every programmed virtual module answers: firmware
// information (0xFF) and device information (0xFD).
#include <algorithm>
#include <cstring>
#include <string>

#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

// Writes name, a zero, alias, a zero from byte 5 on; cut at byte 63.
void put_texts(uint8_t* r, const std::string& name, const std::string& alias) {
    size_t at = 5;
    for (const std::string* s : {&name, &alias}) {
        for (char c : *s) {
            if (at >= Virtual_Module::REPLY_SIZE) return;
            r[at++] = static_cast<uint8_t>(c);
        }
        if (at >= Virtual_Module::REPLY_SIZE) return;
        r[at++] = 0;
    }
}

void firmware_information(Virtual_Module& m, const uint8_t*, size_t) {
    const Identity& id = m.identity();
    if (!id.has_firmware) return;
    uint8_t* r = m.reply();
    r[0] = 0xFF;
    r[1] = id.fw_ver;
    r[2] = id.fw_subver;
    r[3] = id.fw_cat;
    r[4] = id.fw_aux;
    put_texts(r, id.fw_name, id.fw_alias);
}

void device_information(Virtual_Module& m, const uint8_t*, size_t) {
    const Identity& id = m.identity();
    if (!id.has_firmware) return;
    uint8_t* r = m.reply();
    r[0] = 0xFD;
    r[1] = id.cat;
    r[2] = id.subcat;
    r[3] = id.aux;
    r[4] = static_cast<uint8_t>(id.sn & 0xFF);
    put_texts(r, id.name, id.alias);
}

}  // namespace

ZEVRA_SIM_COMMAND("firmware information", firmware_information);
ZEVRA_SIM_COMMAND("device information", device_information);

}  // namespace Sim
