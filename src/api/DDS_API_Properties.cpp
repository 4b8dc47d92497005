// The property tables of DSMX, DSMX2 and SYN: the members every family
// shares, then each family's own members, by name, with their tier.
#include "api/DSMX.h"
#include "api/DSMX2.h"
#include "api/SYN.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {

namespace {
// The one-letter names keep the rows of the tables below short. Both are local to this source file
// through the unnamed namespace.
constexpr Property_Tier P = Property_Tier::Public;
constexpr Property_Tier I = Property_Tier::Internal;

// Joins a family's own rows with the common ones and wraps the result in a table. The compiler
// cannot deduce A from a braced list, so each caller has to write table_of<A> in full. The vector
// is taken by value and moved on, which avoids another copy of the rows.
template <class A>
Property_Table<A> table_of(std::vector<Property<A>> family) {
    return Property_Table<A>(with_common_properties<A>(std::move(family)));
}
}  // namespace

// In each row a null getter marks a property that can only be written, such as dds_reset, and a
// null setter one that can only be read. A row binds its text name to member functions of the
// class, so renaming a method needs a change here, while changing the text changes what users of
// the table look up.
const Property_Table<DSM::DSMX>& DSM::DSMX::property_table() {
    using A = DSMX;
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost no rebuild. The language makes sure that two threads calling for
    // the first time still build it once. Clock_Frequency is the one row with an extra refusal
    // function, which can turn a value down before the setter runs. synci_delay is the only row of
    // the Internal tier.
    static const Property_Table<A> table = table_of<A>({
        property<A>("Clock_Frequency", P, &A::get_Clock_Frequency, &A::set_Clock_Frequency, clock_value_refusal,
                    "Module clock, applied with its signature (refused outside 0 .. 12.8 GHz)", "Hz"),
        property<A>("dds_reset_by_memory", P, &A::get_dds_reset_by_memory, &A::set_dds_reset_by_memory,
                    "DDS reset taken from the waveform memory", ""),
        property<A>("dds_reset", P, nullptr, &A::set_dds_reset,
                    "DDS phase reset", ""),
        property<A>("RESET_T1", P, &A::get_RESET_T1, &A::set_RESET_T1,
                    "DDS reset time T1 of the current waveform", ""),
        property<A>("RESET_T2", P, &A::get_RESET_T2, &A::set_RESET_T2,
                    "DDS reset time T2 of the current waveform", ""),
        property<A>("RESET_T3", P, &A::get_RESET_T3, &A::set_RESET_T3,
                    "DDS reset time T3 of the current waveform", ""),
        property<A>("chirp1", P, &A::get_chirp1, &A::set_chirp1,
                    "Chirp word 1 (start frequency word)", ""),
        property<A>("chirp2", P, &A::get_chirp2, &A::set_chirp2,
                    "Chirp word 2 (stop frequency word)", ""),
        property<A>("chirp3", P, &A::get_chirp3, &A::set_chirp3,
                    "Chirp word 3 (frequency step word)", ""),
        property<A>("marker_start", P, &A::get_marker_start, &A::set_marker_start,
                    "Start of the marker", "samples"),
        property<A>("marker_width", P, &A::get_marker_width, &A::set_marker_width,
                    "Width of the marker", "samples"),
        property<A>("marker_enabled", P, &A::get_marker_enabled, &A::set_marker_enabled,
                    "Marker enabled", ""),
        property<A>("marker_polarity", P, &A::get_marker_polarity, &A::set_marker_polarity,
                    "Marker polarity (true: active high)", ""),
        property<A>("set_reset_AB", P, nullptr, &A::set_reset_AB,
                    "DST reset of channels A and B", ""),
        property<A>("set_IQ_A", P, nullptr, &A::set_IQ_A,
                    "DST I/Q mode of channel A", ""),
        property<A>("set_IQ_B", P, nullptr, &A::set_IQ_B,
                    "DST I/Q mode of channel B", ""),
        property<A>("mixed_mode", P, nullptr, &A::set_mixed_mode,
                    "Mixed mode: the auxiliary user page runs beside the main one", ""),
        property<A>("synci_delay", I, nullptr, &A::set_synci_delay,
                    "DSM_KB-4 DDS sync-input delay", ""),
    });
    return table;
}

