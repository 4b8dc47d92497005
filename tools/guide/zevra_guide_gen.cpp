// Writes the reference pages of the user guide from the library's own tables:
// the waveform codes (the code table of <zevra/MODULE_CODES.h> with the
// parameters of the style table, each code with an example definition and
// the plot of its samples as the library computes them), the status bits, and
// the properties of every family class (their property tables).
//
//   zevra_guide_gen OUTDIR
//
// OUTDIR receives waveform-codes.rst, properties.rst, and waveforms/ with one
// definition file and one SVG plot per code that has an example.
#include <cctype>
#include <cstdio>
#include <cstring>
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
#include <zevra/MODULE_CODES.h>
#include <zevra/SYN.h>
#include <zevra/WM_API.h>
#include "frontend/Svg_Plot.h"
#include "interpreter/Command_Keywords.h"
#include "frontend/Waveform_View.h"
#include "waveform/WF_style.h"

namespace fs = std::filesystem;

namespace {

// The example parameters of a code, in the order of its style-table labels,
// over 256 samples of the model AWG_KA at 2 GHz. A code without an entry is
// listed without a plot.
struct Example {
    // Matched against a style's code in example_of; the order of the entries does not matter as
    // long as no code appears twice, since the first match is taken.
    uint32_t code;
    // Text copied unchanged into the definition file, one per parameter of the style. Entries left
    // out are null, and example_definition builds a std::string from each one it uses, so an
    // example must give a value for every parameter of its style, up to six.
    const char* values[6];
    // Printed after the style's name on the first line of the definition file, so it has to stay
    // on one line.
    const char* note;
};
// Values for the u and h types are hexadecimal digits without a prefix. In code 21, "20" is sample
// 32 and "c8" is 200 samples, so the sweep ends at sample 232, inside the 256-sample record.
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

// Returns a pointer into the constant table, valid for the whole run, or null for a code that is
// to be listed without a plot.
const Example* example_of(uint32_t code) {
    for (const Example& e : EXAMPLES)
        if (e.code == code) return &e;
    return nullptr;
}

// The underline is as long as the title in bytes, because reStructuredText wants it no shorter
// than the text: "Waveform codes" gets 14 characters. The blank line at the end separates the
// title from what follows.
std::string rst_title(const std::string& title, char underline) {
    return title + "\n" + std::string(title.size(), underline) + "\n\n";
}

// Puts text under an rst directive, whose body is recognised by its indentation. Blank lines stay
// without padding, and every line gets its newline back, so a last line without one gains it.
std::string indented(const std::string& text, const char* pad) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out += line.empty() ? "\n" : pad + line + "\n";
    return out;
}

// The switch has no default; a type outside the four cases falls through to the "?" at the end.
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

// Decides between PARA_D and PARA_U. Both the parameter table on the page and the example's
// definition file ask here, which keeps their key names in step.
bool is_real(MOL::AWG::Waveform_Parameter_Type t) {
    return t == MOL::AWG::Waveform_Parameter_Type::d;
}

// The definition file of an example: the style's parameters mapped onto the
// record's arrays in label order (u and h types fill PARA_U0, PARA_U1, ...;
// d types PARA_D0, ...).
std::string example_definition(const MOL::WF_style& st, const Example& ex) {
    // Each parameter goes to the end of the list of its own kind, and its position there becomes
    // the key's number. Types u, d, u therefore give PARA_U0, PARA_D0, PARA_U1.
    std::vector<std::string> u, d;
    for (uint32_t i = 0; i < st.para_n && i < 6; ++i)
        (is_real(st.para[i].type) ? d : u).push_back(ex.values[i]);
    std::ostringstream o;
    o << "; " << st.name << ": " << ex.note << "\n";
    // The lengths are hexadecimal: 100 is the 256 samples the page text promises. Changing them
    // means changing that text and checking the positions in EXAMPLES.
    o << "NAME=" << st.name << "\nWAVEFORM_CODE=" << st.code
      << "\nDATALENGTH=100\nMEMORYDEPTH=100\nDELAY=0\n";
    // Width 40 is hexadecimal too, so marker 1 covers the first 64 samples.
    o << "MARKER[0].start=0\nMARKER[0].width=40\nMARKER[1].enabled=0\nMARKER[2].enabled=0\n";
    // The counts are written in decimal, but at most six parameters are used, so they read the
    // same as hexadecimal.
    o << "PARA_N_U=" << u.size() << "\n";
    for (size_t i = 0; i < u.size(); ++i) o << "PARA_U" << i << "=" << u[i] << "\n";
    o << "PARA_N_D=" << d.size() << "\n";
    for (size_t i = 0; i < d.size(); ++i) o << "PARA_D" << i << "=" << d[i] << "\n";
    return o.str();
}

