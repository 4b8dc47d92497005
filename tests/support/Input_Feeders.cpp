#include "support/Input_Feeders.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "api/Sample_File.h"
#include "families/awg/AWG_API.h"
#include "families/fhm/FHM_API.h"
#include "families/wm/WM_API.h"
#include "families/awg/AWG_CLR.h"
#include "families/dsm/DSM_CLR.h"
#include "families/dsm2/DSM2_CLR.h"
#include "families/syn/SYN_CLR.h"
#include "files/Fast_Paths.h"
#include "files/PARA_SETUP.h"
#include "files/TP.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "firmware/Intel_HEX.h"
#include "hardware/Module_EPROM.h"
#include "hardware/USER_DATA.h"
#include "log/MY_LOG.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "sim/Sim.h"
#include "sim/Sim_Handlers.h"
#include "usb/UIDC2.h"
#include "usb/USB_Pcapng.h"
#include "usb/USB_Trace.h"
#include "waveform/WAVEFORM.h"
#include "waveform/WF.h"

namespace zevra_test {

namespace {

// data points into the caller's bytes without copying them, so an Input must not outlive that
// buffer.
struct Input {
    uint8_t selector = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

// Empty input gives selector 0 and a null payload. A single byte gives a selector and a payload of
// size 0, so users go by size and not by the pointer.
Input split(const uint8_t* data, size_t size) {
    Input in;
    if (size == 0) return in;
    in.selector = data[0];
    in.data = data + 1;
    in.size = size - 1;
    return in;
}

// An empty payload still creates or truncates the file, so a reader does not see what an earlier
// run left under the same name.
void write_bytes(const char* name, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) return;
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// The explicit length keeps zero bytes inside the text and needs no terminator in the payload.
std::string text_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A caller's buffer of cap bytes followed by guard bytes: a reader that
// writes past cap, or leaves the text unterminated, is caught.
class Guarded_Buffer {
  public:
    static constexpr size_t GUARD = 16;
    static constexpr char FILL = '\x5A';
    // The guard also gives a buffer of capacity 0 real storage, so data() is a usable pointer
    // there and a single stray write shows up.
    explicit Guarded_Buffer(size_t cap) : cap_(cap), bytes_(cap + GUARD, FILL) {}
    char* data() { return bytes_.data(); }
    size_t cap() const { return cap_; }
    // written: the reader reported that it stored a text.
    std::string check(const char* what, bool written = true) const {
        for (size_t i = cap_; i < bytes_.size(); ++i)
            if (bytes_[i] != FILL) return std::string(what) + ": wrote past the buffer";
        // A capacity of 0 has no room for a terminator, so only the guard counts then. FILL is not
        // zero, so a buffer that the reader left untouched fails here too unless written is false.
        if (written && cap_ != 0 && std::memchr(bytes_.data(), 0, cap_) == nullptr)
            return std::string(what) + ": text not terminated inside the buffer";
        return "";
    }

