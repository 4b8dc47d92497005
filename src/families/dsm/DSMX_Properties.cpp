// The property table of DSMX: the members every family shares, then the
// family's own members, by name, with their tier.
#include "families/dsm/DSMX.h"
#include "families/shared/DDS_Properties.h"

namespace MOL {

using namespace DDS_Properties;

const Property_Table<DSM::DSMX>& DSM::DSMX::property_table() {
    using A = DSMX;
    // Built on the first call and then shared by all DSMX objects; the rows hold member pointers
    // and no object, so nothing here depends on a particular module.
    static const Property_Table<A> table = table_of<A>({
        property<A>("Clock_Frequency", P, &A::get_Clock_Frequency, &A::set_Clock_Frequency,
                    clock_value_refusal,
                    "Module clock, applied with its signature (refused outside 0 .. 12.8 GHz)",
                    "Hz"),
        property<A>("dds_reset_by_memory", P, &A::get_dds_reset_by_memory,
                    &A::set_dds_reset_by_memory, "DDS reset taken from the waveform memory", ""),
        property<A>("dds_reset", P, nullptr, &A::set_dds_reset, "DDS phase reset", ""),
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
        property<A>("set_reset_AB", P, nullptr, &A::set_reset_AB, "DST reset of channels A and B",
                    ""),
        property<A>("set_IQ_A", P, nullptr, &A::set_IQ_A, "DST I/Q mode of channel A", ""),
        property<A>("set_IQ_B", P, nullptr, &A::set_IQ_B, "DST I/Q mode of channel B", ""),
        property<A>("mixed_mode", P, nullptr, &A::set_mixed_mode,
                    "Mixed mode: the auxiliary user page runs beside the main one", ""),
        property<A>("synci_delay", I, nullptr, &A::set_synci_delay, "DSM_KB-4 DDS sync-input delay",
                    ""),
    });
    // The reference stays valid after the call because the table is static.
    return table;
}

}  // namespace MOL
