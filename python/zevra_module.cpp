// The zevra Python module: one class per family API class and group class,
// each with its operations and the properties of its property table; the
// waveform arrays (Arrays.cpp) and the virtual module (zevra.sim).
#include <memory>
#include <string>

#include "Arrays.h"
#include "Errors.h"
#include "Families.h"
#include "Logs.h"

#include <zevra/AWG_API.h>
#include <zevra/AWG_Group_API.h>
#include <zevra/DDS_Group_API.h>
#include <zevra/DSMX.h>
#include <zevra/DSMX2.h>
#include <zevra/FHM_API.h>
#include <zevra/MODULE_ID.h>
#include <zevra/MODULE_CODES.h>
#include <zevra/MODULE_STATUS.h>
#include <zevra/SYN.h>
#include <zevra/WM_API.h>
#include <zevra/Zevra_API.h>

namespace zevra_py {
namespace {

using AWG_Handle = Handle<MOL::AWG::AWG_API>;
using DSM_Handle = Handle<MOL::DSM::DSMX>;
using DST_Handle = Handle<MOL::DSM::DSMX, 1>;  // a DST module, driven through DSMX
using DSM2_Handle = Handle<MOL::DSM2::DSMX2>;
using SYN_Handle = Handle<MOL::SYN::SYN>;
using WM_Handle = Handle<MOL::WM::WM_API>;
using FHM_Handle = Handle<MOL::FHM::FHM_API>;

// A serial number from Python: an int from 0 to 2^31 - 1.
uint32_t serial_number(const py::handle& sn) {
    // bool is a subclass of int in Python, so without the second test True would pass and bind
    // serial number 1. Integer types that do not derive from int, such as numpy's, are refused as
    // well.
    if (!PyLong_Check(sn.ptr()) || PyBool_Check(sn.ptr()))
        throw py::type_error("sn takes int, not " +
                             py::str(sn.get_type().attr("__name__")).cast<std::string>());
    // Read as a wide signed value, so that -1 and 2147483648 arrive intact at the range test and
    // appear in its message instead of wrapping to another number.
    const long long v = sn.cast<long long>();
    // The upper limit is the largest int32_t, so the number survives the cast in bind whether the
    // family uses int32_t or uint32_t.
    if (v < 0 || v > 0x7FFFFFFF)
        throw py::value_error("sn must be 0 to 2147483647, not " + std::to_string(v));
    return static_cast<uint32_t>(v);
}

// Binds h to serial number sn, raising what the binding recorded (the
// object is released first, so that a module it opened is free again).
template <class H, class SN>
void bind(H& h, const py::handle& sn, bool release_on_failure) {
    // SN is the integer type handed to the family's ini. The number is checked before anything
    // else happens, so a refused sn leaves the object as it was.
    const SN v = static_cast<SN>(serial_number(sn));
    // Taken right before ini, so that an error recorded while the object was being built is not
    // raised as a binding error.
    Outcome before(*h.api);
    h.api->ini(v);
    try {
        before.check(*h.api, h.what("ini"));
    } catch (...) {
        // The constructor passes true, since its object is discarded when binding fails. The ini
        // method passes false: the program still holds that object, and it stays open. In silent
        // mode check returns without raising, so this branch is not reached and the object is kept
        // whether or not it was bound.
        if (release_on_failure) h.api->Dispose();
        throw;
    }
}

// "<zevra.AWG_API awg AWG_KE SN 7, bound>", "<zevra.DSMX dsm, unbound>".
template <class H>
std::string describe(H& h) {
    // Registered through def_lifetime, so repr also works on a closed object. h.api is still there
    // after Dispose, and bus_families is asked in every state.
    std::string out = std::string("<zevra.") + h.cls + " " + h.api->bus_families();
    // Returns before the binding state, module name and serial number are asked for; those are
    // read only from an open object, and the last two only from a bound one.
    if (h.closed) return out + ", closed>";
    auto scope = h.enter();
    if (!h.api->get_is_bound()) return out + ", unbound>";
    return out + " " + h.api->get_module_name_string() + " SN " +
           std::to_string(h.api->get_device_sn()) + ", bound>";
}

// Construction with an optional serial number: bound at once when given.
template <class H, class SN>
void add_init(Class_Builder<H>& b, const char* cls) {
    using A = typename H::api_type;
    // The constructor does not pass through checked_call, because no object exists yet to test or
    // compare. bind therefore does its own error check, and the output check is made by hand. lib
    // is a named local, so what library() returns is held for the whole of construction and
    // binding.
    b.cls().def(py::init([cls](py::object sn) {
                    auto lib = library();
                    // The handle keeps cls, which repr prints later, so callers pass a literal.
                    // From here on h owns the object: when bind throws, the handle is destroyed on
                    // the way out.
                    auto h = std::make_unique<H>(cls, made_in_log_folder<A>());
                    // None leaves the object unbound, to be bound later with ini. Serial number 0
                    // is not None and does go to bind.
                    if (!sn.is_none()) bind<H, SN>(*h, sn, true);
                    raise_output_error();
                    return h;
                }),
                py::arg("sn") = py::none(),
                "Builds the object (its logs go to the log folder, see log_folder); with sn, "
                "binds it to the module of that serial number: ModuleNotFoundError when none "
                "answers, WrongFamilyError when that module is of another family, TransferError "
                "when transfers failed while binding.");
    b.def(
        "ini",
        [](H& h, py::object sn) {
            // bind makes its own error check before the output check that follows. When binding
            // fails and a log write has failed too, the binding error is raised, whereas
            // checked_call reports the output failure first.
            bind<H, SN>(h, sn, false);
            raise_output_error();
        },
        py::arg("sn"),
        "Binds the object to the module with that serial number (raising as the constructor "
        "does).");
    b.def_lifetime("__repr__", [](H& h) { return describe(h); });
}

void add_awg(py::module_& m) {
    using H = AWG_Handle;
    using A = MOL::AWG::AWG_API;
    Class_Builder<H> b(m, "AWG_API",
                       "An arbitrary-waveform generator (AWG and DWG models, product id 0x100).");
    // The serial number goes to ini as int32_t here and as uint32_t in the other families that use
    // add_init.
    add_init<H, int32_t>(b, "AWG_API");
    add_common(b);
    // Gives the library's two-argument ini a Python name of its own, so ini(sn) keeps the checks
    // in serial_number. Here pybind11 does the range check: sn is a uint16_t, so 65536 is refused
    // with TypeError. bind is not involved, and checked_call raises what the binding recorded.
    b.def(
        "ini_pid",
        [](H& h, uint32_t pid, uint16_t sn) {
            auto scope = h.enter();
            h.api->ini(pid, sn);
        },
        py::arg("pid"), py::arg("sn"), "Binds to a module with another product id.");
    b.member("ini_special", &A::ini_special, py::arg("sn"), "Binds without the module steps.");
    b.member("module_ini", &A::module_ini, "Runs the AWG module steps.");
    b.member("categorize", &A::categorize, "Sorts the module into a model from its identity.");
    b.member("ini_WF_manager", &A::ini_WF_manager, "Creates the waveform library.");
    b.member("memory_data", &A::memory_data, py::arg("address"),
             "DAC code of that sample of the current waveform.");
    b.member("memory_markers", &A::memory_markers, py::arg("address"),
             "Markers 1 to 3 of that sample of the current waveform, in bits 0 to 2.");
    b.member("dump_stream", &A::dump_stream, "Writes the stream file of the current waveform.");
    b.member("waveform_style", &A::waveform_style, py::arg("code"),
             "Style name of a waveform code.");
    b.member("waveform_specific_parameter_n", &A::waveform_specific_parameter_n, py::arg("code"),
             "Number of parameters of a waveform code.");
    b.member("waveform_specific_parameter_name", &A::waveform_specific_parameter_name,
             py::arg("code"), py::arg("i"), "Label of parameter i of a waveform code.");
    b.member("waveform_specific_parameter_type", &A::waveform_specific_parameter_type,
             py::arg("code"), py::arg("i"), "Type of parameter i of a waveform code.");
    b.member("set_para_u", &A::set_para_u, py::arg("i"), py::arg("x"),
             "Unsigned parameter i of the current waveform.");
    b.member("set_para_d", &A::set_para_d, py::arg("i"), py::arg("x"),
             "Real parameter i of the current waveform.");
    b.member("get_para_u", &A::get_para_u, py::arg("i"),
             "Unsigned parameter i of the current waveform.");
    b.member("get_para_d", &A::get_para_d, py::arg("i"),
             "Real parameter i of the current waveform.");
    b.member("para_n", &A::para_n, "Number of parameters of the current code.");
    b.member("para_name", &A::para_name, py::arg("i"), "Label of parameter i of the current code.");
    b.member("para_width", &A::para_width, py::arg("j"),
             "Display width of parameter j of the current code.");
    b.member("waveform_parameter_type", &A::waveform_parameter_type, py::arg("i"),
             "Type of parameter i of the current code.");
    b.def(
        "style",
        [](H& h, py::object code) {
            auto scope = h.enter();
            // None, and not 0, stands for the current code, so style(0) asks the library about
            // code 0. The conversion to uint32_t is tried only when a code was given.
            return code.is_none() ? h.api->style() : h.api->style(code.cast<uint32_t>());
        },
        py::arg("code") = py::none(), "Style name of the current code, or of code.");
    b.member("para_grid_ini", &A::para_grid_ini, py::arg("x"), py::arg("y"),
             "Sets up the parameter grid.");
    b.member("para_grid_assign", &A::para_grid_assign, py::arg("x"), py::arg("y"), py::arg("z"),
             "Assigns one member of the parameter grid.");
    // Has to come before finish(), which ends the collecting of names and adds the property table.
    add_awg_arrays(b);
    b.finish();
}

// Serves both DSMX and DST, whose handles wrap the same library class. It calls finish() itself,
// so a member meant for only one of the two must be added before this function is called.
template <class H>
void add_dsm_members(Class_Builder<H>& b) {
    using A = typename H::api_type;
    add_common(b);
    b.member("ini_special", &A::ini_special, py::arg("sn"), "Binds without the firmware check.");
    b.member("ini_default_value", &A::ini_default_value, "Sets the DSM defaults.");
    b.member("ini_WF_manager", &A::ini_WF_manager, "Creates the waveform library.");
    b.member("memory_data", &A::memory_data, py::arg("address"), "Generator code of that sample.");
    b.member("log_comments", &A::log_comments, py::arg("text"),
             "Writes a line to the command log.");
    b.def(
        "sync",
        [](H& h, py::object flag) {
            auto scope = h.enter();
            // None and False are different requests: sync() uses the overload without a flag,
            // while sync(False) passes false to the one that sets it.
            if (flag.is_none())
                h.api->sync();
            else
                h.api->sync(flag.cast<bool>());
        },
        py::arg("flag") = py::none(), "DST sync: with a flag sets it, without pulses it.");
    b.finish();
}

void add_dsm(py::module_& m) {
    {
        // Each builder can end with its block, because py::class_ only refers to the Python class
        // and the module keeps the class alive.
        Class_Builder<DSM_Handle> b(m, "DSMX", "A DDS-based DSM module (product id 0x101).");
        add_init<DSM_Handle, uint32_t>(b, "DSMX");
        add_dsm_members(b);
    }
    {
        // Handle<DSMX, 1> differs from Handle<DSMX> only in its number, but that makes it a
        // separate C++ type. pybind11 needs this: registering the same type a second time would
        // make the import fail. In Python the two classes are unrelated, so isinstance(x, DSMX) is
        // false for a DST object.
        Class_Builder<DST_Handle> b(
            m, "DST",
            "A DST module. The library drives DST modules through its DSM class; this "
            "class is that class under the DST name.");
        add_init<DST_Handle, uint32_t>(b, "DST");
        add_dsm_members(b);
    }
    {
        using H = DSM2_Handle;
        using A = MOL::DSM2::DSMX2;
        // Has a member list of its own, without the ini_special, memory_data and sync that
        // add_dsm_members would bind.
        Class_Builder<H> b(m, "DSMX2", "A DSM2 chirp module (product id 0x101).");
        add_init<H, uint32_t>(b, "DSMX2");
        add_common(b);
        b.member("ini_default_value", &A::ini_default_value, "Sets the DSM2 defaults.");
        b.member("ini_WF_manager", &A::ini_WF_manager,
                 "Creates the waveform library, then the defaults.");
        b.member("log_comments", &A::log_comments, py::arg("text"),
                 "Writes a line to the command log.");
        b.finish();
    }
    {
        using H = SYN_Handle;
        using A = MOL::SYN::SYN;
        Class_Builder<H> b(m, "SYN", "A synthesizer module (product id 0x101).");
        add_init<H, uint32_t>(b, "SYN");
        add_common(b);
        b.member("ini_default_value", &A::ini_default_value, "Sets the SYN defaults.");
        b.finish();
    }
}

void add_wm_fhm(py::module_& m) {
    {
        using H = WM_Handle;
        using A = MOL::WM::WM_API;
        Class_Builder<H> b(m, "WM_API", "A waveform-memory module (product id 2).");
        add_init<H, uint32_t>(b, "WM_API");
        add_common(b);
        b.member("ini_default_value", &A::ini_default_value, "Sets the WM defaults.");
        b.def(
            "go",
            [](H& h, py::object progress) {
                // Uses get_progress as its percentage, where download on the same object reads
                // get_download_progress.
                run_long(
                    h, progress, [](A& a) { a.go(); },
                    [](A& a) { return unsigned(a.get_progress()); });
            },
            py::arg("progress") = py::none(), "Downloads the memory (as download, with progress).");
        b.member("reset_pll", &A::reset_pll, "Resets the PLLs.");
        b.member("reset_master", &A::reset_master, "Sends the phases and resets the master.");
        b.member("ddrrst", &A::ddrrst, "DDR reset.");
        b.member("tc_set", &A::tc_set, py::arg("x"), py::arg("y"), "Timing-control flag x.");
        b.member("tc_get", &A::tc_get, py::arg("x"), "Timing-control flag x.");
        b.member("signature_save", &A::signature_save,
                 "Saves the signature of the current clock to the EEPROM.");
        b.def(
            "signature_report",
            [](H& h, double mhz, py::bytes s) {
                // Copies the bytes with their length, so zero bytes inside the slot are kept. The
                // copy must be a named local, because the library reads through a pointer into it.
                std::string bytes = s;
                // The library receives a bare pointer without a length, so this is the place where
                // a shorter slot is stopped.
                if (bytes.size() != 8) throw py::value_error("signature_report takes 8 bytes");
                auto scope = h.enter();
                h.api->signature_report(mhz, reinterpret_cast<const uint8_t*>(bytes.data()));
            },
            py::arg("mhz"), py::arg("s"), "Logs an 8-byte signature slot.");
        b.finish();
    }
    {
        using H = FHM_Handle;
        using A = MOL::FHM::FHM_API;
        Class_Builder<H> b(m, "FHM_API",
                           "A frequency-hopping module (product id 4). It binds to the module "
                           "found when it was built.");
        // add_init does not fit this family: its ini takes no serial number, so the constructor
        // takes a flag instead, and __repr__ is bound separately below.
        b.cls().def(py::init([](bool bind) {
                        auto lib = library();
                        auto h = std::make_unique<H>("FHM_API", made_in_log_folder<A>());
                        // Inside this lambda bind is the flag and hides the function template of
                        // the same name, so the snapshot, the ini call and the check are written
                        // out.
                        if (bind) {
                            Outcome before(*h->api);
                            h->api->ini();
                            before.check(*h->api, h->what("ini"));
                        }
                        return h;
                    }),
                    py::arg("bind") = false,
                    "Builds the object (it looks for an FHM module); with bind, binds to it.");
        b.member("ini", &A::ini, "Binds to the module found when the object was built.");
        b.def_lifetime("__repr__", [](H& h) { return describe(h); });
        add_common(b);
        b.member("ini_default_value", &A::ini_default_value, "Sets the FHM defaults.");
        b.member("dds_iq", &A::dds_iq, py::arg("channel"), py::arg("on"),
                 "DDS I/Q mode of a channel.");
        b.member("dds_rz", &A::dds_rz, py::arg("channel"), py::arg("on"),
                 "DDS return-to-zero of a channel.");
        b.finish();
    }
}

// A group: the serial numbers of the attached modules, taken at construction.
template <class G>
void add_group(py::module_& m, const char* name, const char* doc) {
    using H = Handle<G>;
    // Groups are bound directly on py::class_ and not through Class_Builder. Their methods
    // therefore have no closed test and no error check, and no property table is added. Each
    // method takes the scope itself.
    py::class_<H>(m, name, doc)
        .def(py::init([name] {
                 auto lib = library();
                 return std::make_unique<H>(name, made_in_log_folder<G>());
             }),
             "Scans the bus.")
        .def_property_readonly(
            "number",
            [](H& h) {
                auto scope = h.enter();
                return h.api->get_number();
            },
            "Number of modules found.")
        .def(
            "get_sn",
            [](H& h, uint16_t i) {
                auto scope = h.enter();
                return h.api->get_sn(i);
            },
            py::arg("i"), "Serial number of module i in scan order (0 at or above number).")
        .def(
            "sns",
            [](H& h) {
                // One scope covers the count and all the reads, so another Python thread using the
                // group cannot change the list halfway. A group with no modules gives an empty
                // list.
                auto scope = h.enter();
                std::vector<uint16_t> out;
                for (uint16_t i = 0; i < h.api->get_number(); ++i) out.push_back(h.api->get_sn(i));
                return out;
            },
            "The serial numbers, in scan order.")
        .def(
            "Dispose",
            [](H& h) {
                auto scope = h.enter();
                h.api->Dispose();
            },
            "Forgets the list and releases the group.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](H& h, py::object, py::object, py::object) {
            // Does the same as Dispose; returning false lets an exception from the with block
            // carry on.
            auto scope = h.enter();
            h.api->Dispose();
            return false;
        });
}

// The status bits as an IntFlag and the waveform codes as an IntEnum, each
// made from the public header's table (MODULE_CODES.h).
void add_status_flags(py::module_& m) {
    // Pairs of name and value, the form in which Python's enum classes accept members when called
    // as functions.
    py::list members;
    for (const MOL::Module_Status_Entry& b : MOL::MODULE_STATUS_BITS)
        members.append(py::make_tuple(b.name, b.bit));
    // The module argument sets __module__, which pickle needs to find the class again. Without it,
    // enum guesses the module from the calling Python frame, which here is the importing code and
    // not zevra.
    py::object flags = py::module_::import("enum").attr("IntFlag")("MODULE_STATUS", members,
                                                                   py::arg("module") = "zevra");
    flags.attr("__doc__") = "Bits of the module status word (AWG_API.status and the others).";
    m.attr("MODULE_STATUS") = flags;
}

void add_waveform_codes(py::module_& m) {
    // Codes in the table must be unique. If two entries shared one, enum would make the second
    // name an alias of the first, while styles and what would keep the texts of the later entry.
    py::list members;
    py::dict styles, what;
    for (const MOL::AWG::Waveform_Code_Entry& e : MOL::AWG::WAVEFORM_CODES) {
        members.append(py::make_tuple(e.name, e.code));
        styles[py::int_(e.code)] = e.style;
        what[py::int_(e.code)] = e.what;
    }
    py::object codes = py::module_::import("enum").attr("IntEnum")("WAVEFORM_CODE", members,
                                                                   py::arg("module") = "zevra");
    codes.attr("__doc__") =
        "Every waveform code the generator knows (AWG_API.code, WAVEFORM_CODE= of a definition); "
        "each member's style is the name waveform_style gives it, what says what it generates.";
    // A member built from a name and value pair holds nothing else, so the two texts are attached
    // afterwards. member.value is a plain int, equal to the key stored above, so every lookup
    // finds its entry.
    for (py::handle member : codes) {
        const py::int_ code = member.attr("value");
        py::setattr(member, "style", styles[code]);
        py::setattr(member, "what", what[code]);
    }
    m.attr("WAVEFORM_CODE") = codes;
}

void add_enums(py::module_& m) {
    add_status_flags(m);
    add_waveform_codes(m);
    // A pybind11 enum, unlike the two above: its members convert with int() but are not ints
    // themselves. The values are not exported to the module, so they are reached as
    // MODULE_ID.AWG_KE. A library value missing from this list still converts, but has no member
    // name.
    py::enum_<MOL::MODULE_ID>(m, "MODULE_ID", "Module ids the categorisation assigns.")
        .value("AWG_KA", MOL::AWG_KA)
        .value("AWG_KB", MOL::AWG_KB)
        .value("AWG_KC", MOL::AWG_KC)
        .value("AWG_KD", MOL::AWG_KD)
        .value("AWG_KE", MOL::AWG_KE)
        .value("DWG_KA", MOL::DWG_KA)
        .value("DWG_KB_T", MOL::DWG_KB_T)
        .value("DWG_KC", MOL::DWG_KC)
        .value("DWG_KD", MOL::DWG_KD)
        .value("DSM_KA", MOL::DSM_KA)
        .value("SYN_KA", MOL::SYN_KA)
        .value("DSM_KC", MOL::DSM_KC)
        .value("DSM_KB", MOL::DSM_KB)
        .value("DSM_KB_4", MOL::DSM_KB_4)
        .value("FHM_KA", MOL::FHM_KA)
        .value("DSM_KD", MOL::DSM_KD)
        .value("WM_KA", MOL::WM_KA)
        .value("DST_KA", MOL::DST_KA);
}

}  // namespace
}  // namespace zevra_py