  private:
    size_t cap_;
    std::vector<char> bytes_;
};

// Null passes, as a field without text. The limit excludes the terminator, so a 128-byte block is
// checked with 127.
bool bounded_text(const char* text, size_t limit) {
    return text == nullptr || std::strlen(text) <= limit;
}

// ---- module replies: while a garbage source is set, every endpoint-1
// command the virtual module receives leaves the next 64 bytes of it as the
// reply, whatever the handler prepared.
struct Garbage_Source {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};
// Null switches the observer off, which leaves the replies alone while other feeders use modules.
// While set, it points to a local of feed_module_replies and must be cleared before that function
// returns.
Garbage_Source* garbage = nullptr;

void garbage_observer(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    // An empty payload keeps the handler's own reply, and the check also keeps the modulo below
    // from dividing by zero.
    if (garbage == nullptr || garbage->size == 0) return;
    uint8_t reply[Sim::Virtual_Module::REPLY_SIZE];
    // The payload is read as a ring whose position carries over between replies. With 3 bytes the
    // first reply of 64 leaves at at 1, so the next one starts with the second byte and differs.
    for (uint8_t& b : reply) {
        b = garbage->data[garbage->at];
        garbage->at = (garbage->at + 1) % garbage->size;
    }
    m.reply(reply, sizeof reply);
}

// Registers at most once per process. This relies on the registration outlasting Sim::reset, which
// runs at the end of each module feeder.
void install_garbage_observer() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    Sim::register_ep1_observer(garbage_observer, "robustness feeders");
}

// Lines of the AWG command language that read replies or walk tables; the
// reply feeder runs them against a module that answers garbage.
const char* const ANSWERING_LINES[] = {
    "!?status",
    "!cpu_sfrmap_read",
    "!debug_dump_ram 0 40",
    "!debug_dump_rom 0 40",
    "!debug_map_ram 0 40",
    "!fpga_status",
    "!hsr_read 3",
    "!hsrmap_read",
    "!sfr_read 3",
    "!sfrmap_read",
    "%eprom_get 0",
    "%eprom_id_get",
    "!!",
    "!message",
    "!module_id",
    "!test",
    "!debug",
};

// Commands whose count the caller chooses freely ("!trigger n", "@tbn r b n")
// run that many module round trips: a count in the billions is a request,
// not a fault, but would stall a fuzzing run. Such lines are left out.
// Debug memory reads take a length of up to 64 KiB: one round trip and one
// logged block per 64 bytes. A length past a few blocks is a request too
// (the library cuts it at the address space; tests/hardware checks that);
// in a fuzzing run it would be most of the time.
bool long_debug_read(const std::string& line) {
    if (line.compare(0, 7, "!debug_") != 0) return false;
    std::istringstream words(line);
    std::string keyword, address, length;
    words >> keyword >> address >> length;
    if (keyword.find("_ram") == std::string::npos && keyword.find("_rom") == std::string::npos)
        return false;
    return !length.empty() && std::strtoul(length.c_str(), nullptr, 16) > 0x100;
}

bool huge_repeat(const std::string& line) {
    if (long_debug_read(line)) return true;
    const bool repeats =
        (line.compare(0, 8, "!trigger") == 0 && line.compare(0, 13, "!trigger_auto") != 0) ||
        line.compare(0, 5, "@tbn ") == 0;
    if (!repeats) return false;
    size_t digits = 0;
    for (char c : line) {
        digits = (c >= '0' && c <= '9') ? digits + 1 : 0;
        if (digits > 4) return true;
    }
    return false;
}

// Calls take(line) for every '\n'-separated line of text (the last one also
// when empty), leaving out the huge repeat counts above.
template <class Take>
void for_each_line(const std::string& text, Take take) {
    size_t at = 0;
    // Equality lets the pass for a final empty line happen: "a\n" gives "a" and "", and an empty
    // text gives one empty line.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!huge_repeat(line)) take(line);
        at = end + 1;
    }
}

// Every configuration of the virtual bus by a feeder goes through these, so
// that the bindings kept by the line feeders (below) know when the bus they
// live on is gone.
const char* const KEPT_MODULES = "AWG_KE:7,AWG_KE:8,AWG_KE:9,WM_KA:3,FHM_KA:4";
uint64_t bus_configurations = 0;  // every configure or reset by a feeder
uint64_t kept_bus = 0;            // the configuration the kept bindings live on (0: none)

bool configure_bus(const std::string& entries, std::string* error = nullptr) {
    ++bus_configurations;
    return Sim::configure(entries, error);
}

void reset_bus() {
    ++bus_configurations;
    Sim::reset();
}

}  // namespace