// Binary mode keeps the line ends as plain newlines on every platform. An existing file is
// replaced, and a file that cannot be opened gives false, since the write then leaves the stream
// in its failed state.
bool write_file(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// The plot of the definition's samples as the library computes them.
bool plot(const fs::path& wfa, const fs::path& svg, const std::string& title) {
    // The model is looked up by name; without it there is nothing to plot, and the false ends the
    // whole run through waveform_codes and main.
    const MOL::Preview_Model* model = MOL::preview_model("AWG_KA");
    if (!model) return false;
    MOL::Waveform_View view(wfa.string(), *model, 0, 2e9);
    zevra_cli::Svg_Plot p(view.samples());
    // The low three bits of m are the marker flags, passed on one by one: m = 5 sets the first and
    // third and leaves the second clear.
    view.walk_samples(0, view.samples(), [&](uint32_t n, uint32_t code, uint8_t m) {
        p.add(n, code, m & 1, m & 2, m & 4);
    });
    return p.write(svg.string(), title);
}

// Collects the page in memory while writing the example files as it goes, and writes the page
// itself last. A failed example returns at once, so the page is not written then, though files of
// earlier codes stay.
bool waveform_codes(const fs::path& out) {
    const fs::path dir = out / "waveforms";
    // Creates missing parents as well and accepts a directory that is already there, so the
    // generator can run again over its own output.
    fs::create_directories(dir);
    std::ostringstream r;
    r << ".. Generated by zevra_guide_gen from the library's code table and style table; do not "
         "edit.\n\n";
    r << rst_title("Waveform codes", '=');
    r << "``WAVEFORM_CODE`` of a definition file selects what the generator computes. The table "
         "lists every code "
         "the generator knows (``<zevra/MODULE_CODES.h>``: the enum ``MOL::AWG::WAVEFORM_CODE`` "
         "and its table "
         "``WAVEFORM_CODES``); a code with a display name other than \"Unknown\" has an entry in "
         "the style table "
         "that clients build parameter forms from (``AWG_API::waveform_style``, "
         "``waveform_specific_parameter_name``). Each parameter fills the next ``PARA_U`` key when "
         "its type is "
         "u or h, the next ``PARA_D`` key when it is d; all ``PARA_U`` values in the file are "
         "hexadecimal. A code "
         "the generator does not know yields the sample index as its value.\n\n";
    // The sample count, clock and marker width stated here are set in example_definition and plot;
    // they have to be changed together.
    r << "Each example is a definition of 256 samples for an AWG_KA at 2 GHz, with marker 1 over "
         "the first 64 "
         "samples; its plot is drawn by the library from that file at build time (``zevra plot`` "
         "draws the same).\n\n";
    r << ".. list-table::\n   :header-rows: 1\n   :widths: 8 22 20 50\n\n";
    r << "   * - code\n     - enumerator\n     - display name\n     - what it generates\n";
    // First pass: one row per code, linking to the label code-N that the second pass writes before
    // that code's section. Both build the label from e.code, and the links resolve only while they
    // agree.
    for (const MOL::AWG::Waveform_Code_Entry& e : MOL::AWG::WAVEFORM_CODES)
        r << "   * - " << e.code << "\n     - :ref:`" << e.name << " <code-" << e.code
          << ">`\n     - " << e.style << "\n     - " << e.what << "\n";
    r << "\n";
    for (const MOL::AWG::Waveform_Code_Entry& e : MOL::AWG::WAVEFORM_CODES) {
        // The label has to stand directly before the section title, with a blank line between, for
        // the reference to lead to that section.
        r << ".. _code-" << e.code << ":\n\n";
        r << rst_title(std::to_string(e.code) + ": " + e.name, '-');
        r << e.what << ".";
        const MOL::WF_style* st = MOL::style_find(e.code);
        // A code missing from the style table has no parameter list or display name to print, so
        // its section ends here; it keeps its label, and the link from the first table still
        // works.
        if (!st) {
            r << " No entry in the style table: clients show it as \"Unknown\" without a parameter "
                 "form.\n\n";
            continue;
        }
        r << " Display name \"" << st->name << "\".\n\n";
        // For these codes the parameters are grid columns instead of file keys. That is why the
        // flag is tested again below, for the key column and to suppress the example.
        if (st->style_op & MOL::STYLE_NEED_LIST)
            r << "Its parameters come from the parameter grid (``AWG_API::para_grid_ini``, "
                 "``para_grid_assign``), "
                 "one row per entry, the labels naming the grid's columns; a definition file does "
                 "not carry them.\n\n";
        if (st->para_n) {
            r << ".. list-table::\n   :header-rows: 1\n\n   * - parameter\n     - type\n     - "
                 "key\n";
            // Separate counters for the two kinds of key, advancing in label order just as the
            // lists in example_definition do.
            uint32_t nu = 0, nd = 0;
            for (uint32_t i = 0; i < st->para_n && i < 6; ++i) {
                const bool real = is_real(st->para[i].type);
                // Only the chosen branch of the conditional runs, so a counter moves only when its
                // own kind of key is printed. Grid columns are numbered by the overall position i
                // instead.
                const std::string key = (st->style_op & MOL::STYLE_NEED_LIST)
                                            ? "grid column " + std::to_string(i)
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
        // Common stem of the definition file, the plot and the references to them in the page;
        // code 21 gives code-21.wfa and code-21.svg.
        const std::string base = "code-" + std::to_string(st->code);
        const std::string def = example_definition(*st, *ex);
        // The definition must be on disk before plot is called, because the view reads it back
        // from that path.
        if (!write_file(dir / (base + ".wfa"), def)) return false;
        if (!plot(dir / (base + ".wfa"), dir / (base + ".svg"),
                  std::to_string(st->code) + ": " + st->name))
            return false;
        r << ".. code-block:: ini\n   :caption: " << base << ".wfa\n\n"
          << indented(def, "   ") << "\n";
        r << ".. image:: waveforms/" << base << ".svg\n   :width: 100%\n   :alt: samples of "
          << st->name << "\n\n";
    }
    // Same underline as the code sections, so this becomes one more section under the page title.
    r << rst_title("Module status bits", '-');
    r << "``get_status()`` of every API class (``:status`` in the shell) returns these bits "
         "(``MOL::MODULE_STATUS``, "
         "table ``MODULE_STATUS_BITS``):\n\n";
    r << ".. list-table::\n   :header-rows: 1\n\n   * - bit\n     - name\n     - meaning\n";
    for (const MOL::Module_Status_Entry& b : MOL::MODULE_STATUS_BITS) {
        char hex[16];
        // Two digits are the minimum, not a limit: bit 1 prints as 0x01 and bit 0x100 as 0x100.
        // The 16 bytes hold any 32-bit value with its terminator.
        std::snprintf(hex, sizeof hex, "0x%02X", b.bit);
        r << "   * - " << hex << "\n     - ``" << b.name << "``\n     - " << b.what << "\n";
    }
    r << "\n";
    return write_file(out / "waveform-codes.rst", r.str());
}

// A template because each family class has a table type of its own. The family text is printed as
// a literal and may name several families, as "dsm, dst" does.
template <class T>
void property_section(std::ostringstream& r, const char* title, const char* family,
                      const MOL::Property_Table<T>& table) {
    r << rst_title(std::string(title) + " (``" + family + "``)", '-');
    r << ".. list-table::\n   :header-rows: 1\n   :widths: 22 8 8 10 52\n\n";
    r << "   * - name\n     - type\n     - unit\n     - access\n     - description\n";
    for (const auto& p : table.rows()) {
        // The access follows from which accessors the row has: both give "read/write", a setter
        // alone "write", and a row without a setter "read".
        std::string access = p.get && p.set ? "read/write" : p.set ? "write" : "read";
        if (p.tier == MOL::Property_Tier::Internal) access += ", internal";
        // The unit's first character is read, so a row without a unit needs an empty string here,
        // not a null pointer.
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
    // The tables come from static functions, so no device object is created. The order of these
    // calls is the order of the sections on the page.
    property_section(r, "AWG_API", "awg", MOL::AWG::AWG_API::property_table());
    property_section(r, "DSMX", "dsm, dst", MOL::DSM::DSMX::property_table());
    property_section(r, "DSMX2", "dsm2", MOL::DSM2::DSMX2::property_table());
    property_section(r, "SYN", "syn", MOL::SYN::SYN::property_table());
    property_section(r, "WM_API", "wm", MOL::WM::WM_API::property_table());
    property_section(r, "FHM_API", "fhm", MOL::FHM::FHM_API::property_table());
    return write_file(out / "properties.rst", r.str());
}

// Words for the argument column; the page's introduction in commands() explains the same words, so
// a new kind of argument needs an entry in both.
const char* arg_name(MOL::Arg a) {
    switch (a) {
        case MOL::Arg::NONE:
            return "";
        case MOL::Arg::DEC:
            return "DEC";
        case MOL::Arg::HEX:
            return "HEX";
        case MOL::Arg::REAL:
            return "REAL";
        case MOL::Arg::NAME:
            return "NAME";
        case MOL::Arg::FLAG:
            return "0|1";
        case MOL::Arg::TEXT:
            return "TEXT";
    }
    return "?";
}

// "DEC HEX", with the arguments that may be left out in brackets.
std::string form_text(const MOL::Arg_Form& f) {
    // Joins at most three arguments with blanks and stops at the first NONE. DEC, HEX, NONE with
    // first_optional 1 gives "DEC [HEX]"; with first_optional 2 it gives "DEC HEX".
    std::string out;
    for (int k = 0; k < 3 && f.a[k] != MOL::Arg::NONE; ++k) {
        const bool optional = k >= f.first_optional;
        out += std::string(out.empty() ? "" : " ") + (optional ? "[" : "") + arg_name(f.a[k]) +
               (optional ? "]" : "");
    }
    return out;
}

// A keyword in a literal: the characters compared in bold would need markup
// rst cannot nest, so the compared length is given in its own column only
// when it is shorter than the keyword.
void keyword_rows(std::ostringstream& r, const MOL::Keyword_List& list) {
    r << ".. list-table::\n   :header-rows: 1\n   :widths: 24 16 60\n\n";
    r << "   * - keyword\n     - arguments\n     - effect\n";
    for (const MOL::Keyword_Info& k : list) {
        // Measured before the trailing blanks are removed, because match counts characters of the
        // keyword as stored. For a stored "abc " with match 3 the note about the first 3
        // characters appears, though the word shown has only three.
        const size_t len = std::strlen(k.keyword);
        // Trailing blanks belong to some keywords for matching, but an rst literal may not end in
        // a blank, so they are dropped from the text shown.
        std::string word = k.keyword;
        while (!word.empty() && word.back() == ' ') word.pop_back();
        r << "   * - ``" << word << "``";
        // Shown only for keywords that are compared in part.
        if (k.match < len) r << " (the first " << k.match << " characters suffice)";
        r << "\n     - " << form_text(k.form) << "\n     - "
          << (k.help ? k.help : "takes the line and does nothing") << "\n";
    }
    r << "\n";
}

// One section per family table, then one per group of the common interpreter. The text tells the
// reader that the groups are tried in the order listed, so they must be printed in the order
// common_keyword_groups() gives them.
bool commands(const fs::path& out) {
    std::ostringstream r;
    r << ".. Generated by zevra_guide_gen from the keyword tables of the command interpreter; do "
         "not edit.\n\n";
    r << rst_title("The command language", '=');
    r << "Every line a front-end sends a module's device object (``zevra shell`` lines that do not "
         "begin with "
         "``:``, ``Common_API::My_Intepreter``, the ``!``/``@``/``%`` lines of ``zevra serve``) is "
         "matched against "
         "the keyword tables below: the family's own table, and the common interpreter, which "
         "offers the line to its "
         "tables in the order listed here. Within a table the first entry whose keyword the line "
         "begins with runs. "
         "The prefix (``!``, ``@``, ``%``, or none for the ASIC's one-letter commands) is part of "
         "the "
         "keyword.\n\n";
    r << "Arguments follow the keyword after one blank. DEC is a decimal number, HEX hexadecimal "
         "digits without "
         "``0x`` (one is tolerated), REAL a real number (``1.2e9``), NAME a word, 0|1 a flag, TEXT "
         "the rest of the "
         "line; an argument in brackets may be left out, and the keyword then has a meaning of its "
         "own. A missing "
         "or unreadable argument otherwise reads as 0. A line the tables do not know is refused "
         "before it is "
         "sent.\n\n";
    for (const std::string& family : MOL::keyword_families()) {
        const MOL::Keyword_List* list = MOL::family_keywords(family);
        // A family named in the list but without a keyword table gets no section.
        if (!list) continue;
        r << rst_title("Family " + family, '-');
        keyword_rows(r, *list);
    }
    for (const MOL::Keyword_Group& g : MOL::common_keyword_groups()) {
        // The distinct first characters of the group's keywords, in order of first appearance,
        // with all letters counted as one entry. Keywords beginning with !, !, R, S and @ give "!
        // letters @" in the title.
        std::vector<std::string> prefixes;
        for (const MOL::Keyword_Info& k : g.keywords) {
            const char c = k.keyword[0];
            // The cast matters: std::isalpha is undefined for negative values, which a plain char
            // can have.
            const std::string p =
                std::isalpha(static_cast<unsigned char>(c)) ? "letters" : std::string(1, c);
            if (std::find(prefixes.begin(), prefixes.end(), p) == prefixes.end())
                prefixes.push_back(p);
        }
        std::string shown;
        for (const std::string& p : prefixes) shown += (shown.empty() ? "" : " ") + p;
        r << rst_title(std::string("Common: ") + g.owner + " (" + shown + ")", '-');
        if (g.asic_only) r << "Not reached on a module without an ASIC (ASIC version 0).\n\n";
        keyword_rows(r, g.keywords);
    }
    return write_file(out / "commands.rst", r.str());
}

}  // namespace

// Exit code 2 means wrong usage and 1 that a page could not be produced, so a build step can tell
// them apart from success, which is 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zevra_guide_gen OUTDIR\n");
        return 2;
    }
    const fs::path out = argv[1];
    std::error_code ec;
    fs::create_directories(out, ec);
    // The pages are made in this order and the first failure skips the rest; pages already written
    // stay in the directory.
    if (!waveform_codes(out) || !properties(out) || !commands(out)) {
        std::fprintf(stderr, "zevra_guide_gen: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