// Runs when the module is first imported, and an exception thrown in it makes the import fail. The
// name given here must match the file name of the extension, because Python looks for an init
// function derived from it.
PYBIND11_MODULE(zevra, m) {
    using namespace zevra_py;
    m.doc() =
        "The Zevra module library from Python: one class per family, properties from the property "
        "tables, waveform samples and memory words as numpy arrays, and the virtual module "
        "(zevra.sim).";
    m.attr("__version__") = ZEVRA_PY_VERSION;
    // Comes first because the functions registered after it raise through the exception classes it
    // defines.
    add_errors(m);
    add_logs(m);
    m.def(
        "output_error",
        [] {
            // Holds what library() returns while the text is read and returned; no object is
            // involved, so there is no scope to enter.
            auto lib = library();
            return MOL::Zevra_API::output_error();
        },
        "The first write to a log or the traffic trace that failed (\"\" when none did); the "
        "first failure is also raised once as OSError.");
    m.def(
        "output_errors_clear",
        [] {
            auto lib = library();
            MOL::Zevra_API::output_errors_clear();
        },
        "Forgets the output failures seen so far.");
    // Registered before the classes, because pybind11 writes signatures at the moment of binding:
    // one that mentions MODULE_ID shows the Python name only if the enum is already known.
    add_enums(m);
    add_awg(m);
    add_dsm(m);
    add_wm_fhm(m);
    add_group<MOL::AWG::AWG_Group_API>(m, "AWG_Group_API",
                                       "The attached AWG modules (product id 0x100).");
    add_group<MOL::DSM::DSM_Group_API>(m, "DSM_Group_API",
                                       "The attached DSM-family modules (product id 0x101).");
    // The DSM and DSM2 namespaces each have a class called DSM_Group_API. They are distinct types
    // with their own handles, and the Python name is what tells them apart.
    add_group<MOL::DSM2::DSM_Group_API>(m, "DSM2_Group_API",
                                        "The attached DSM2 modules (product id 0x101).");
    add_group<MOL::SYN::SYN_Group_API>(m, "SYN_Group_API",
                                       "The attached SYN modules (product id 0x101).");
    add_group<MOL::WM::WM_Group_API>(m, "WM_Group_API", "The attached WM modules (product id 2).");
    add_arrays(m);
    add_sim(m);
}
