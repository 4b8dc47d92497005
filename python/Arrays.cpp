// Samples and memory words as numpy arrays. The computation is the zevra
// front-end's (Waveform_View: the generator set up for a model as the AWG
// API sets it up) and, for a bound module, the library's own (memory_data,
// memory_image); here they are only handed over, each array filled in place
// or taken over without a copy.
#include "Arrays.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>
#include <unistd.h>

#include "frontend/Cli_Steps.h"
#include "frontend/Svg_Plot.h"
#include "frontend/Waveform_View.h"

#include <zevra/Clock_Range.h>
#include <zevra/Sim_Config.h>

#include "frontend/Bus_List.h"

namespace zevra_py {
namespace {

namespace fs = std::filesystem;

// A vector handed to numpy as it stands: the array owns it.
template <class T>
py::array_t<T> take(std::vector<T>&& v, std::vector<py::ssize_t> shape) {
    // The vector moves to the heap so that its storage outlives this call. The capsule is passed
    // as the array's base, which makes numpy use the storage in place; the capsule's deleter frees
    // the vector when the last array or view on it is gone. Nothing here compares sizes: the
    // product of shape has to equal the number of elements in v.
    auto* owned = new std::vector<T>(std::move(v));
    py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, owned->data(), owner);
}

// A definition given as text lives in a file of its own, in a folder of its
// own, while it is read.
class Definition_File {
  public:
    // A newline decides how the argument is read. "ramp.wfa" has none, so it is a path and has to
    // name a regular file; "a\nb" has one, so it is definition text. A definition of a single line
    // therefore needs its line end to be taken as text.
    explicit Definition_File(const std::string& path_or_text) {
        if (path_or_text.find('\n') == std::string::npos) {
            path_ = path_or_text;
            // With the error_code form, a path that cannot even be examined ends in the same
            // FileNotFoundError as a missing one, instead of a filesystem_error.
            std::error_code ec;
            if (!fs::is_regular_file(path_, ec)) {
                PyErr_SetString(PyExc_FileNotFoundError, ("no such file: " + path_).c_str());
                // Carries the Python error set just above through the C++ frames; pybind11 hands
                // it back to the interpreter unchanged.
                throw py::error_already_set();
            }
            return;
        }
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string. The
        // folder it makes has a new name and is open to this user only, so parallel calls do not
        // share a definition.wfa.
        std::string pattern = (fs::temp_directory_path() / "zevra-definition-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder for the definition");
        folder_ = pattern;
        path_ = (fs::path(folder_) / "definition.wfa").string();
        std::ofstream out(path_, std::ios::binary);
        out << path_or_text;
        if (!out) throw std::runtime_error("cannot write the definition to " + path_);
    }
    // An empty folder_ means path_ is the caller's own file, which must stay. Otherwise the whole
    // folder goes, and errors are swallowed because a destructor must not throw.
    ~Definition_File() {
        if (folder_.empty()) return;
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    // A copy would share the folder, and whichever object died first would delete the file the
    // other still names.
    Definition_File(const Definition_File&) = delete;
    Definition_File& operator=(const Definition_File&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    // Set only when the definition came as text; it is what the destructor goes by.
    std::string folder_;
};

// Turns an unknown name into a ValueError that lists the names the library knows, so callers can
// use the reference without a null test.
const MOL::Preview_Model& model_named(const std::string& name) {
    const MOL::Preview_Model* m = MOL::preview_model(name);
    if (m) return *m;
    std::string names;
    for (const std::string& n : MOL::preview_model_names())
        names += (names.empty() ? "" : ", ") + n;
    throw py::value_error("unknown model '" + name + "' (one of " + names + ")");
}

// None selects the largest module memory as the limit; a number given by the caller replaces it,
// whether smaller or larger.
uint64_t bound(py::object max_samples) {
    return max_samples.is_none() ? MOL::largest_memory_samples() : max_samples.cast<uint64_t>();
}

// Callers run this before they allocate or compute, so an oversized request costs nothing. A
// request of exactly `most` samples passes.
void check_bound(uint64_t samples, uint64_t most) {
    if (samples > most)
        throw py::value_error("the request covers " + std::to_string(samples) +
                              " samples, more than " + std::to_string(most) +
                              " (the largest module memory); give count, or max_samples");
}

// The clock as the zevra command checks it.
void check_clock(double clock) {
    // clock_refusal gives null for an acceptable clock and the reason otherwise. The value goes
    // through Python's repr so the message shows it as the user would write it.
    if (const char* why = MOL::clock_refusal(clock))
        throw py::value_error("clock " + py::repr(py::float_(clock)).cast<std::string>() + ": " +
                              why);
}

// The result of library() is kept in a named local declared before the file and the view, so it is
// destroyed after both. The definition file likewise outlives the view that was built from it.
py::array_t<uint16_t> samples(const std::string& definition, const std::string& model,
                              uint32_t first, py::object count, double clock,
                              py::object max_samples) {
    check_clock(clock);
    auto lib = library();
    Definition_File file(definition);
    MOL::Waveform_View v(file.path(), model_named(model), 0, clock);
    // An explicit count is limited to 32 bits but kept in 64, so first + n cannot wrap: 4294967295
    // + 4294967295 gives 8589934590 and is refused by the bound instead of slipping under it as a
    // small number.
    const uint64_t n = count.is_none() ? v.samples_from(first) : count.cast<uint32_t>();
    check_bound(uint64_t(first) + n, bound(max_samples));
    py::array_t<uint16_t> out(static_cast<py::ssize_t>(n));
    // The pointer is fetched while the GIL is still held. Inside the block below only this raw
    // memory and C++ objects are used, since Python objects must not be touched there.
    uint16_t* data = out.mutable_data();
    {
        py::gil_scoped_release nogil;
        // The view delivers 32-bit codes, so they are computed into a temporary and narrowed to
        // the 16 bits of the array. For a million samples that is 4 MB of scratch beside the 2 MB
        // result.
        std::vector<uint32_t> codes(static_cast<size_t>(n));
        v.sample_codes(first, n, codes.data(), nullptr);
        for (size_t i = 0; i < codes.size(); ++i) data[i] = static_cast<uint16_t>(codes[i]);
    }
    return out;
}

// Follows the same order as samples(), but counts in addresses, and passes aux to the view where
// samples() passes 0.
py::array_t<uint32_t> words(const std::string& definition, const std::string& model, uint32_t first,
                            py::object count, uint32_t half, uint32_t aux, double clock,
                            py::object max_samples) {
    if (half > 1) throw py::value_error("half is 0 or 1");
    check_clock(clock);
    auto lib = library();
    Definition_File file(definition);
    const MOL::Preview_Model& m = model_named(model);
    MOL::Waveform_View v(file.path(), m, aux, clock);
    const uint64_t n = count.is_none() ? v.addresses_from(first) : count.cast<uint32_t>();
    // The limit is in samples while first and n are addresses, hence the factor. With 4 samples
    // per address, first = 256 and count = 256 reach (256 + 256) * 4 = 2048 samples.
    check_bound((uint64_t(first) + n) * m.samples_per_address, bound(max_samples));
    std::vector<uint32_t> table;
    {
        py::gil_scoped_release nogil;
        table = v.words(first, n, half);
    }
    // The table becomes the array's storage without a copy, one row per address: word r of address
    // first + i is element i * ram_words + r, so the table has to hold n * ram_words words.
    return take(std::move(table),
                {static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(m.ram_words)});
}

}  // namespace

void add_arrays(py::module_& m) {
    m.def("samples", &samples, py::arg("definition"), py::arg("model") = "AWG_KA",
          py::arg("first") = 0, py::arg("count") = py::none(), py::arg("clock") = 2.0e9,
          py::arg("max_samples") = py::none(),
          "DAC codes of samples [first, first + count) of a definition (a file path, or the "
          "definition text "
          "itself) for an AWG model, as `zevra samples` computes them: a uint16 array.");
    // Everything after definition is keyword-only, and model has no default, so a call has to name
    // it: the shape of the result depends on the model.
    m.def(
        "words", &words, py::arg("definition"), py::kw_only(), py::arg("model"),
        py::arg("first") = 0, py::arg("count") = py::none(), py::arg("half") = 0,
        py::arg("aux") = 0, py::arg("clock") = 2.0e9, py::arg("max_samples") = py::none(),
        "Packed RAM words of addresses [first, first + count) of a definition for an AWG model, as "
        "`zevra words` computes them: a uint32 array (addresses, words_per_address).");
    m.def(
        "models", [] { return MOL::preview_model_names(); },
        "The AWG model names samples and words know.");
    m.def(
        "list",
        [] {
            auto lib = library();
            std::vector<MOL::Bus_Row> rows;
            std::string why;
            if (!MOL::bus_rows(rows, why)) throw py::value_error(why);
            py::list out;
            for (const MOL::Bus_Row& r : rows) {
                py::dict d;
                d["pid"] = r.pid;
                d["vid"] = r.vid;
                // The identity is shown only for a programmed module that is not busy. For a busy
                // one, sn, name, cat, subcat, aux and family are None, while pid, vid, opened and
                // busy are still filled in. Each key is present in either case, so callers can
                // index without testing for it.
                const bool id = r.programmed && !r.busy;
                // Both arms of the conditional need one common type, so the number is wrapped as
                // py::object to match None.
                d["sn"] = id ? py::object(py::int_(r.sn)) : py::none();
                d["name"] = id ? py::object(latin1(r.name)) : py::none();
                d["cat"] = id ? py::object(py::int_(r.cat)) : py::none();
                d["subcat"] = id ? py::object(py::int_(r.subcat)) : py::none();
                d["aux"] = id ? py::object(py::int_(r.aux)) : py::none();
                d["family"] = id ? py::object(latin1(r.family)) : py::none();
                d["opened"] = r.opened;
                d["busy"] = r.busy;
                out.append(d);
            }
            return out;
        },
        "The devices on the bus, as `zevra list --json` prints them: one dict each (pid, vid, sn, "
        "name, cat, subcat, aux, family, opened, busy; the identity None for an unprogrammed FX2 "
        "and for a module another process holds).");
}

// The methods added here work on the bound object's current waveform. Each calls h.enter() before
// it touches h.api and holds the returned scope until it returns.
void add_awg_arrays(Class_Builder<Handle<MOL::AWG::AWG_API>>& b) {
    using H = Handle<MOL::AWG::AWG_API>;
    b.def(
        "load_definition",
        [](H& h, const std::string& definition) {
            // Made before the handle is entered, so a bad path is reported without entering it.
            // Text given as a definition is deleted again on return, so load_definition has to
            // have read all it needs by then.
            Definition_File file(definition);
            auto scope = h.enter();
            std::string why;
            if (!MOL::load_definition(*h.api, file.path(), why)) throw py::value_error(why);
        },
        py::arg("definition"),
        "Makes a definition (a file path, or the definition text) the current waveform, through "
        "the "
        "waveform library as `zevra download` does.");
    b.def(
        "samples",
        [](H& h, uint32_t first, py::object count) {
            auto scope = h.enter();
            MOL::AWG::AWG_API& a = *h.api;
            // Delay and data are counted together, summed in 64 bits so that two large 32-bit
            // values cannot wrap.
            const uint64_t total = uint64_t(a.get_delay()) + a.get_data_length();
            // Without count the rest of the waveform is taken: with a delay of 16 and 100 data
            // samples, first = 100 gives 16 samples and first = 200 an empty array. An explicit
            // count is not cut to the total.
            const uint64_t n =
                count.is_none() ? (total > first ? total - first : 0) : count.cast<uint32_t>();
            check_bound(uint64_t(first) + n, MOL::largest_memory_samples());
            py::array_t<uint16_t> out(static_cast<py::ssize_t>(n));
            uint16_t* data = out.mutable_data();
            for (uint64_t i = 0; i < n; ++i)
                data[i] = static_cast<uint16_t>(a.memory_data(static_cast<uint32_t>(first + i)));
            return out;
        },
        py::arg("first") = 0, py::arg("count") = py::none(),
        "DAC codes of the current waveform's samples (memory_data), a uint16 array.");
    b.def(
        "plot_svg",
        [](H& h) {
            auto scope = h.enter();
            MOL::AWG::AWG_API& a = *h.api;
            const uint64_t total = uint64_t(a.get_delay()) + a.get_data_length();
            check_bound(total, MOL::largest_memory_samples());
            std::string svg;
            {
                // The walk visits each sample, so other Python threads may run meanwhile. Nothing
                // up to the end of this block may use a Python object; svg is declared outside so
                // that the text survives it.
                py::gil_scoped_release nogil;
                zevra_cli::Svg_Plot plot(total);
                for (uint64_t n = 0; n < total; ++n) {
                    const uint32_t i = static_cast<uint32_t>(n);
                    // One bit per marker: a value of 5 draws markers 1 and 3 as set and marker 2
                    // as clear.
                    const uint8_t m = a.memory_markers(i);
                    plot.add(n, static_cast<uint32_t>(a.memory_data(i)), m & 1, m & 2, m & 4);
                }
                char caption[160];
                std::snprintf(caption, sizeof caption, "%s SN %u (code %d, %llu samples)",
                              a.get_module_name_string().c_str(), a.get_device_sn(), a.get_code(),
                              static_cast<unsigned long long>(total));
                svg = plot.text(caption);
            }
            return svg;
        },
        "The samples and marker windows of the current waveform as the SVG picture `zevra plot` "
        "draws (text); a notebook shows it for a bound object (_repr_html_).");
    b.def_lifetime(
        "_repr_html_",
        [](H& h) -> py::object {
            // Tested before enter(), so that displaying a closed object gives None. A notebook
            // takes None as "no HTML" and falls back to the plain representation.
            if (h.closed) return py::none();
            // Still held when plot_svg is called through Python below, which enters the same
            // handle again; enter() therefore has to allow nesting.
            auto scope = h.enter();
            if (!h.api->get_is_bound()) return py::none();
            const uint64_t total = uint64_t(h.api->get_delay()) + h.api->get_data_length();
            // Sorts out beforehand the length that plot_svg would refuse with a ValueError, so
            // merely showing the object does not raise for it.
            if (total == 0 || total > MOL::largest_memory_samples()) return py::none();
            // Inline in a page: the picture without its XML declaration.
            std::string svg = py::cast(h).attr("plot_svg")().cast<std::string>();
            // Removes the first line with its newline. If there were no newline, find() would give
            // npos, npos + 1 is 0, and nothing would be erased.
            if (svg.compare(0, 5, "<?xml") == 0) svg.erase(0, svg.find('\n') + 1);
            return py::str(svg);
        },
        "What a notebook shows of a bound object: plot_svg() inline (None when unbound, closed or "
        "without samples).");
    // Shape, length, marker and integer range checks all come before a.upload, the one call here
    // that changes the waveform, so input refused by them leaves the current one as it was.
    b.def(
        "upload",
        [](H& h, py::object samples, py::object markers) {
            auto scope = h.enter();
            MOL::AWG::AWG_API& a = *h.api;
            py::module_ np = py::module_::import("numpy");
            // Lists and other sequences are accepted as well; numpy picks their type, and that
            // type later decides between codes and floats.
            py::array arr = np.attr("asarray")(samples);
            if (arr.ndim() != 1)
                throw py::value_error("samples must be a 1-D array, not of shape " +
                                      py::str(arr.attr("shape")).cast<std::string>());
            const uint64_t n = static_cast<uint64_t>(arr.size());
            const uint64_t most = a.upload_length_limit();
            if (n > most)
                throw py::value_error(
                    "samples: " + std::to_string(n) + " samples do not fit: the free uPages of " +
                    a.get_module_name_string() + " hold at most " + std::to_string(most));
            // Read from the array as given, before any conversion: 'i' and 'u' mean DAC codes, 'f'
            // means levels in -1..1. So the integer 1 is code 1, while 1.0 is full scale.
            const char kind = arr.dtype().kind();
            std::vector<uint8_t> marks;
            if (!markers.is_none()) {
                py::array m = np.attr("asarray")(markers);
                if (m.ndim() != 1 || static_cast<uint64_t>(m.size()) != n)
                    throw py::value_error("markers must be a 1-D array as long as samples (" +
                                          std::to_string(n) + ")");
                if (m.dtype().kind() != 'i' && m.dtype().kind() != 'u' && m.dtype().kind() != 'b')
                    throw py::type_error("markers takes integers (bits 0 to 2: markers 1 to 3)");
                // Widened to 64 bits so that the range test sees the real value: cast straight to
                // uint8, 256 would become 0 and pass. An unsigned value too large for int64 turns
                // negative and is refused too.
                auto v = m.attr("astype")("int64").cast<py::array_t<int64_t>>();
                marks.resize(n);
                for (uint64_t i = 0; i < n; ++i) {
                    const int64_t x = v.at(static_cast<py::ssize_t>(i));
                    if (x < 0 || x > 7)
                        throw py::value_error("markers: value " + std::to_string(x) + " at " +
                                              std::to_string(i) +
                                              " is not 0 to 7 (bits 0 to 2: markers 1 to 3)");
                    marks[i] = static_cast<uint8_t>(x);
                }
            }
            // Null tells upload that there are no markers; an empty marker array for zero samples
            // ends up the same.
            const uint8_t* mp = marks.empty() ? nullptr : marks.data();
            if (kind == 'i' || kind == 'u') {
                auto v = arr.attr("astype")("int64").cast<py::array_t<int64_t>>();
                std::vector<int16_t> codes(n);
                for (uint64_t i = 0; i < n; ++i) {
                    const int64_t x = v.at(static_cast<py::ssize_t>(i));
                    // beyond int16 it is outside every DAC: say so as the library does
                    codes[i] = static_cast<int16_t>(x < -32768 ? -32768 : x > 32767 ? 32767 : x);
                    // The clamped value differs from x exactly when x does not fit in 16 bits:
                    // 40000 becomes 32767 and is refused here, while 5000 is unchanged and goes on
                    // to a.upload.
                    if (x != codes[i])
                        throw py::value_error("upload: sample " + std::to_string(i) + " is " +
                                              std::to_string(x) + ", outside the DAC codes 0 to " +
                                              std::to_string(a.upload_code_limit()) + " of " +
                                              a.get_module_name_string());
                }
                a.upload(codes.data(), n, mp);
            } else if (kind == 'f') {
                // astype copies into a fresh array, so a strided slice such as x[::2] or a float32
                // array arrives as contiguous doubles, which the plain pointer passed to upload
                // requires.
                auto v = arr.attr("astype")("float64").cast<py::array_t<double>>();
                a.upload(v.data(), n, mp);
            } else {
                // Reached by bool, complex, string and object arrays; bool is accepted for markers
                // but not for samples.
                throw py::type_error(
                    "samples takes an array of integer DAC codes or of floats in -1..1, not " +
                    py::str(arr.dtype()).cast<std::string>());
            }
        },
        py::arg("samples"), py::arg("markers") = py::none(),
        "Makes samples the current waveform, ready for download(): a 1-D array of integer DAC "
        "codes (0 to the model's largest, 4095 for the 12-bit DACs) or of floats in -1..1 "
        "(scaled to the full range: -1 is code 0, 1 the largest); markers (optional, as long "
        "as samples) holds markers 1 to 3 of each sample in bits 0 to 2. The length must fit "
        "the free uPages. Sets the code (256, user-defined), data_length and memory_depth. "
        "Refused input raises ValueError (TypeError for the wrong kind) and changes nothing.");
    b.def(
        "memory_image",
        [](H& h) {
            auto scope = h.enter();
            check_bound(uint64_t(h.api->get_delay()) + h.api->get_data_length(),
                        MOL::largest_memory_samples());
            // Filled in by memory_image and then used as the shape, so their product has to match
            // the image's size. Element [p, r, a] is word (p * rams + r) * addresses + a: with 6
            // RAMs of 4096 addresses, [1, 2, 5] is word 32773.
            uint32_t passes = 0, rams = 0, addresses = 0;
            std::vector<uint32_t> image = h.api->memory_image(passes, rams, addresses);
            return take(std::move(image),
                        {py::ssize_t(passes), py::ssize_t(rams), py::ssize_t(addresses)});
        },
        "The words a download of the current waveform leaves, as the host computes them: a uint32 "
        "array "
        "(passes, RAMs, addresses) of 24-bit transfer words, the INTNP marker included.");
}

void add_sim(py::module_& m) {
    py::module_ sim = m.def_submodule(
        "sim", "The virtual module: a virtual USB bus of modules for tests and demos.");
    sim.def(
        "configure",
        [](const std::string& entries) {
            auto lib = library();
            std::string error;
            if (!Sim::configure(entries, &error)) throw py::value_error(error);
        },
        py::arg("entries"),
        "Puts the modules of the entries on the virtual bus (syntax as ZEVRA_SIM, e.g. "
        "\"AWG_KE:7,DSM_KB:3\"); a malformed entry raises ValueError and changes nothing.");
    sim.def(
        "reset",
        [] {
            auto lib = library();
            Sim::reset();
        },
        "Forgets every module and switches the virtual bus off.");
    sim.def(
        "active",
        [] {
            auto lib = library();
            return Sim::active();
        },
        "True while the virtual bus serves discovery.");
    sim.def(
        "models",
        [] {
            // Set by Sim::models to the number of rows. The values are copied into new dicts, so
            // Python holds no reference to the table.
            size_t n = 0;
            const Sim::Model_Row* rows = Sim::models(n);
            py::list out;
            for (size_t i = 0; i < n; ++i) {
                py::dict d;
                d["model"] = rows[i].model;
                d["vid"] = rows[i].vid;
                d["pid"] = rows[i].pid;
                d["cat"] = rows[i].cat;
                d["subcat"] = rows[i].subcat;
                d["aux"] = rows[i].aux;
                d["note"] = rows[i].note;
                out.append(d);
            }
            return out;
        },
        "The model table: one dict per model (model, vid, pid, cat, subcat, aux, note).");
    sim.def(
        "sram",
        [](uint32_t sn, int sram, int half, uint32_t first, uint32_t count, uint16_t pid) {
            py::array_t<uint32_t> out(static_cast<py::ssize_t>(count));
            auto lib = library();
            // The array is handed over uninitialised and filled in place. On failure the exception
            // discards it, so its contents do not reach the caller. A pid of 0 is left out of the
            // message.
            if (!Sim::sram_words(sn, pid, sram, half, first, count, out.mutable_data()))
                throw py::value_error(
                    "no virtual module with serial number " + std::to_string(sn) +
                    (pid ? " and product id " + std::to_string(pid) : std::string()) +
                    ", or no SRAM " + std::to_string(sram) + " / half " + std::to_string(half));
            return out;
        },
        py::arg("sn"), py::arg("sram"), py::arg("half") = 0, py::arg("first") = 0,
        py::arg("count") = 0x1000, py::arg("pid") = 0,
        "Words [first, first + count) of one SRAM of a virtual module as a download left them "
        "(24-bit "
        "transfer words; half 1: the high half of the two-pass models): a uint32 array.");
    // Read once, when the module is set up; Python sees a plain number.
    sim.attr("SRAMS") = Sim::sram_count();
}

}  // namespace zevra_py
