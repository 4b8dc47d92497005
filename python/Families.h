// Building the Python class of one API class: the guarded methods, the
// members every family shares (Common_API), then the properties of the
// class's table. Used by zevra_module.cpp, one call per family.
#pragma once

#include <set>
#include <string>
#include <type_traits>
#include <utility>

#include "Binding.h"

#include <zevra/Common_API.h>

namespace zevra_py {

// Runs call and then raises a new output failure (raise_output_error).
template <class R, class F>
R checked(F&& call) {
    if constexpr (std::is_void_v<R>) {
        call();
        raise_output_error();
    } else {
        R r = call();
        raise_output_error();
        return r;
    }
}

// A member function called with the object held by the calling thread.
template <class H, class R, class C, class... Args>
auto guarded(R (C::*m)(Args...)) {
    return [m](H& h, Args... a) -> R {
        auto scope = h.enter();
        return checked<R>([&]() -> R { return ((*h.api).*m)(std::forward<Args>(a)...); });
    };
}
template <class H, class R, class C, class... Args>
auto guarded(R (C::*m)(Args...) const) {
    return [m](H& h, Args... a) -> R {
        auto scope = h.enter();
        return checked<R>([&]() -> R { return ((*h.api).*m)(std::forward<Args>(a)...); });
    };
}

template <class H>
class Class_Builder {
  public:
    using A = typename H::api_type;

    Class_Builder(py::module_& m, const char* name, const char* doc) : cls_(m, name, doc) {}

    template <class F, class... Extra>
    Class_Builder& def(const char* name, F&& f, const Extra&... extra) {
        methods_.insert(name);
        cls_.def(name, std::forward<F>(f), extra...);
        return *this;
    }
    // A member of the API class under its own name.
    template <class M, class... Extra>
    Class_Builder& member(const char* name, M m, const Extra&... extra) {
        return def(name, guarded<H>(m), extra...);
    }
    // A value outside the property table (outcome of the last download, the
    // transfer-failure count), read-only.
    template <class M>
    Class_Builder& value(const char* name, M m, const char* doc) {
        methods_.insert(name);
        cls_.def_property_readonly(name, guarded<H>(m), doc);
        return *this;
    }
    // The table's properties, last, so that they know the method names.
    py::class_<H>& finish() {
        add_properties(cls_, methods_);
        return cls_;
    }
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
    b.def("Dispose", guarded<H>(&A::Dispose),
          "Releases the object (the module connection and the logs); once.");
    b.def("close", guarded<H>(&A::Dispose), "Same as Dispose.");
    b.def("__enter__", [](py::object self) { return self; });
    b.def("__exit__", [](H& h, py::object, py::object, py::object) {
        auto scope = h.enter();
        h.api->Dispose();
        return false;
    });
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
            run_long(
                h, progress, [](A& a) { a.download(); },
                [](A& a) { return unsigned(a.get_progress()); });
        },
        py::arg("progress") = py::none(),
        "Downloads the current waveform. progress(percent) is called as the percentage changes; "
        "the "
        "interpreter lock is released meanwhile. Ctrl-C stops it after the current transfer "
        "(KeyboardInterrupt); the object stays usable.");
    b.value("download_done", &A::get_download_done,
            "True when the last download reached a user page (a stopped download is not done).");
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
            if (tc.size() != 8) throw py::value_error("tc takes 8 flags");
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
    b.def(
        "user_define_bulk",
        [](H& h, py::array_t<uint32_t, py::array::c_style | py::array::forcecast> data,
           py::object control) {
            auto scope = h.enter();
            const uint32_t n = static_cast<uint32_t>(data.size());
            if (control.is_none()) {
                h.api->user_define_bulk(data.data(), n);
                return;
            }
            auto c =
                control.cast<py::array_t<uint32_t, py::array::c_style | py::array::forcecast>>();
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