namespace {

// One reading script over tp.in as feed_tp chooses it; what it read and
// the reader's state after every step go to trace, a caller's buffer
// overrun or unterminated text to the result.
std::string tp_script(const Input& in, std::string& trace) {
    const uint32_t opts[] = {0,
                             MOL::TP_BLK,
                             MOL::TP_NOCMT,
                             MOL::TP_EOL,
                             MOL::TP_BLK | MOL::TP_EOL,
                             MOL::TP_NOCMT | MOL::TP_EOL,
                             MOL::TP_BLK | MOL::TP_NOCMT,
                             MOL::TP_BLK | MOL::TP_NOCMT | MOL::TP_EOL};
    const uint32_t options = opts[in.selector & 7] | ((in.selector & 8) ? MOL::TP_LOWER : 0);
    const int32_t buffer_sizes[] = {1, 2, 3, 7, 64, 256, 16384, 0};
    const int32_t buffer = buffer_sizes[(in.selector >> 4) & 7];
    // Comment characters include ones that clash with the block braces and
    // the line end.
    const char comments[] = {';', '%', '#', 0, '{', '}', '\n', '='};
    MOL::TP r("tp.in", MOL::TP_R, options, buffer, comments[(in.selector ^ (in.selector >> 3)) & 7],
              '{', '}');
    MOL::TP w("tp.out", MOL::TP_W, 64);
    auto text = [&trace](const char* s) { trace.append(s).push_back('|'); };

    // One of several reading styles, chosen by the top bit and the payload;
    // every loop is bounded by far more steps than the input has bytes.
    const size_t steps = 4 * in.size + 64;
    std::string fault;
    for (size_t i = 0; i < steps && !r.END_F && fault.empty(); ++i) {
        const size_t caps[] = {0, 1, 2, 5, 32, 300};
        switch ((i + in.selector) % 9) {
            case 0:
                trace.push_back(static_cast<char>(r.getcc()));
                break;
            case 1: {
                Guarded_Buffer b(caps[i % 6]);
                r.read_line(b.data(), b.cap());
                fault = b.check("TP::read_line");
                if (b.cap() != 0 && fault.empty()) text(b.data());
                break;
            }
            case 2: {
                Guarded_Buffer b(caps[(i + 3) % 6]);
                r.getstrz(b.data(), b.cap(), " \t\n=");
                fault = b.check("TP::getstrz");
                if (b.cap() != 0 && fault.empty()) text(b.data());
                r.getcc();  // the stop character
                break;
            }
            case 3:
                trace += std::to_string(!r);
                break;
            case 4:
                r.skip_white();
                r.getcc();
                break;
            case 5:
                r.skip_tab();
                r.getcc();
                break;
            case 6:
                trace += std::to_string(r.seek_text((in.selector & 0x80) ? "=" : "key"));
                break;
            case 7:
                trace += std::to_string(r.copy_until("\n", w));
                break;
            case 8: {
                Guarded_Buffer b(caps[(i + 4) % 6]);
                r.take_line(b.data(), b.cap());
                fault = b.check("TP::take_line");
                if (b.cap() != 0 && fault.empty()) text(b.data());
                break;
            }
        }
        char state[64];
        std::snprintf(state, sizeof state, "[%d %d %d %d %d]", r.current, r.next, r.indx, r.count,
                      r.END_F);
        trace += state;
        if (r.END_F) break;
    }
    if (fault.empty()) {
        r.rewind();
        for (size_t i = 0; i < steps && !r.END_F; ++i) r.trash();
        for (size_t i = 0; i < in.size; ++i) w.pushout(in.data[i]);
        w.pushstr(text_of(in.data, in.size).c_str());
    }
    return fault;
}

}  // namespace

// The script runs with the fast paths on and with them off (the walk):
// both must read the same.
std::string feed_tp(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    write_bytes("tp.in", in.data, in.size);
    std::string trace[2];
    for (int fast = 0; fast < 2; ++fast) {
        MOL::Fast_Paths_Scope scope(fast != 0);
        const std::string fault = tp_script(in, trace[fast]);
        if (!fault.empty()) return fault;
    }
    if (trace[0] != trace[1]) return "TP: the fast paths read differently from the walk";
    return "";
}

std::string feed_para_setup(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    write_bytes("para.ini", in.data, in.size);
    MOL::PARA_SETUP p("para.ini");
    const char* const keys[] = {
        "File_Directory", "Dump_Directory", "NAME=", "key", "=", "", "a b", "[x]"};
    const size_t caps[] = {1, 2, 8, 64, MOL::PARA_SETUP::VALUE_SIZE};
    for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
        Guarded_Buffer b(caps[(k + in.selector) % 5]);
        const bool found = p.get(keys[k], b.data(), b.cap()) != 0;
        std::string fault = b.check("PARA_SETUP::get", found);
        if (!fault.empty()) return fault + " (key " + keys[k] + ")";
    }
    // The payload's own first word as a key.
    std::string own = text_of(in.data, in.size).substr(0, 40);
    own = own.substr(0, own.find_first_of(" \t\r\n="));
    Guarded_Buffer b(caps[in.selector % 5]);
    const bool found = p.get(own.c_str(), b.data(), b.cap()) != 0;
    return b.check("PARA_SETUP::get (own key)", found);
}

