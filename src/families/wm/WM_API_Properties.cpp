// The property table of WM_API: the members every family shares, then the
// family members that read or set one value, by name, with their tier.
#include "families/wm/WM_API.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {

namespace WM {

const Property_Table<WM_API>& WM_API::property_table() {
    using A = WM_API;
    constexpr Property_Tier I = Property_Tier::Internal;
    static const Property_Table<A> table(with_common_properties<A>({
        property<A>("dac_reset", I, nullptr, &A::set_dac_reset, "DAC reset", ""),
        property<A>("index_reset", I, nullptr, &A::set_index_reset, "Memory index reset", ""),
        property<A>("rz", I, nullptr, &A::set_rz, "Return-to-zero output", ""),
        property<A>("sel", I, &A::get_sel, &A::set_sel, "Clock select (SEL)", ""),
        property<A>("tsel0", I, &A::get_tsel0, &A::set_tsel0, "Timing select 0", ""),
        property<A>("tsel1", I, &A::get_tsel1, &A::set_tsel1, "Timing select 1", ""),
        property<A>("tsel2", I, &A::get_tsel2, &A::set_tsel2, "Timing select 2", ""),
        property<A>("tsel3", I, nullptr, &A::set_tsel3, "Timing select 3", ""),
        property<A>("freq_A", I, &A::get_freq_A, &A::set_freq_A, "Frequency word A", ""),
        property<A>("freq_B", I, &A::get_freq_B, &A::set_freq_B, "Frequency word B", ""),
        property<A>("tsel0_phase", I, &A::get_tsel0_phase, &A::set_tsel0_phase,
                    "Phase of timing select 0", ""),
        property<A>("tsel2_phase", I, &A::get_tsel2_phase, &A::set_tsel2_phase,
                    "Phase of timing select 2", ""),
        property<A>("Clock", I, &A::get_Clock, &A::set_Clock,
                    "Module clock; applies the EEPROM signature of that clock", "MHz"),
    }));
    return table;
}

}  // namespace WM

}  // namespace MOL
