// Building the Python class of one API class: the guarded methods, the
// members every family shares (Common_API), then the properties of the
// class's table. Used by zevra_module.cpp, one call per family.
#pragma once

#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Binding.h"

#include <zevra/Common_API.h>

#include "frontend/Waveform_View.h"

namespace zevra_py {

// Text arguments of library members: str encoded as Latin-1 (a character
// outside it raises ValueError naming it).
struct Latin1_Text {
    // The encoded bytes, one for each character of the str. library_arg passes this string on, so
    // the library never sees the wrapper type.
    std::string text;
};

}  // namespace zevra_py

namespace pybind11 {
namespace detail {
// Lets pybind11 convert str to Latin1_Text and back in bound signatures. It has to be visible
// before the first binding that uses Latin1_Text, or pybind11 falls back on its caster for
// registered classes. The encoding check runs while the arguments are converted, so a refused text
// never reaches the body of the call.
template <>
struct type_caster<zevra_py::Latin1_Text> {
    // Declares the member named value that load fills, and makes docstrings and TypeError messages
    // show the parameter type as str.
    PYBIND11_TYPE_CASTER(zevra_py::Latin1_Text, const_name("str"));
    // Returning false for anything but a str lets pybind11 try another overload or raise
    // TypeError. A str that cannot be encoded is different: latin1_bytes throws, so the caller
    // hears about the value and not about the type.
    bool load(handle src, bool) {
        if (!PyUnicode_Check(src.ptr())) return false;
        // The caster is not told which argument it is loading, hence the fixed parameter name.
        value.text = zevra_py::latin1_bytes(src, "text");
        return true;
    }
    // release() hands over the reference, because pybind11 expects cast to return one that the
    // caller owns.
    static handle cast(const zevra_py::Latin1_Text& v, return_value_policy, handle) {
        return zevra_py::latin1(v.text).release();
    }
};
}  // namespace detail
}  // namespace pybind11