// Reads the payload as a waveform file whose extension comes from the selector, then reports,
// copies and saves the definition and generates samples from it. It returns no fault text; the
// point is that the calls get through.
std::string feed_wf(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    const char* const names[] = {"in.wf", "in.wfa", "in.wf2"};
    const char* name = names[in.selector % 3];
    write_bytes(name, in.data, in.size);
    MOL::Waveform::WF wf;
    wf.ini(".", name);
    wf.analyze();
    wf.analyze();  // a second read replaces what the first one stored
    FILE* sink = std::fopen("wf_report.txt", "w");
    if (sink != nullptr) {
        wf.report(sink);
        wf.debugdump(sink);
        std::fclose(sink);
    }
    // Copy construction and then assignment over a filled object exercise both copy paths before
    // the copy is saved.
    MOL::Waveform::WF copy(wf);
    copy = wf;
    copy.save_file();

    // The definition drives the generator: samples and packed words around
    // the delay and the data window, with the filter on or off.
    MOL::MY_LOG log;
    MOL::WAVEFORM gen(log);
    *gen.wf = wf;
    // The definition and the filter flag are set before ini, so that it runs with both in place.
    gen.filter_on = (in.selector >> 2) & 1;
    gen.ini();
    const uint32_t starts[] = {0, wf.delay, wf.delay + wf.data_length - 1};
    // The sums are unsigned. Delay 0 with length 0 makes the last start 0xFFFFFFFF, where start +
    // 40 wraps to 39 and the inner loop does not run.
    for (uint32_t start : starts)
        for (uint32_t n = start; n < start + 40; ++n) (void)gen.fc(n);
    for (uint32_t address = 0; address < 8; ++address)
        for (uint32_t word = 0; word < 4; ++word) (void)gen.wave_function(word, address);
    log.close();
    return "";
}

// The import runs with the fast paths on and with them off (the two
// passes): both must fill the channel alike.
std::string feed_user_data(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    MOL::MY_LOG log;
    MOL::USER_DATA ud(log);
    const int32_t ch = static_cast<int32_t>(in.selector & 3) - 1;  // -1 .. 2: also the invalid ones
    const double clocks[] = {2.0e9, 1.0, 0.0, -1.0, NAN, INFINITY, 1e-300, 1e300};
    const bool stream = (in.selector & 0x80) != 0;
    write_bytes(stream ? "in.udas" : "in.uda", in.data, in.size);
    auto import = [&] {
        return stream ? ud.import_user_data_stream(ch, "in.udas")
                      : ud.import_user_data(ch, "in.uda", clocks[(in.selector >> 2) & 7],
                                            (in.selector & 0x20) ? 0x800u : 0u);
    };
    int32_t walked;
    MOL::User_Data_Channel reference;
    {
        MOL::Fast_Paths_Scope walk(false);
        walked = import();
        if (MOL::USER_DATA::valid(ch)) reference = ud.channel(ch);
    }
    const int32_t n = import();
    if (n != walked) return "import: the fast paths count differently from the walk";
    if (MOL::USER_DATA::valid(ch)) {
        const MOL::User_Data_Channel& c = ud.channel(ch);
        if (c.size != reference.size || c.has_control != reference.has_control ||
            (c.size != 0 &&
             (c.data != reference.data || (c.has_control && c.control != reference.control))))
            return "import: the fast paths read differently from the walk";
    }
    if (n < 0) return "import: negative size";
    if (MOL::USER_DATA::valid(ch)) {
        const MOL::User_Data_Channel& c = ud.channel(ch);
        if (c.size != c.data.size()) return "import: size differs from the stored samples";
        if (c.has_control && c.control.size() != c.data.size())
            return "import: markers differ from the samples";
        for (uint32_t i = 0; i <= c.size; ++i) {  // one past the end reads as a sample too
            (void)ud.user_sample(static_cast<uint32_t>(ch), i);
            (void)ud.user_marker(static_cast<uint32_t>(ch), i);
        }
    }
    for (uint32_t k = 0; k <= ud.list_count(); ++k) (void)ud.list_value(k);
    FILE* sink = std::fopen("ud_dump.txt", "w");
    if (sink != nullptr) {
        ud.debugdump(sink);
        std::fclose(sink);
    }
    log.close();
    return "";
}

