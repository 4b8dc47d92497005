// Writes the reference pages of the user guide from the library's own tables:
// the waveform codes (the style table, each code with an example definition
// and the plot of its samples as the library computes them) and the
// properties of every family class (their property tables).
//
//   zevra_guide_gen OUTDIR
//
// OUTDIR receives waveform-codes.rst, properties.rst, and waveforms/ with one
// definition file and one SVG plot per code that has an example.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <algorithm>

#include <zevra/AWG_API.h>
#include <zevra/DSMX.h>
#include <zevra/DSMX2.h>
#include <zevra/FHM_API.h>
#include <zevra/MODULE_STATUS.h>
#include <zevra/SYN.h>
#include <zevra/WM_API.h>
#include "frontend/Svg_Plot.h"
#include "frontend/Waveform_View.h"
#include "waveform/WF_style.h"

namespace fs = std::filesystem;

namespace {

// The example parameters of a code, in the order of its style-table labels,
// over 256 samples of the model AWG_KA at 2 GHz. A code without an entry is
// listed without a plot.
struct Example {
    uint32_t code;
    const char* values[6];
    const char* note;
};
constexpr Example EXAMPLES[] = {
    {1, {"62.5e6"}, "62.5 MHz at a 2 GHz sample clock: 32 samples a period."},
    {2, {"3", "40"}, "3/64 cycles a sample (DIV A / DIV B, both hexadecimal)."},
    {3, {"1", "40", "5", "40"}, "The mean of 1/64 and 5/64 cycles a sample."},
    {5, {"3", "40", "90"}, "Sine A/B started a quarter period in."},
    {21,
     {"0.01", "0.1", "20", "c8"},
     "From 0.01 to 0.1 cycles a sample between samples 0x20 and 0x20 + 0xC8."},
    {22, {"0.01", "0.1", "20", "c8"}, "The same sweep with a continuous phase."},
    {31, {"fff", "100"}, "Sample n is n x 0xFFF / 0x100: one ramp over the record."},
    {32, {"1", "0", "0.05"}, "Amplitude 1, no offset, x scaled by 0.05, centred on the record."},
    {50,
     {"20", "30", "80", "40", "1"},
     "Rise over 0x30 samples from 0x20 on, 0x80 high, fall over 0x40."},
    {100,
     {"7", "0", "0.2", "0.2", "8", "0.8"},
     "Order 7 with its default taps, chips of 8 samples."},
    {101, {"c00"}, "One level, 0xC00."},
    {110, {"2", "0.0625"}, "Data oversampling 2: a new symbol every 4 samples."},
};

const Example* example_of(uint32_t code) {
    for (const Example& e : EXAMPLES)
        if (e.code == code) return &e;
    return nullptr;
}

std::string rst_title(const std::string& title, char underline) {
    return title + "\n" + std::string(title.size(), underline) + "\n\n";
}

std::string indented(const std::string& text, const char* pad) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out += line.empty() ? "\n" : pad + line + "\n";
    return out;
}

const char* type_name(MOL::AWG::Waveform_Parameter_Type t) {
    switch (t) {
        case MOL::AWG::Waveform_Parameter_Type::u:
            return "u (unsigned)";
        case MOL::AWG::Waveform_Parameter_Type::d:
            return "d (real)";
        case MOL::AWG::Waveform_Parameter_Type::h:
            return "h (hexadecimal)";
        case MOL::AWG::Waveform_Parameter_Type::i:
            return "i (integer)";
    }
    return "?";
}

bool is_real(MOL::AWG::Waveform_Parameter_Type t) {
    return t == MOL::AWG::Waveform_Parameter_Type::d;
}

// The definition file of an example: the style's parameters mapped onto the
// record's arrays in label order (u and h types fill PARA_U0, PARA_U1, ...;
// d types PARA_D0, ...).
std::string example_definition(const MOL::WF_style& st, const Example& ex) {
    std::vector<std::string> u, d;
    for (uint32_t i = 0; i < st.para_n && i < 6; ++i)
        (is_real(st.para[i].type) ? d : u).push_back(ex.values[i]);
    std::ostringstream o;
    o << "; " << st.name << ": " << ex.note << "\n";
    o << "NAME=" << st.name << "\nWAVEFORM_CODE=" << st.code
      << "\nDATALENGTH=100\nMEMORYDEPTH=100\nDELAY=0\n";
    o << "MARKER[0].start=0\nMARKER[0].width=40\nMARKER[1].enabled=0\nMARKER[2].enabled=0\n";
    o << "PARA_N_U=" << u.size() << "\n";
    for (size_t i = 0; i < u.size(); ++i) o << "PARA_U" << i << "=" << u[i] << "\n";
    o << "PARA_N_D=" << d.size() << "\n";
    for (size_t i = 0; i < d.size(); ++i) o << "PARA_D" << i << "=" << d[i] << "\n";
    return o.str();
}

bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// The plot of the definition's samples as the library computes them.
bool plot(const fs::path& wfa, const fs::path& svg, const std::string& title) {
    const MOL::Preview_Model* model = MOL::preview_model("AWG_KA");
    if (!model) return false;
    MOL::Waveform_View view(wfa.string(), *model, 0, 2e9);
    zevra_cli::Svg_Plot p(view.samples());
    view.walk_samples(0, view.samples(), [&](uint32_t n, uint32_t code, uint8_t m) {
        p.add(n, code, m & 1, m & 2, m & 4);
    });
    return p.write(svg.string(), title);
}

bool waveform_codes(const fs::path& out) {
    const fs::path dir = out / "waveforms";
    fs::create_directories(dir);
    uint32_t count = 0;
    const MOL::WF_style* table = MOL::style_table(&count);
    std::vector<const MOL::WF_style*> styles;
    for (uint32_t i = 0; i < count; ++i) styles.push_back(&table[i]);
    std::sort(styles.begin(), styles.end(), [](auto* a, auto* b) { return a->code < b->code; });

    std::ostringstream r;
    r << ".. Generated by zevra_guide_gen from the library's waveform style table; do not "
         "edit.\n\n";
    r << rst_title("Waveform codes", '=');
    r << "``WAVEFORM_CODE`` of a definition file selects what the generator computes. The table "
         "below is the "
         "library's own style table, the one clients build parameter forms from "
         "(``AWG_API::waveform_style``, "
         "``waveform_specific_parameter_name``). Each parameter fills the next ``PARA_U`` key when "
         "its type is "
         "u or h, the next ``PARA_D`` key when it is d; h values are written in hexadecimal, and "
         "so are all "
         "``PARA_U`` values in the file.\n\n";
    r << "Each example is a definition of 256 samples for an AWG_KA at 2 GHz, with marker 1 over "
         "the first 64 "
         "samples; its plot is drawn by the library from that file at build time (``zevra plot`` "
         "draws the same).\n\n";
    r << ".. list-table::\n   :header-rows: 1\n\n   * - code\n     - name\n     - parameters\n";
    for (const MOL::WF_style* st : styles) {
        std::string params;
        for (uint32_t i = 0; i < st->para_n && i < 6; ++i)
            params += std::string(params.empty() ? "" : "; ") + "\"" + st->para[i].label + "\"";
        r << "   * - " << st->code << "\n     - :ref:`" << st->name << " <code-" << st->code
          << ">`\n     - " << (params.empty() ? "none" : params) << "\n";
    }
    r << "\n";
    for (const MOL::WF_style* st : styles) {
        r << ".. _code-" << st->code << ":\n\n";
        r << rst_title(std::to_string(st->code) + ": " + st->name, '-');
        if (st->style_op & MOL::STYLE_NEED_LIST)
            r << "Its parameters come from the parameter grid (``AWG_API::para_grid_ini``, "
                 "``para_grid_assign``), "
                 "one row per entry, the labels naming the grid's columns; a definition file does "
                 "not carry them.\n\n";
        if (st->para_n) {
            r << ".. list-table::\n   :header-rows: 1\n\n   * - parameter\n     - type\n     - "
                 "key\n";
            uint32_t nu = 0, nd = 0;
            for (uint32_t i = 0; i < st->para_n && i < 6; ++i) {
                const bool real = is_real(st->para[i].type);
                const std::string key = (st->style_op & MOL::STYLE_NEED_LIST)
                                            ? std::string("grid column ") + std::to_string(i)
                                        : real ? "PARA_D" + std::to_string(nd++)
                                               : "PARA_U" + std::to_string(nu++);
                r << "   * - " << st->para[i].label << "\n     - " << type_name(st->para[i].type)
                  << "\n     - ``" << key << "``\n";
            }
            r << "\n";
        } else {
            r << "No parameters.\n\n";
        }
        const Example* ex = (st->style_op & MOL::STYLE_NEED_LIST) ? nullptr : example_of(st->code);
        if (!ex) continue;
        const std::string base = "code-" + std::to_string(st->code);
        const std::string def = example_definition(*st, *ex);
        if (!write_file(dir / (base + ".wfa"), def)) return false;
        if (!plot(dir / (base + ".wfa"), dir / (base + ".svg"),
                  std::to_string(st->code) + ": " + st->name))
            return false;
        r << ".. code-block:: ini\n   :caption: " << base << ".wfa\n\n"
          << indented(def, "   ") << "\n";
        r << ".. image:: waveforms/" << base << ".svg\n   :width: 100%\n   :alt: samples of "
          << st->name << "\n\n";
    }
    r << rst_title("Module status bits", '-');
    r << "``get_status()`` of every API class (``:status`` in the shell) returns these bits:\n\n";
    r << ".. list-table::\n   :header-rows: 1\n\n   * - bit\n     - name\n";
    const std::pair<uint32_t, const char*> bits[] = {
        {MOL::ARMED, "ARMED"},       {MOL::BURST_MODE, "BURST_MODE"},
        {MOL::AUTO_SGN, "AUTO_SGN"}, {MOL::AUTO_TRIG, "AUTO_TRIG"},
        {MOL::SLAVE, "SLAVE"},       {MOL::WITH_GUARD_PAGE, "WITH_GUARD_PAGE"},
        {MOL::INF_LOOP, "INF_LOOP"}, {MOL::CLOCK_FREQ_CHANGE, "CLOCK_FREQ_CHANGE"},
    };
    for (const auto& b : bits) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%02X", b.first);
        r << "   * - " << hex << "\n     - ``" << b.second << "``\n";
    }
    r << "\n";
    return write_file(out / "waveform-codes.rst", r.str());
}

