// The property tables of DSMX, DSMX2 and SYN: the members every family
// shares, then each family's own members, by name, with their tier.
#include "api/DSMX.h"
#include "api/DSMX2.h"
#include "api/SYN.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {

namespace {
constexpr Property_Tier P = Property_Tier::Public;
constexpr Property_Tier I = Property_Tier::Internal;

template <class A>
Property_Table<A> table_of(std::vector<Property<A>> family) {
    return Property_Table<A>(with_common_properties<A>(std::move(family)));
}
}  // namespace

const Property_Table<DSM::DSMX>& DSM::DSMX::property_table() {
    using A = DSMX;
    static const Property_Table<A> table = table_of<A>({
        property<A>("Clock_Frequency", P, &A::get_Clock_Frequency, &A::set_Clock_Frequency, clock_value_refusal),
        property<A>("dds_reset_by_memory", P, &A::get_dds_reset_by_memory, &A::set_dds_reset_by_memory),
        property<A>("dds_reset", P, nullptr, &A::set_dds_reset),
        property<A>("RESET_T1", P, &A::get_RESET_T1, &A::set_RESET_T1),
        property<A>("RESET_T2", P, &A::get_RESET_T2, &A::set_RESET_T2),
        property<A>("RESET_T3", P, &A::get_RESET_T3, &A::set_RESET_T3),
        property<A>("chirp1", P, &A::get_chirp1, &A::set_chirp1),
        property<A>("chirp2", P, &A::get_chirp2, &A::set_chirp2),
        property<A>("chirp3", P, &A::get_chirp3, &A::set_chirp3),
        property<A>("marker_start", P, &A::get_marker_start, &A::set_marker_start),
        property<A>("marker_width", P, &A::get_marker_width, &A::set_marker_width),
        property<A>("marker_enabled", P, &A::get_marker_enabled, &A::set_marker_enabled),
        property<A>("marker_polarity", P, &A::get_marker_polarity, &A::set_marker_polarity),
        property<A>("set_reset_AB", P, nullptr, &A::set_reset_AB),
        property<A>("set_IQ_A", P, nullptr, &A::set_IQ_A),
        property<A>("set_IQ_B", P, nullptr, &A::set_IQ_B),
        property<A>("mixed_mode", P, nullptr, &A::set_mixed_mode),
        property<A>("synci_delay", I, nullptr, &A::set_synci_delay),
    });
    return table;
}

const Property_Table<DSM2::DSMX2>& DSM2::DSMX2::property_table() {
    using A = DSMX2;
    static const Property_Table<A> table = table_of<A>({
        property<A>("is_with_full_length_marker", P, &A::get_is_with_full_length_marker, nullptr),
        property<A>("is_with_level_control", P, &A::get_is_with_level_control, nullptr),
        property<A>("free_run", P, nullptr, &A::set_free_run),
        property<A>("arm", P, nullptr, &A::set_arm),
        property<A>("abort", P, nullptr, &A::set_abort),
        property<A>("triangle_chirp", P, nullptr, &A::set_triangle_chirp),
        property<A>("level_control_chirp", P, nullptr, &A::set_level_control_chirp),
        property<A>("level_control_upward_marker", P, nullptr, &A::set_level_control_upward_marker),
        property<A>("level_control_downward_marker", P, nullptr, &A::set_level_control_downward_marker),
        property<A>("ddsrst", P, nullptr, &A::set_ddsrst),
        property<A>("chirp1", P, &A::get_chirp1, &A::set_chirp1),
        property<A>("chirp2", P, &A::get_chirp2, &A::set_chirp2),
        property<A>("chirp3", P, &A::get_chirp3, &A::set_chirp3),
        property<A>("reset_t1", P, &A::get_reset_t1, &A::set_reset_t1),
        property<A>("reset_t2", P, &A::get_reset_t2, &A::set_reset_t2),
        property<A>("reset_t3", P, &A::get_reset_t3, &A::set_reset_t3),
        property<A>("marker_enable", P, &A::get_marker_enable, &A::set_marker_enable),
        property<A>("marker_polarity", P, &A::get_marker_polarity, &A::set_marker_polarity),
        property<A>("marker_start", P, &A::get_marker_start, &A::set_marker_start),
        property<A>("marker_width", P, &A::get_marker_width, &A::set_marker_width),
        property<A>("datalength", P, &A::get_datalength, &A::set_datalength),
        property<A>("strobe_vref", P, nullptr, &A::set_strobe_vref),
    });
    return table;
}

const Property_Table<SYN::SYN>& SYN::SYN::property_table() {
    using A = SYN;
    static const Property_Table<A> table = table_of<A>({
        property<A>("reset", P, nullptr, &A::set_reset),
        property<A>("frequency_code_cha", P, nullptr, &A::set_frequency_code_cha),
        property<A>("frequency_code_chb", P, nullptr, &A::set_frequency_code_chb),
        property<A>("phase_code_cha", P, nullptr, &A::set_phase_code_cha),
        property<A>("phase_code_chb", P, nullptr, &A::set_phase_code_chb),
    });
    return table;
}

}  // namespace MOL