// The chirp and marker rows share several names with the DSMX table but bind to this class's own
// methods, because A is defined anew inside each function. A change to one family's row therefore
// does not reach the other.
const Property_Table<DSM2::DSMX2>& DSM2::DSMX2::property_table() {
    using A = DSMX2;
    // The two is_with rows have no setter, since they report what the module has. The engine
    // controls, from free_run to ddsrst, and strobe_vref have no getter, so their present state
    // cannot be read back through the table. The remaining rows, the chirp words, reset times,
    // marker settings and datalength, work both ways.
    static const Property_Table<A> table = table_of<A>({
        property<A>("is_with_full_length_marker", P, &A::get_is_with_full_length_marker, nullptr,
                    "The module has the full-length marker", ""),
        property<A>("is_with_level_control", P, &A::get_is_with_level_control, nullptr,
                    "The module has level control", ""),
        property<A>("free_run", P, nullptr, &A::set_free_run,
                    "Free-running chirp", ""),
        property<A>("arm", P, nullptr, &A::set_arm,
                    "Arm the chirp engine", ""),
        property<A>("abort", P, nullptr, &A::set_abort,
                    "Abort the chirp (true also clears free_run and arm)", ""),
        property<A>("triangle_chirp", P, nullptr, &A::set_triangle_chirp,
                    "Triangle chirp (up, then down)", ""),
        property<A>("level_control_chirp", P, nullptr, &A::set_level_control_chirp,
                    "Level-controlled chirp (modules with level control)", ""),
        property<A>("level_control_upward_marker", P, nullptr, &A::set_level_control_upward_marker,
                    "Level-control marker on the upward chirp", ""),
        property<A>("level_control_downward_marker", P, nullptr, &A::set_level_control_downward_marker,
                    "Level-control marker on the downward chirp", ""),
        property<A>("ddsrst", P, nullptr, &A::set_ddsrst,
                    "DDS reset of the chirp engine", ""),
        property<A>("chirp1", P, &A::get_chirp1, &A::set_chirp1,
                    "Chirp word 1 (start frequency word)", ""),
        property<A>("chirp2", P, &A::get_chirp2, &A::set_chirp2,
                    "Chirp word 2 (stop frequency word)", ""),
        property<A>("chirp3", P, &A::get_chirp3, &A::set_chirp3,
                    "Chirp word 3 (frequency step word)", ""),
        property<A>("reset_t1", P, &A::get_reset_t1, &A::set_reset_t1,
                    "Reset time T1 of the chirp engine", ""),
        property<A>("reset_t2", P, &A::get_reset_t2, &A::set_reset_t2,
                    "Reset time T2 of the chirp engine", ""),
        property<A>("reset_t3", P, &A::get_reset_t3, &A::set_reset_t3,
                    "Reset time T3 of the chirp engine", ""),
        property<A>("marker_enable", P, &A::get_marker_enable, &A::set_marker_enable,
                    "Marker of the chirp engine enabled", ""),
        property<A>("marker_polarity", P, &A::get_marker_polarity, &A::set_marker_polarity,
                    "Marker polarity (true: active high)", ""),
        property<A>("marker_start", P, &A::get_marker_start, &A::set_marker_start,
                    "Start of the marker", "samples"),
        property<A>("marker_width", P, &A::get_marker_width, &A::set_marker_width,
                    "Width of the marker", "samples"),
        property<A>("datalength", P, &A::get_datalength, &A::set_datalength,
                    "Chirp data length, from the chirp words", ""),
        property<A>("strobe_vref", P, nullptr, &A::set_strobe_vref,
                    "Strobe reference voltage", "mV"),
    });
    return table;
}

// The namespace and the class share the name SYN, so the return type outside the class has to be
// written SYN::SYN. Inside the body, plain SYN already means the class, which is why the alias
// below needs no qualifier.
const Property_Table<SYN::SYN>& SYN::SYN::property_table() {
    using A = SYN;
    // All five family rows are write-only: reset and the frequency and phase codes of both
    // channels have setters but no getters. A caller that needs the last value must keep it
    // itself.
    static const Property_Table<A> table = table_of<A>({
        property<A>("reset", P, nullptr, &A::set_reset,
                    "Synthesizer reset", ""),
        property<A>("frequency_code_cha", P, nullptr, &A::set_frequency_code_cha,
                    "Frequency code of channel A", ""),
        property<A>("frequency_code_chb", P, nullptr, &A::set_frequency_code_chb,
                    "Frequency code of channel B", ""),
        property<A>("phase_code_cha", P, nullptr, &A::set_phase_code_cha,
                    "Phase code of channel A", ""),
        property<A>("phase_code_chb", P, nullptr, &A::set_phase_code_chb,
                    "Phase code of channel B", ""),
    });
    // Returned by reference to the one static table, so callers share it and cannot alter it
    // through the const type.
    return table;
}

}  // namespace MOL