namespace zevra_py {

// decay_t strips const and the reference, so std::string and const std::string& both become
// Latin1_Text. Other types stay as declared, and a const char* parameter therefore keeps
// pybind11's own UTF-8 conversion.
template <class T>
using Py_Arg = std::conditional_t<std::is_same_v<std::decay_t<T>, std::string>, Latin1_Text, T>;

// V is deduced from a named parameter, so it is an lvalue reference and the library receives the
// lambda's own parameter, not a copy of it.
template <class T, class V>
decltype(auto) library_arg(V&& v) {
    // The parentheses matter: under decltype(auto), (v.text) gives a reference into the caller's
    // argument, while v.text without them would give a copy. The reference stays valid because the
    // argument outlives the library call.
    if constexpr (std::is_same_v<std::decay_t<V>, Latin1_Text>)
        return (v.text);
    else
        return std::forward<V>(v);
}

// A result of the library: its texts decoded as Latin-1.
template <class R>
auto python_result(R&& r) {
    // The plain auto return type drops references, so a member that returns a reference to a value
    // inside the object yields a copy. A null const char* becomes an empty str.
    if constexpr (std::is_same_v<std::decay_t<R>, std::string>)
        return latin1(r);
    else if constexpr (std::is_same_v<std::decay_t<R>, const char*>)
        return latin1(r ? r : "");
    else
        return std::forward<R>(r);
}

// A member function called with the object held by the calling thread.
template <class H, class M, class C, class R, class... Args>
auto guarded_call(M m) {
    // Builds the callable for one member pointer. scope is a named local, so it lasts until
    // python_result has converted the result: a const char* or a reference into the object is read
    // while the object is still held.
    return [m](H& h, Py_Arg<Args>... a) {
        auto scope = h.enter();
        if constexpr (std::is_void_v<R>)
            ((*h.api).*m)(library_arg<Args>(a)...);
        else
            return python_result(((*h.api).*m)(library_arg<Args>(a)...));
    };
}
// Deduces the result, class and argument types from the pointer. C is the class that declares the
// member, which may be a base of H::api_type, and the call through .* accepts the derived object.
// An overloaded name cannot be deduced here, so such members (sync, style, user_define_bulk) need
// a lambda of their own.
template <class H, class R, class C, class... Args>
auto guarded(R (C::*m)(Args...)) {
    return guarded_call<H, decltype(m), C, R, Args...>(m);
}
// A pointer to a const member is a separate type that the overload above does not match;
// decltype(m) carries the const through to the call.
template <class H, class R, class C, class... Args>
auto guarded(R (C::*m)(Args...) const) {
    return guarded_call<H, decltype(m), C, R, Args...>(m);
}

// A method of the Python class: refused once the object is closed, and
// raising what the call added to the object's last error.
template <class H, class F, class R, class... A>
auto checked_call(const char* name, F f, R (F::*)(H&, A...) const) {
    // The unnamed last parameter only supplies the type of F's call operator, from which R and A
    // are deduced. Many bodies call h.enter() again inside the scope taken here, so enter() must
    // allow nesting within one thread.
    return [name, f](H& h, A... a) -> R {
        // Comes first, so that a closed object is refused before h.api is used.
        h.check_open(name);
        auto scope = h.enter();
        // Taken inside the scope and just before the call, so that only what this call adds
        // counts. With serial 4 before and 5 after, check raises; an error of serial 4 left by an
        // earlier call does not. Failure counts of 2 before and 5 after are reported as 3 failed
        // transfers.
        Outcome before(*h.api);
        if constexpr (std::is_void_v<R>) {
            f(h, std::forward<A>(a)...);
            // Runs before check: if it throws, the output failure is what the caller sees, and
            // check is not reached.
            raise_output_error();
            before.check(*h.api, h.what(name));
        } else {
            // The result waits in r until both checks have passed; when one of them raises, it is
            // dropped and Python gets only the exception.
            R r = f(h, std::forward<A>(a)...);
            raise_output_error();
            before.check(*h.api, h.what(name));
            return r;
        }
    };
}
// Callables whose first parameter is not the object (__enter__) stay as they are.
template <class H, class F, class M>
F checked_call(const char*, F f, M) {
    // Taken when the call operator does not match the overload above, and then the callable gets
    // neither the closed test nor the error check. To be guarded, a body passed to def must take
    // H& first and must not be a mutable lambda.
    return f;
}

// Collects the bindings of one Python class. def, member and value wrap their callable in
// checked_call, while def_lifetime binds it bare; all four record the name in methods_. finish()
// hands that set to add_properties, so it has to come after the last of them: a method added later
// would be unknown to the property table.
template <class H>
class Class_Builder {
  public:
    using A = typename H::api_type;

    // Registers H with pybind11 at once. A C++ type can be registered only once, so each Python
    // class needs a handle type of its own.
    Class_Builder(py::module_& m, const char* name, const char* doc) : cls_(m, name, doc) {}