template <class T>
void property_section(std::ostringstream& r, const char* title, const char* family,
                      const MOL::Property_Table<T>& table) {
    r << rst_title(std::string(title) + " (``" + family + "``)", '-');
    r << ".. list-table::\n   :header-rows: 1\n   :widths: 22 8 8 10 52\n\n";
    r << "   * - name\n     - type\n     - unit\n     - access\n     - description\n";
    for (const auto& p : table.rows()) {
        std::string access = p.get && p.set ? "read/write" : p.set ? "write" : "read";
        if (p.tier == MOL::Property_Tier::Internal) access += ", internal";
        r << "   * - ``" << p.name << "``\n     - " << MOL::property_type_name(p.type)
          << "\n     - " << (*p.unit ? p.unit : "") << "\n     - " << access << "\n     - "
          << p.description << "\n";
    }
    r << "\n";
}

bool properties(const fs::path& out) {
    std::ostringstream r;
    r << ".. Generated by zevra_guide_gen from the property tables of the API classes; do not "
         "edit.\n\n";
    r << rst_title("Properties of each family", '=');
    r << "Every family class has one property table. The shell reaches each row as ``:name`` / "
         "``:name value``, "
         "Python as an attribute and an item (``awg.loop_count``, ``awg[\"loop_count\"]``), C++ as "
         "the "
         "``get_``/``set_`` members of the class. A value that does not fit the type or the row's "
         "own check is "
         "refused with the reason. *internal* rows are for the system's own front-ends.\n\n";
    property_section(r, "AWG_API", "awg", MOL::AWG::AWG_API::property_table());
    property_section(r, "DSMX", "dsm, dst", MOL::DSM::DSMX::property_table());
    property_section(r, "DSMX2", "dsm2", MOL::DSM2::DSMX2::property_table());
    property_section(r, "SYN", "syn", MOL::SYN::SYN::property_table());
    property_section(r, "WM_API", "wm", MOL::WM::WM_API::property_table());
    property_section(r, "FHM_API", "fhm", MOL::FHM::FHM_API::property_table());
    return write_file(out / "properties.rst", r.str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zevra_guide_gen OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    if (!waveform_codes(out) || !properties(out)) {
        std::fprintf(stderr, "zevra_guide_gen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