std::string feed_signature(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    write_bytes("sgn.dat", in.data, in.size);
    MOL::SIGNATURE_MANAGER m;
    m.ini("sgn.dat");
    // An n_max of 0 is exempt from the comparison.
    if (m.n() > m.n_max && m.n_max != 0) return "SIGNATURE_MANAGER: more records than n_max";
    m.reorder();
    // The fixed values cover both ends of the 16-bit range. The selector adds one more, at most
    // 255 * 37 = 9435, which fits.
    const uint16_t freqs[] = {0, 1, 1000, 0xFFFF, static_cast<uint16_t>(in.selector * 37)};
    for (uint16_t f : freqs) (void)m.get(f);
    m.report();
    FILE* sink = std::fopen("sgn_dump.txt", "w");
    if (sink != nullptr) {
        m.debugdump(sink);
        std::fclose(sink);
    }
    m.save("sgn_out.dat");
    m.kill();
    return "";
}

std::string feed_eprom_id(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    if (!configure_bus("AWG_KE:7")) return "virtual module refused";
    std::string fault;
    {
        USB::UIDC2 usb;
        usb.ini_sn(0x100, 7);
        MOL::MY_LOG log;
        log.ini("eprom_function");
        MOL::Module_EPROM e(usb, log);
        write_bytes("unit.id", in.data, in.size);
        write_bytes("unit.bin", in.data, in.size);
        e.eprom_id_file("unit");
        // The text fields travel in the 128-byte identity block.
        if (!bounded_text(e.get_eprom_id_model(), 127) ||
            !bounded_text(e.get_eprom_id_company(), 127) ||
            !bounded_text(e.get_eprom_id_alias(), 127) ||
            !bounded_text(e.get_eprom_id_pilot(), 127))
            fault = "Module_EPROM: identity text longer than the block";
        e.eprom_id_set();
        e.eprom_id_get();
        const uint32_t addresses[] = {0, 0x9000, 0xFFC0, 0xFFFF, 0x10000, 0xFFFFFFFFu};
        e.file_to_eprom(addresses[in.selector % 6], "unit");
        log.close();
        usb.kill();
    }
    reset_bus();
    return fault;
}

std::string feed_intel_hex(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    write_bytes("fw.hex", in.data, in.size);
    MOL::Intel_HEX hex;
    const bool ok = hex.read("fw.hex");
    for (const MOL::HEX_Record& r : hex.records())
        if (r.data.size() != r.count) return "Intel_HEX: record data differs from its count";
    if (!ok && hex.error.empty()) return "Intel_HEX: refused without a reason";
    if (in.selector & 1) {
        // The installer over a virtual module: the records reach the wire.
        if (!configure_bus("AWG_KE:7")) return "virtual module refused";
        {
            MOL::FW_Installer inst;
            inst.ini(0x100, 7);
            inst.write_fw_ram("fw.hex");
            inst.write_fw_rom("fw.hex");
        }
        reset_bus();
    }
    return "";
}

std::string feed_fw_info(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    write_bytes("fw.iic", in.data, in.size);
    MOL::FW_Info info;
    info.get_info("fw.iic");
    const char* texts[] = {info.info_text1, info.info_text2, info.dev_name, info.dev_alias,
                           info.maker_text};
    for (const char* t : texts)
        if (!bounded_text(t, MOL::FW_Info::TEXT_LIMIT))
            return "FW_Info: text longer than its limit";
    if (in.selector & 1) info.save_as("fw_out.iic");
    return "";
}

std::string feed_sim_entries(const uint8_t* data, size_t size) {
    std::string error;
    const bool ok = configure_bus(text_of(data, size), &error);
    if (ok) {
        for (size_t i = 0; i < Sim::count(); ++i)
            if (Sim::module(i) == nullptr) return "Sim: a configured module is missing";
    } else if (error.empty()) {
        return "Sim::configure: refused without a reason";
    }
    reset_bus();
    return "";
}

namespace {

// Runs each line of text through the family entry and through
// the common interpreter entry of api, as the selector's low bits pick.
template <class Api>
void run_lines(Api& api, const std::string& text, uint8_t selector) {
    for_each_line(text, [&](const std::string& line) {
        switch (selector % 3) {
            case 0:
                api.parser(line + "\n");
                break;
            case 1:
                api.My_Intepreter(line);
                break;
            default:
                api.My_Intepreter(line.c_str());
                break;
        }
    });
    (void)api.get_Talk();
    (void)api.get_Talk2();
}

}  // namespace