    // F needs exactly one call operator that is not a template, since its address is taken to
    // deduce the signature. A function pointer or a generic lambda does not compile here.
    template <class F, class... Extra>
    Class_Builder& def(const char* name, F f, const Extra&... extra) {
        // checked_call keeps the pointer name and reads it at call time for its messages, so it
        // must point to text that lives as long as the module, such as a literal.
        methods_.insert(name);
        cls_.def(name, checked_call<H>(name, f, &F::operator()), extra...);
        return *this;
    }
    // Lifetime members: never refused, never raising (closing twice is allowed).
    template <class F, class... Extra>
    Class_Builder& def_lifetime(const char* name, F f, const Extra&... extra) {
        methods_.insert(name);
        cls_.def(name, f, extra...);
        return *this;
    }
    // A member of the API class under its own name.
    template <class M, class... Extra>
    Class_Builder& member(const char* name, M m, const Extra&... extra) {
        // Two layers: guarded makes the library call and converts texts, then def puts the closed
        // test and the error check around it.
        return def(name, guarded<H>(m), extra...);
    }
    // A value outside the property table (outcome of the last download, the
    // transfer-failure count), read-only.
    template <class M>
    Class_Builder& value(const char* name, M m, const char* doc) {
        // Recorded like a method, although Python sees a property. The getter passes through
        // checked_call, so reading it on a closed object raises ClosedError.
        methods_.insert(name);
        auto get = guarded<H>(m);
        cls_.def_property_readonly(name, checked_call<H>(name, get, &decltype(get)::operator()),
                                   doc);
        return *this;
    }
    // The table's properties, last, so that they know the method names.
    py::class_<H>& finish() {
        add_properties(cls_, methods_);
        return cls_;
    }
    // Direct access for constructors and for members that must skip the checks. Names bound this
    // way are not entered in methods_.
    py::class_<H>& cls() { return cls_; }

