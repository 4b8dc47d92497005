// The property table of AWG_API: the members every family shares, then
// the AWG members that read or set one value, by name, with their tier.
#include "api/AWG_API.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {
namespace AWG {

// One table serves all AWG_API objects: its rows are made from member pointers and name no object,
// so whoever uses a row has to supply the object to read or set.
const Property_Table<AWG_API>& AWG_API::property_table() {
    using A = AWG_API;
    constexpr Property_Tier P = Property_Tier::Public;
    constexpr Property_Tier I = Property_Tier::Internal;
    // Built on the first call and kept until the program ends, so the reference returned below
    // stays valid. A row gives name, tier, getter and setter in that order, with nullptr where one
    // of the two is not offered: "avc_a" can be set but not read, "need_list" read but not set,
    // "window" both. Position alone tells getter from setter, so a set-only row needs its nullptr
    // before the setter.
    static const Property_Table<A> table(with_common_properties<A>({
        // AWG additions
        property<A>("avc_a", P, nullptr, &A::set_avc_a),
        property<A>("avc_b", P, nullptr, &A::set_avc_b),
        property<A>("dctl_a", P, nullptr, &A::set_dctl_a),
        property<A>("dctl_b", P, nullptr, &A::set_dctl_b),
        property<A>("rz_a", P, nullptr, &A::set_rz_a),
        property<A>("rz_b", P, nullptr, &A::set_rz_b),
        property<A>("wv_full_scale", I, &A::get_wv_full_scale, &A::set_wv_full_scale),
        property<A>("wv_scaling_factor", I, &A::get_wv_scaling_factor, &A::set_wv_scaling_factor),
        property<A>("isinc_on", I, &A::get_isinc_on, &A::set_isinc_on),
        property<A>("window", I, &A::get_window, &A::set_window),
        property<A>("isinc_scaling_factor", I, &A::get_isinc_scaling_factor, &A::set_isinc_scaling_factor),
        property<A>("isinc_freq_scaling_factor", I, &A::get_isinc_freq_scaling_factor,
                    &A::set_isinc_freq_scaling_factor),
        property<A>("need_list", I, &A::get_need_list, nullptr),
        property<A>("need_double", I, &A::get_need_double, nullptr),
        property<A>("dac_sel", I, nullptr, &A::set_dac_sel),
        property<A>("dac_sel_offset", I, nullptr, &A::set_dac_sel_offset),
        property<A>("mux_sel", I, nullptr, &A::set_mux_sel),
        property<A>("awg_ke_lapol", I, nullptr, &A::set_awg_ke_lapol),
        property<A>("awg_ke_ladcc", I, nullptr, &A::set_awg_ke_ladcc),
        property<A>("awg_ke_ladly", I, nullptr, &A::set_awg_ke_ladly),
        property<A>("awg_ke_lddduty", I, nullptr, &A::set_awg_ke_lddduty),
        property<A>("awg_ke_lddoc", I, nullptr, &A::set_awg_ke_lddoc),
    }));
    return table;
}

}  // namespace AWG
}  // namespace MOL