namespace {

// ---- bindings kept from one input to the next. Binding a module object
// (constructing it, finding the module, reading its identity, opening its
// logs) costs more than most inputs' lines, so the line and reply feeders
// bind once and keep the object for the inputs that follow. An input that
// changed the binding itself (the connection closed, another module or
// identity found, the module gone from the bus or come back as another) leaves
// an object that would answer the next inputs' lines with "no module": it is
// dropped and the next input binds afresh. So is every object after
// FRESH_EVERY inputs, so that what an input leaves behind in the object's
// settings lasts a bounded number of inputs. The virtual bus holds every
// module a kept binding uses, so the bindings live side by side; a feeder
// that configures the bus otherwise ends them (they bind again on their next
// use).
constexpr unsigned FRESH_EVERY = 100;

bool kept_bus_ready() {
    if (kept_bus != 0 && kept_bus == bus_configurations && Sim::active()) return true;
    if (!configure_bus(KEPT_MODULES)) return false;
    kept_bus = bus_configurations;
    return true;
}

const USB::USB_IDC* connection_of(MOL::Common_API& api) {
    return api.device != nullptr ? &api.device->usb : nullptr;
}
const USB::USB_IDC* connection_of(MOL::MOL_Common_Parser& device) {
    return &device.usb;
}

// What makes the binding: the object's connection and the modules on the bus.
template <class Object>
std::string binding_of(Object& object) {
    std::ostringstream s;
    const USB::USB_IDC* u = connection_of(object);
    if (u == nullptr) {
        s << "unbound";
    } else {
        s << u->is_device_exist() << ' ' << u->my_sn << ' ' << u->pid << ' ' << u->cat << ' '
          << u->aux << ' ' << u->fw_ver << ' ' << u->fw_subver << ' ' << u->fw_cat << ' '
          << u->fw_aux << ' ' << u->fw_name << '|' << u->fw_alias;
    }
    for (size_t i = 0; i < Sim::count(); ++i) {
        const Sim::Virtual_Module* m = Sim::module(i);
        if (m == nullptr) continue;
        const Sim::Identity& id = m->identity();
        s << ';' << m->generation() << m->attached() << id.model << ' ' << id.sn << ' ' << id.pid
          << ' ' << id.has_firmware;
    }
    return s.str();
}

// One kept object. It is not destroyed at exit (the virtual bus may already
// be gone by then); release_kept_bindings() ends it.
template <class Object>
struct Kept {
    Object* object = nullptr;
    std::string binding;
    uint64_t bus = 0;
    unsigned inputs = 0;

    void drop() {
        delete object;
        object = nullptr;
    }
    // The object bound by bind(object), kept from earlier inputs; nullptr
    // when the bus could not be configured.
    template <class Bind>
    Object* get(Bind bind) {
        if (!kept_bus_ready()) return nullptr;
        if (object != nullptr && bus == kept_bus) return object;
        drop();
        object = new Object();
        bind(*object);
        binding = binding_of(*object);
        bus = kept_bus;
        inputs = 0;
        return object;
    }
    // After an input: an object whose binding the input changed, or that has
    // served FRESH_EVERY inputs, is bound afresh for the next one.
    void settle() {
        if (object == nullptr) return;
        if (++inputs >= FRESH_EVERY || binding_of(*object) != binding) drop();
    }
};

Kept<MOL::AWG::AWG_API> kept_awg;
Kept<MOL::AWG::AWG_CLR> kept_awg_device;
Kept<MOL::WM::WM_API> kept_wm;
Kept<MOL::FHM::FHM_API> kept_fhm;
Kept<MOL::AWG::AWG_API> kept_replies_awg;

}  // namespace

void release_kept_bindings() {
    kept_awg.drop();
    kept_awg_device.drop();
    kept_wm.drop();
    kept_fhm.drop();
    kept_replies_awg.drop();
    kept_bus = 0;
}