  private:
    py::class_<H> cls_;
    std::set<std::string> methods_;
};

// Lifetime, binding state, the family command entry and the members of
// Common_API every family has.
template <class H>
void add_common(Class_Builder<H>& b) {
    using A = typename H::api_type;
    // Shared by Dispose, close and __exit__. It has no test of closed, so h.api->Dispose() runs on
    // every call and must accept being repeated. h.api itself is kept, which __repr__ relies on
    // after closing.
    auto dispose = [](H& h) {
        auto scope = h.enter();
        h.api->Dispose();
        // Set after Dispose and still inside the scope: if Dispose throws, the object does not
        // count as closed.
        h.closed = true;
    };
    b.def_lifetime("Dispose", dispose,
                   "Releases the object (the module connection and the logs); once. Any later "
                   "call raises ClosedError (closing again is allowed).");
    b.def_lifetime("close", dispose, "Same as Dispose.");
    // Takes and returns the Python object itself, so the name after "as" in a with statement is
    // the same object and not a second wrapper.
    b.def_lifetime("__enter__", [](py::object self) { return self; });
    // Returning false lets an exception from the with block carry on after the object has been
    // released.
    b.def_lifetime("__exit__", [dispose](H& h, py::object, py::object, py::object) {
        dispose(h);
        return false;
    });
    // Bound straight on the class and not through value(), so it can still be read on a closed
    // object.
    b.cls().def_property_readonly(
        "bound",
        [](H& h) {
            auto scope = h.enter();
            return h.api->get_is_bound();
        },
        "True while the object is bound to a module.");

    b.member("parser", &A::parser, py::arg("line"),
             "Hands a command line to the family parser (then the common interpreter); end it with "
             "a line feed.");

    // run control
    b.member("arm", &A::arm, "Arms the module.");
    b.member("restart", &A::restart, "Restarts the module.");
    b.member("stop", &A::stop, "Stops the module.");
    b.member("flush", &A::flush, "Flushes the module.");
    b.def(
        "download",
        [](H& h, py::object progress) {
            // The first callable does the transfer and the second reads the percentage; unsigned()
            // gives run_long one type whatever the getter returns. checked_call already holds the
            // object around this body and checks for errors once run_long returns. When run_long
            // throws, as on Ctrl-C, those checks are skipped.
            run_long(
                h, progress, [](A& a) { a.download(); },
                [](A& a) { return unsigned(a.get_download_progress()); });
        },
        py::arg("progress") = py::none(),
        "Downloads the current waveform. progress(percent) is called as the percentage changes; "
        "the "
        "interpreter lock is released meanwhile. Ctrl-C stops it after the current transfer "
        "(KeyboardInterrupt); the object stays usable.");
    b.value("download_done", &A::get_download_done,
            "True when the last download reached a user page (a stopped download is not done; "
            "on WM, FHM, DSM2 and SYN modules download() puts nothing in: never).");
    b.value("download_failure", &A::get_download_failure,
            "Why the last download did not (\"\" when it did).");
    b.value("transfer_failures", &A::get_transfer_failures,
            "Transfers that failed since construction.");
    b.value("last_transfer_error", &A::get_last_transfer_error,
            "The last failed transfer (\"\" for none).");
    b.member("module_attention", &A::module_attention, "Sends the FPGA bus-attention request.");
    b.member("USB_Reconnect", &A::USB_Reconnect, "Closes and reopens the USB link.");
    b.member("sync_timing_reset", &A::sync_timing_reset, "Pulses the FPGA sync-timing reset.");
    b.member("memory_clock_toggle", &A::memory_clock_toggle, "Toggles the memory clock once.");
    b.member("clock_freq_changed_ack", &A::clock_freq_changed_ack,
             "Acknowledges a clock change to the FPGA.");
    b.member("restore_gal_signature", &A::restore_gal_signature,
             "Restores the clock-dependent GAL bits.");
    b.member("asic_reg_status", &A::asic_reg_status, py::arg("register"), "ASIC register status.");

    // memory: user pages
    b.member("user_page_purge", &A::user_page_purge, "Purges all user pages.");
    b.member("write_guard_page", &A::write_guard_page, "Writes the guard page.");

    // command entry and messages
    b.def(
        "My_Intepreter",
        [](H& h, const std::string& line) {
            auto scope = h.enter();
            h.api->My_Intepreter(line);
        },
        py::arg("line"),
        "Hands a command line to the common interpreter (family keywords are not known here).");
    b.member("update", &A::update, "Refreshes Talk and Talk2 from the message centre.");
    b.def(
        "debugdump",
        [](H& h) {
            auto scope = h.enter();
            h.api->debugdump_to_file();
        },
        "Writes the debug dump to Debug_Dump.dat in the program folder.");

    // signatures
    b.member("signature_ini", &A::signature_ini, "Opens the signature store.");
    b.member("signature_ini_dir", &A::signature_ini_dir, py::arg("folder"),
             "Opens the signature store in a folder.");
    b.member("set_signature", &A::set_signature, py::arg("freq"), py::arg("vref"), py::arg("datan"),
             py::arg("ate"), py::arg("sel"), py::arg("rsel"), py::arg("resel"), py::arg("sesel"),
             py::arg("dll"), py::arg("ck2s"), py::arg("intnp_delay"),
             "Adds a signature record for freq MHz and saves the store.");
    b.def(
        "set_signature_fpga",
        [](H& h, uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel,
           uint8_t sel_offset, uint8_t mux_sel, std::vector<bool> tc, bool dll, bool ck2s,
           bool la_pol, uint8_t intnp_delay, uint8_t la_dcc, uint8_t la_dly,
           uint8_t dds_synci_delay, uint8_t ldd_duty, uint8_t ldd_oc) {
            // Tested before the loop, which indexes 0 to 7 without a bounds check; seven flags
            // would be read past their end.
            if (tc.size() != 8) throw py::value_error("tc takes 8 flags");
            // std::vector<bool> packs its flags and has no bool array to point to, so they are
            // unpacked into one that lives until the call returns.
            bool flags[8];
            for (int i = 0; i < 8; ++i) flags[i] = tc[static_cast<size_t>(i)];
            auto scope = h.enter();
            h.api->set_signature_fpga(freq, vref, datan, ate, sel, sel_offset, mux_sel, flags, dll,
                                      ck2s, la_pol, intnp_delay, la_dcc, la_dly, dds_synci_delay,
                                      ldd_duty, ldd_oc);
        },
        py::arg("freq"), py::arg("vref"), py::arg("datan"), py::arg("ate"), py::arg("sel"),
        py::arg("sel_offset"), py::arg("mux_sel"), py::arg("tc"), py::arg("dll"), py::arg("ck2s"),
        py::arg("la_pol"), py::arg("intnp_delay"), py::arg("la_dcc"), py::arg("la_dly"),
        py::arg("dds_synci_delay"), py::arg("ldd_duty"), py::arg("ldd_oc"),
        "Adds a signature record with the FPGA fields.");
    b.def(
        "signature",
        [](H& h, uint16_t f) {
            // One scope covers all the reads, so the fields belong to the same state of the store
            // even when other Python threads use the object.
            auto scope = h.enter();
            A& a = *h.api;
            py::dict d;
            d["vref"] = a.signature_vref(f);
            d["datan"] = a.signature_datan(f);
            d["ate"] = a.signature_ate(f);
            d["sel"] = a.signature_sel(f);
            d["sel_offset"] = a.signature_sel_offset(f);
            d["mux_sel"] = a.signature_mux_sel(f);
            d["la_dcc"] = a.signature_la_dcc(f);
            d["la_dly"] = a.signature_la_dly(f);
            d["ldd_duty"] = a.signature_ldd_duty(f);
            d["ldd_oc"] = a.signature_ldd_oc(f);
            py::list tc;
            // Eight entries, indexes 0 to 7, the length that set_signature_fpga demands for its
            // tc.
            for (int i = 0; i < 8; ++i) tc.append(a.signature_tc(f, i));
            d["tc"] = tc;
            d["rsel"] = a.signature_rsel(f);
            d["resel"] = a.signature_resel(f);
            d["sesel"] = a.signature_sesel(f);
            d["dll"] = a.signature_dll(f);
            d["ck2s"] = a.signature_ck2s(f);
            d["la_pol"] = a.signature_la_pol(f);
            d["intnp_delay"] = a.signature_intnp_delay(f);
            d["dds_synci_delay"] = a.signature_dds_synci_delay(f);
            return d;
        },
        py::arg("freq"), "The signature record for freq MHz as a dict of its fields.");
    b.member("signature_setup_file_to_eprom", &A::signature_setup_file_to_eprom,
             "Writes the store's records into the module's EEPROM signature slots.");
    b.def(
        "signature_setup_eprom_to_file",
        [](H& h, py::object file, uint32_t n) {
            auto scope = h.enter();
            // Two library overloads stand behind one Python method. Without a file the library
            // uses its own, and n is ignored.
            if (file.is_none())
                h.api->signature_setup_eprom_to_file();
            else
                h.api->signature_setup_eprom_to_file(file.cast<std::string>(), n);
        },
        py::arg("file") = py::none(), py::arg("n") = 128,
        "Writes the EEPROM signature slots to a file.");
    b.member("signature_setup_file_from_eprom", &A::signature_setup_file_from_eprom,
             "Writes the EEPROM signature slots to the module's signature file.");

    // waveform library
    b.member("manager_refresh", &A::manager_refresh,
             "Lists the definition files of the library folder.");
    b.member("get_WF_number", &A::get_WF_number, "Number of library entries.");
    b.member("analyze_WF", &A::analyze_WF, py::arg("i"), "Analyses library entry i.");
    b.member("delete_WF", &A::delete_WF, py::arg("i"), "Deletes the file of library entry i.");
    b.def(
        "get_name",
        [](H& h, int32_t i) {
            auto scope = h.enter();
            // The qualified name calls the Common_API version even when the family class hides or
            // overrides get_name.
            return h.api->Common_API::get_name(i);
        },
        py::arg("i"), "Name of library entry i.");
    b.member("get_filename", &A::get_filename, py::arg("i"), "File name of library entry i.");
    b.member("get_WF_name", &A::get_WF_name, py::arg("i"), "Name of library entry i.");
    b.member("get_WF_filename", &A::get_WF_filename, py::arg("i"), "File name of library entry i.");
    b.member("get_WF_directory", &A::get_WF_directory, py::arg("i"), "Folder of library entry i.");
    b.member("update_wf", &A::update_wf, py::arg("i"),
             "Makes library entry i the current waveform.");
    b.member("save_WF", &A::save_WF, "Saves the current waveform to its file.");
    b.member("set_WF_name", &A::set_WF_name, py::arg("name"), "Names the current waveform.");
    b.member("set_WF_filename", &A::set_WF_filename, py::arg("name"),
             "Sets the current waveform's file name.");
    b.member("wf_save", &A::wf_save, "Saves the current waveform record to its file.");

    // user-defined data, stored waveforms
    b.member("user_define_file", &A::user_define_file, py::arg("file"), py::arg("clock"),
             "Imports a user-defined data file (.uda) into the current channel.");
    b.member("user_define_stream_file", &A::user_define_stream_file, py::arg("file"),
             "Imports a user-defined stream file (.udas) into the current channel.");
    // c_style with forcecast makes pybind11 supply contiguous uint32 words, converting into a new
    // array when the argument is not already one. A 2-D array is thus read row by row, and size()
    // counts all its elements.
    b.def(
        "user_define_bulk",
        [](H& h, py::array_t<uint32_t, py::array::c_style | py::array::forcecast> data,
           py::object control) {
            auto scope = h.enter();
            // Compared in 64 bits and before the narrowing below; otherwise 4294967300 words would
            // turn into a count of 4.
            if (static_cast<uint64_t>(data.size()) > MOL::largest_memory_samples())
                throw py::value_error("data: " + std::to_string(data.size()) +
                                      " words, more than the largest module memory holds (" +
                                      std::to_string(MOL::largest_memory_samples()) + ")");
            const uint32_t n = static_cast<uint32_t>(data.size());
            if (control.is_none()) {
                h.api->user_define_bulk(data.data(), n);
                return;
            }
            // c has to stay a named local: it may own a converted copy, whose buffer must live
            // through the library call.
            auto c =
                control.cast<py::array_t<uint32_t, py::array::c_style | py::array::forcecast>>();
            // Compares element totals and not shapes, so 2 by 3 data goes with 6 control words.
            // The library gets a single count for both buffers, which is why unequal lengths must
            // stop here.
            if (static_cast<size_t>(c.size()) != static_cast<size_t>(n))
                throw py::value_error("data and control differ in length");
            h.api->user_define_bulk(data.data(), c.data(), n);
        },
        py::arg("data"), py::arg("control") = py::none(),
        "Writes data words (and control words) into the current channel.");
    b.member("save_eprom_waveform", &A::save_eprom_waveform,
             "Stores the current waveform as stored waveform 0.");
    b.member("run_eprom_waveform", &A::run_eprom_waveform, "Loads and runs stored waveform 0.");
    b.member("generate_gpio_wf", &A::generate_gpio_wf,
             "Writes the pattern output file gpio_wf.bin.");

    // firmware
    b.def(
        "load_hex",
        [](H& h, py::object progress) {
            // Works like download, except that the percentage comes from the firmware writing
            // counter.
            run_long(
                h, progress, [](A& a) { a.load_hex(); },
                [](A& a) { return unsigned(a.get_fw_writing_progress()); });
        },
        py::arg("progress") = py::none(),
        "Loads the firmware named by hex_filename into the module (interpreter lock released; "
        "progress(percent) as for download).");
    b.def(
        "update_firmware_image",
        [](H& h, const std::string& info_file, py::object progress) {
            // set_ufn performs the whole update, so there is no separate start call. info_file is
            // captured by reference, which needs run_long to finish the work before it returns.
            run_long(
                h, progress, [&](A& a) { a.set_ufn(info_file); },
                [](A& a) { return unsigned(a.get_fw_writing_progress()); });
        },
        py::arg("info_file"), py::arg("progress") = py::none(),
        "The firmware-image update of the ufn property (info_file names the information file), "
        "with the "
        "interpreter lock released and progress(percent) as for download.");
}

}  // namespace zevra_py
