// The property table of AWG_API: the members every family shares, then
// the AWG members that read or set one value, by name, with their tier.
#include "families/awg/AWG_API.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {
namespace AWG {

// The table is a function-local static: it is built on the first call, that construction is
// thread-safe by the language rules, and later calls return the same object. The reference
// therefore stays valid until program exit and can be shared by all AWG_API objects. The rows hold
// member pointers and no object, so the object to read or set must be supplied when a row is used.
const Property_Table<AWG_API>& AWG_API::property_table() {
    using A = AWG_API;
    // Short names for the tiers keep the rows readable. A row's tier should match the part of the
    // class declaration its setter or getter stands in.
    constexpr Property_Tier P = Property_Tier::Public;
    constexpr Property_Tier I = Property_Tier::Internal;
    // Each row gives name, tier, getter, setter, description and unit. A null getter marks a value
    // that can only be set, as with avc_a, whose class has no matching get function; a null setter
    // marks one that can only be read, as with need_list, which follows from the current waveform
    // code. A new member needs its own row here, or it cannot be reached by name through this
    // table.
    static const Property_Table<A> table(with_common_properties<A>({
        // AWG additions
        property<A>("avc_a", P, nullptr, &A::set_avc_a, "Amplitude control of channel A", ""),
        property<A>("avc_b", P, nullptr, &A::set_avc_b, "Amplitude control of channel B", ""),
        property<A>("dctl_a", P, nullptr, &A::set_dctl_a, "DC-level control of channel A", ""),
        property<A>("dctl_b", P, nullptr, &A::set_dctl_b, "DC-level control of channel B", ""),
        property<A>("rz_a", P, nullptr, &A::set_rz_a, "Return-to-zero output of channel A", ""),
        property<A>("rz_b", P, nullptr, &A::set_rz_b, "Return-to-zero output of channel B", ""),
        property<A>("wv_full_scale", I, &A::get_wv_full_scale, &A::set_wv_full_scale,
                    "Generator full scale as a bit count (1 to 32)", "bits"),
        property<A>("wv_scaling_factor", I, &A::get_wv_scaling_factor, &A::set_wv_scaling_factor,
                    "Generator amplitude scaling factor", ""),
        property<A>("isinc_on", I, &A::get_isinc_on, &A::set_isinc_on, "Inverse-sinc filter on",
                    ""),
        property<A>("window", I, &A::get_window, &A::set_window, "Window function of the generator",
                    ""),
        property<A>("isinc_scaling_factor", I, &A::get_isinc_scaling_factor,
                    &A::set_isinc_scaling_factor, "Inverse-sinc gain", ""),
        property<A>("isinc_freq_scaling_factor", I, &A::get_isinc_freq_scaling_factor,
                    &A::set_isinc_freq_scaling_factor, "Inverse-sinc frequency scale", ""),
        property<A>("need_list", I, &A::get_need_list, nullptr,
                    "The current waveform code takes a list (style bit 0)", ""),
        property<A>("need_double", I, &A::get_need_double, nullptr,
                    "The current waveform code takes real values (style bit 1)", ""),
        property<A>("dac_sel", I, nullptr, &A::set_dac_sel, "DAC select of the multiplexer", ""),
        property<A>("dac_sel_offset", I, nullptr, &A::set_dac_sel_offset,
                    "DAC select offset of the multiplexer", ""),
        property<A>("mux_sel", I, nullptr, &A::set_mux_sel, "Multiplexer select", ""),
        property<A>("awg_ke_lapol", I, nullptr, &A::set_awg_ke_lapol, "AWG_KE LA polarity", ""),
        property<A>("awg_ke_ladcc", I, nullptr, &A::set_awg_ke_ladcc,
                    "AWG_KE LA duty-cycle correction", ""),
        property<A>("awg_ke_ladly", I, nullptr, &A::set_awg_ke_ladly, "AWG_KE LA delay", ""),
        property<A>("awg_ke_lddduty", I, nullptr, &A::set_awg_ke_lddduty, "AWG_KE LDD duty", ""),
        property<A>("awg_ke_lddoc", I, nullptr, &A::set_awg_ke_lddoc,
                    "AWG_KE LDD offset correction", ""),
    }));
    return table;
}

}  // namespace AWG
}  // namespace MOL