std::string feed_command_lines(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    const std::string text = text_of(in.data, in.size);
    // Bits 2-3 pick the entry: the AWG object, the AWG device object's
    // parsers directly (no length cut in front of them; bits 4-6 pick the
    // parser), WM, FHM.
    switch ((in.selector >> 2) & 3) {
        case 1: {
            MOL::AWG::AWG_CLR* dev =
                kept_awg_device.get([](MOL::AWG::AWG_CLR& d) { d.device_ini(0x100, 8); });
            if (dev == nullptr) return "virtual module refused";
            for_each_line(text, [&](std::string line) {
                switch ((in.selector >> 4) & 7) {
                    case 0:
                        dev->parser(line.c_str());
                        break;
                    case 1:
                        dev->AWG_Parser::parser(&line[0]);
                        break;
                    case 2:
                        dev->MOL_Common_Parser::parser(line.c_str());
                        break;
                    case 3:
                        dev->parser_common0(line.c_str());
                        break;
                    case 4:
                        dev->parser_general(line.c_str());
                        break;
                    case 5:
                        dev->parser_usb_cpu(line.c_str());
                        break;
                    case 6:
                        dev->parser_eprom(line.c_str());
                        break;
                    default:
                        dev->parser_fpga(line.c_str());
                        break;
                }
            });
            kept_awg_device.settle();
            break;
        }
        case 2: {
            MOL::WM::WM_API* api = kept_wm.get([](MOL::WM::WM_API& a) { a.ini(3); });
            if (api == nullptr) return "virtual module refused";
            run_lines(*api, text, in.selector);
            kept_wm.settle();
            break;
        }
        case 3: {
            MOL::FHM::FHM_API* api = kept_fhm.get([](MOL::FHM::FHM_API& a) { a.ini(); });
            if (api == nullptr) return "virtual module refused";
            run_lines(*api, text, in.selector);
            kept_fhm.settle();
            break;
        }
        default: {
            MOL::AWG::AWG_API* api = kept_awg.get([](MOL::AWG::AWG_API& a) { a.ini(7); });
            if (api == nullptr) return "virtual module refused";
            run_lines(*api, text, in.selector);
            kept_awg.settle();
            break;
        }
    }
    return "";
}

namespace {

// Binds a device object of the family to the virtual module and hands it
// every '\n'-separated line of text.
template <class Device>
std::string run_device_lines(const char* entry, uint32_t sn, const std::string& text) {
    if (!configure_bus(entry)) return "virtual module refused";
    {
        Device dev;
        dev.device_ini(Device::DEFAULT_PID, sn);
        for_each_line(text, [&](const std::string& line) { dev.parser(line.c_str()); });
    }
    reset_bus();
    return "";
}

}  // namespace

std::string feed_family_lines(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    const std::string text = text_of(in.data, in.size);
    switch (in.selector % 4) {
        case 0:
            return run_device_lines<MOL::DSM::DSM_CLR>("DSM_KB:3", 3, text);
        case 1:
            return run_device_lines<MOL::DSM::DSM_CLR>("DST_KA:3", 3, text);
        case 2:
            return run_device_lines<MOL::DSM2::DSM2_CLR>("DSM_KC:3", 3, text);
        default:
            return run_device_lines<MOL::SYN::SYN_CLR>("SYN_KA:3", 3, text);
    }
}

namespace {

// The answering lines and the signature reads on the module object api bound
// to serial number sn, while source gives every reply.
void run_answering_lines(MOL::AWG::AWG_API& api, uint32_t sn, Garbage_Source& source,
                         uint8_t selector) {
    garbage = &source;
    const size_t n = sizeof ANSWERING_LINES / sizeof ANSWERING_LINES[0];
    for (size_t i = 0; i < n; ++i) api.My_Intepreter(ANSWERING_LINES[(i + selector) % n]);
    USB::UIDC2 usb;
    usb.ini_sn(0x100, sn);
    MOL::SIGNATURE_MANAGER m;
    m.set_usb(&usb);
    for (int k = 0; k < 3; ++k) (void)m.get_eprom_sgn(k * 61);
    (void)m.get(static_cast<uint16_t>(selector * 100));
    usb.kill();
    garbage = nullptr;
}

}  // namespace

std::string feed_module_replies(const uint8_t* data, size_t size) {
    install_garbage_observer();
    Input in = split(data, size);
    Garbage_Source source{in.data, in.size, 0};
    // Selector bits 5-7 clear: a fresh object binds (to module 9) while the
    // module answers garbage. Otherwise the lines run on a kept binding to
    // module 7, made while the module answered as it should.
    if ((in.selector & 0xE0) != 0) {
        MOL::AWG::AWG_API* api = kept_replies_awg.get([](MOL::AWG::AWG_API& a) { a.ini(7); });
        if (api == nullptr) return "virtual module refused";
        run_answering_lines(*api, 7, source, in.selector);
        kept_replies_awg.settle();
        return "";
    }
    if (!kept_bus_ready()) return "virtual module refused";
    garbage = &source;
    MOL::AWG::AWG_API api;
    api.ini(9);
    run_answering_lines(api, 9, source, in.selector);
    return "";
}

