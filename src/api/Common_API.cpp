// Common_API: construction, the construction steps, Dispose and the command
// entry. The other members live by section in the Common_API_*.cpp files
// beside this one (src/api/README.md lists them).
#include "api/Common_API.h"

#include <unistd.h>

#include "api/detail/Common_API_Helpers.h"
#include "files/MODULE_ID.h"
#include "files/PARA_SETUP.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "waveform/WF_Manager.h"

namespace MOL {

using namespace Common_API_Helpers;

namespace {

// The date line is the library's own release text; front-ends show it as is.
constexpr const char* DESCRIPTION_LINES[] = {
    "Zevra API\n",
    "Mar. 30, 2010\n",
    "Zevra_Module_V1p2: host library for the Zevra USB waveform modules\n",
};

}  // namespace

// ------------------------------------------------------------------ lifecycle

Common_API::Common_API(std::unique_ptr<MOL_Common_Parser> device_object)
    : device_owner(std::move(device_object)),
      sgn_manager(new SIGNATURE_MANAGER()),
      fwinfo(new FW_Info()),
      fwi(new FW_Installer()),
      current_signature(new SIGNATURE()) {
    for (const char* l : DESCRIPTION_LINES) API_DESCRIPTION += l;
    if (API_DESCRIPTION.size() > 1023) API_DESCRIPTION.resize(1023);
    device = device_owner.get();
}

Common_API::~Common_API() {
    Dispose();
}

void Common_API::Dispose() {
    if (disposed) return;
    disposed = true;
    dispose_family();
    device = nullptr;
    device_owner.reset();  // closes the USB link and the logs
    manager.reset();
    op &= ~1u;
    sgn_manager.reset();
    fwi.reset();
    fwinfo.reset();
    API_DESCRIPTION.clear();
    hex_filename.clear();
    waveform_ext.clear();
}

void Common_API::ini() {
    on_device([&](auto& d) {
        d.common.version_app = 0.0;
        op = 0;
        current_n = 0;
        d.progress = 0;
        set_memory_dump(false);
        d.module_0.module_clock = d.wave.Clock;
        for (int i = 0; i < 7; ++i) set_sgn_timing_control(i, false);
        set_asic_ck2s(false);
        set_ate(false);
        set_memory_dll(false);
        set_vref(0);
        set_datan(0);
        set_intnp_delay(0);
        set_marker2_enabled(true);
        set_marker2_polarity(true);
        set_marker3_enabled(true);
        set_marker3_polarity(true);
    });
}

namespace {

// The keys of the INI file, the setter each value goes to, and its log line.
struct Ini_Key {
    const char* key;
    void (Common_API::*set)(const std::string&);
    const char* format;
};
constexpr Ini_Key INI_KEYS[] = {
    {"File_Directory", &Common_API::set_File_Directory, "INI-->> File_Directory: %s\n"},
    {"Dump_Directory", &Common_API::set_Dump_Directory, "INI-->> Dump_Directory: %s\n"},
};

}  // namespace

void Common_API::Ini() {
    on_device([&](auto& d) {
        // An INI file that is not there finds no key (and is not opened, so
        // nothing is printed for it); a missing key logs an empty value.
        const bool present = access(ini_file_name.c_str(), R_OK) == 0;
        std::unique_ptr<PARA_SETUP> p(present ? new PARA_SETUP(ini_file_name.c_str()) : nullptr);
        for (const Ini_Key& k : INI_KEYS) {
            char value[PARA_SETUP::VALUE_SIZE] = {0};
            if (p && p->get(k.key, value, sizeof value)) (this->*k.set)(value);
            d.log.log_report(static_cast<const char*>(value), k.format);
        }
        if (p) p->kill();
    });
}

void Common_API::module_ini() {
    on_device([&](auto& d) {
        if (d.eprom.eprom_does_exist()) d.eprom.eprom_id_get();
        if (!d.fpga.is_fpga_exist) return;
        const uint32_t id = d.module_0.module_id;
        if (id == FHM_KA) {
            d.log.log_report("Module/FPGA FHM_KA ini done!!\n");
            return;
        }
        if (id == WM_KA) {
            d.log.log_report("Module/FPGA WM_KA ini done!!\n");
            return;
        }
        set_burst_mode(true);
        d.log.log_report("Module/FPGA ini done!!\n");
    });
}

// ------------------------------------------------------------- command entry

// Kept as spelled: My_Intepreter, the name every front-end and script calls.
void Common_API::My_Intepreter(const std::string& text) {
    char buf[256];
    My_Intepreter(cut(buf, text));
}

void Common_API::My_Intepreter(const char* text) {
    if (!text) return;
    on_device([&](auto& d) {
        char buf[256];
        d.parser(bounded_copy(buf, text));
    });
}

void Common_API::line(const char* text) {
    My_Intepreter(text);
}

void Common_API::update() {
    on_device([&](auto& d) {
        d.update_usb_message();
        Talk = d.message.Message_function_get();
        Talk2 = d.message.Message_usb_get();
    });
}

}  // namespace MOL