std::string feed_trace_text(const uint8_t* data, size_t size) {
    // Every line the reader takes is written back by the text writer and
    // read again: the two readings agree, and the completed form comes back
    // byte for byte.
    const std::string text = text_of(data, size);
    size_t start = 0;
    bool every_line = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line == "\r") continue;
        USB::Trace_Text_Event e;
        std::string why;
        if (!USB::trace_parse_line(line, e, why)) {
            every_line = false;
            if (why.empty()) return "a refused trace line without a reason";
            continue;
        }
        if (e.kind != USB::Trace_Text_Event::TRANSFER) continue;
        if (e.bytes.size() > 0xFFFF) return "a transfer longer than any length field";
        const USB::Trace_Transfer t = e.record(0);
        const std::string again = USB::trace_text_line(t);
        USB::Trace_Text_Event back;
        if (!USB::trace_parse_line(again, back, why))
            return "the text writer's line is refused by the reader: " + again + " (" + why + ")";
        if (back.bytes != e.bytes || back.result != e.result || back.sent != e.sent ||
            back.endpoint != e.endpoint || back.control != e.control)
            return "a trace line reads differently once written back: " + again;
        // The writer's hexadecimal is upper case; the reader also takes lower.
        std::string cut = line;
        if (!cut.empty() && cut.back() == '\r') cut.pop_back();
        for (char& c : cut) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (t.complete() && again != cut)
            return "a completed transfer is written back differently: " + again;
    }
    write_bytes("in_trace.txt", data, size);
    std::string why;
    const bool converted = USB::trace_convert_text_to_pcapng("in_trace.txt", "/dev/null", why);
    if (converted != every_line)
        return converted ? "a trace with a refused line was converted"
                         : "a trace of readable lines was refused: " + why;
    return "";
}

std::string feed_sample_file(const uint8_t* data, size_t size) {
    Input in = split(data, size);
    static const char* KINDS[] = {"npy", "csv", "uda", "wav"};
    const std::string bytes =
        in.size ? std::string(reinterpret_cast<const char*>(in.data), in.size) : std::string();
    MOL::Sample_File f;
    f.codes = {7};
    std::string why;
    if (!MOL::read_sample_file(bytes, KINDS[in.selector & 3], f, why)) {
        if (why.empty()) return "sample file: refused without a reason";
        if (f.codes != std::vector<int16_t>{7} || !f.levels.empty())
            return "sample file: a refusal changed the result";
        return "";
    }
    if (f.size() == 0 || f.size() > MOL::largest_memory_samples())
        return "sample file: taken with no samples or more than a module holds";
    if (f.integers != f.levels.empty() || (f.integers ? !f.levels.empty() : !f.codes.empty()))
        return "sample file: both codes and levels";
    if (!f.markers.empty() && f.markers.size() != f.size())
        return "sample file: markers differ from the samples";
    for (uint8_t m : f.markers)
        if (m > 7) return "sample file: a marker beyond bits 0 to 2";
    for (double x : f.levels)
        if (!std::isfinite(x)) return "sample file: a level that is not finite";
    return "";
}

const Named_Feeder* feeders(size_t& count) {
    static const Named_Feeder table[] = {
        {"tp", feed_tp},
        {"para_setup", feed_para_setup},
        {"wf", feed_wf},
        {"user_data", feed_user_data},
        {"signature", feed_signature},
        {"eprom_id", feed_eprom_id},
        {"intel_hex", feed_intel_hex},
        {"fw_info", feed_fw_info},
        {"sim_entries", feed_sim_entries},
        {"command_lines", feed_command_lines},
        {"family_lines", feed_family_lines},
        {"module_replies", feed_module_replies},
        {"trace_text", feed_trace_text},
        {"sample_file", feed_sample_file},
    };
    count = sizeof table / sizeof table[0];
    return table;
}

Feeder find_feeder(const std::string& name) {
    size_t n = 0;
    const Named_Feeder* t = feeders(n);
    for (size_t i = 0; i < n; ++i)
        if (name == t[i].name) return t[i].feed;
    // An unknown name gives null, which the caller must test before calling the result.
    return nullptr;
}

}  // namespace zevra_test
