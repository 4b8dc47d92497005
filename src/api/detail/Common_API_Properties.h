// The rows of the property table that every family class shares: the
// members of Common_API (identity, logs, run control, markers, waveform,
// user pages, clock, signatures, ASIC and GAL bits, library and firmware).
// A family table is these rows followed by the family's own; a family row of
// the same name takes the place of the common one (the family's member hides
// the base member of that name).
#pragma once

#include <cstring>
#include <vector>

#include "api/Clock_Range.h"
#include "api/Common_API.h"
#include "api/Property_Table.h"

namespace MOL {

// Builds a fresh vector on each call, so the caller owns the rows and may move them out. The
// member pointers are formed through A and not through Common_API: where a family class declares
// its own member of the same name, &A::get_Clock already picks that one, and otherwise it finds
// the inherited member. The whole list is compiled for each family, even the rows that
// with_common_properties later drops. A family member that hides a common one must therefore still
// have a form that property<A> accepts, or the table of that family does not compile.
template <class A>
std::vector<Property<A>> common_api_properties() {
    // Tier of a row, given as the second argument. It is chosen per row and not per subject:
    // Clock_Frequency is Public while Clock is Internal, and module_id_number is Public and
    // read-only while module_id is Internal and can also be set. The marker and waveform_parameter
    // rows are all Public.
    constexpr Property_Tier P = Property_Tier::Public;
    constexpr Property_Tier I = Property_Tier::Internal;
    (void)P;
    (void)I;
    // Each row holds the name, the tier, the getter and the setter, in that order, with nullptr
    // where one of the two is absent: status can only be read, trigger can only be set, and
    // loop_count has both. The name is plain text that nothing ties to the member beside it, so a
    // renamed member does not rename the property. Clock and Clock_Frequency pass
    // clock_value_refusal as a fifth argument, and a new row that sets the clock needs the same.
    // The braces form an initializer list, whose elements are constant, so the rows are copied
    // into the vector and Property must stay copyable.
    return {
        property<A>("module_id_number", P, &A::get_module_id_number, nullptr),
        property<A>("module_name_string", P, &A::get_module_name_string, nullptr),
        property<A>("is_fpga_exist", P, &A::get_is_fpga_exist, nullptr),
        property<A>("api_version", P, &A::get_api_version, nullptr),
        property<A>("api_subversion", P, &A::get_api_subversion, nullptr),
        property<A>("api_aux", P, &A::get_api_aux, nullptr),
        property<A>("api_description", P, &A::get_api_description, nullptr),
        property<A>("channel_select", P, &A::get_channel_select, &A::set_channel_select),
        property<A>("memory_dump", P, &A::get_memory_dump, &A::set_memory_dump),
        property<A>("module_id", I, &A::get_module_id, &A::set_module_id),
        property<A>("module_id_sub", I, &A::get_module_id_sub, &A::set_module_id_sub),
        property<A>("module_build", I, &A::get_module_build, nullptr),
        property<A>("module_build_sub", I, &A::get_module_build_sub, nullptr),
        property<A>("version_app", I, &A::get_version_app, &A::set_version_app),
        property<A>("version_asic", I, &A::get_version_asic, &A::set_version_asic),
        property<A>("version_fpga", I, &A::get_version_fpga, nullptr),
        property<A>("device_name", I, &A::get_device_name, nullptr),
        property<A>("device_alias", I, &A::get_device_alias, nullptr),
        property<A>("device_cat", I, &A::get_device_cat, nullptr),
        property<A>("device_subcat", I, &A::get_device_subcat, nullptr),
        property<A>("device_aux", I, &A::get_device_aux, nullptr),
        property<A>("device_sn", I, &A::get_device_sn, nullptr),
        property<A>("firmware_name", I, &A::get_firmware_name, nullptr),
        property<A>("firmware_alias", I, &A::get_firmware_alias, nullptr),
        property<A>("firmware_version", I, &A::get_firmware_version, nullptr),
        property<A>("firmware_subversion", I, &A::get_firmware_subversion, nullptr),
        property<A>("firmware_cat", I, &A::get_firmware_cat, nullptr),
        property<A>("firmware_aux", I, &A::get_firmware_aux, nullptr),
        property<A>("option", I, &A::get_option, nullptr),
        property<A>("module_status", I, &A::get_module_status, nullptr),
        property<A>("progress", I, &A::get_progress, &A::set_progress),
        property<A>("log_file_name", I, nullptr, &A::set_log_file_name),
        property<A>("log_on", I, nullptr, &A::set_log_on),
        property<A>("Comment", I, nullptr, &A::set_Comment),
        property<A>("Talk", I, &A::get_Talk, nullptr),
        property<A>("Talk2", I, &A::get_Talk2, nullptr),
        property<A>("trigger", P, nullptr, &A::set_trigger),
        property<A>("status", P, &A::get_status, nullptr),
        property<A>("loop_count", P, &A::get_loop_count, &A::set_loop_count),
        property<A>("auto_armed", P, &A::get_auto_armed, &A::set_auto_armed),
        property<A>("slave_mode", P, &A::get_slave_mode, &A::set_slave_mode),
        property<A>("burst_mode", P, &A::get_burst_mode, &A::set_burst_mode),
        property<A>("auto_trig_enable", P, &A::get_auto_trig_enable, &A::set_auto_trig_enable),
        property<A>("auto_trig_period", P, &A::get_auto_trig_period, &A::set_auto_trig_period),
        property<A>("with_guard_page", P, &A::get_with_guard_page, &A::set_with_guard_page),
        property<A>("synci_enable", P, &A::get_synci_enable, &A::set_synci_enable),
        property<A>("synco_enable", P, &A::get_synco_enable, &A::set_synco_enable),
        property<A>("sync_T1", P, &A::get_sync_T1, &A::set_sync_T1),
        property<A>("sync_T2", P, &A::get_sync_T2, &A::set_sync_T2),
        property<A>("sync_timing_phase", P, nullptr, &A::set_sync_timing_phase),
        property<A>("sync_timing_delay", P, nullptr, &A::set_sync_timing_delay),
        property<A>("marker_enable", P, &A::get_marker_enable, &A::set_marker_enable),
        property<A>("marker1", P, &A::get_marker1, &A::set_marker1),
        property<A>("marker2", P, &A::get_marker2, &A::set_marker2),
        property<A>("marker1_start", P, &A::get_marker1_start, &A::set_marker1_start),
        property<A>("marker1_width", P, &A::get_marker1_width, &A::set_marker1_width),
        property<A>("marker1_enabled", P, &A::get_marker1_enabled, &A::set_marker1_enabled),
        property<A>("marker1_polarity", P, &A::get_marker1_polarity, &A::set_marker1_polarity),
        property<A>("marker2_start", P, &A::get_marker2_start, &A::set_marker2_start),
        property<A>("marker2_width", P, &A::get_marker2_width, &A::set_marker2_width),
        property<A>("marker2_enabled", P, &A::get_marker2_enabled, &A::set_marker2_enabled),
        property<A>("marker2_polarity", P, &A::get_marker2_polarity, &A::set_marker2_polarity),
        property<A>("marker3_start", P, &A::get_marker3_start, &A::set_marker3_start),
        property<A>("marker3_width", P, &A::get_marker3_width, &A::set_marker3_width),
        property<A>("marker3_enabled", P, &A::get_marker3_enabled, &A::set_marker3_enabled),
        property<A>("marker3_polarity", P, &A::get_marker3_polarity, &A::set_marker3_polarity),
        property<A>("code", P, &A::get_code, &A::set_code),
        property<A>("memory_depth", P, &A::get_memory_depth, &A::set_memory_depth),
        property<A>("data_length", P, &A::get_data_length, &A::set_data_length),
        property<A>("data_length_offset", P, nullptr, &A::set_data_length_offset),
        property<A>("data_length_enable", P, &A::get_data_length_enable, &A::set_data_length_enable),
        property<A>("delay", P, &A::get_delay, &A::set_delay),
        property<A>("user_filename", I, &A::get_user_filename, &A::set_user_filename),
        property<A>("waveform_parameter_u0", P, nullptr, &A::set_waveform_parameter_u0),
        property<A>("waveform_parameter_u1", P, nullptr, &A::set_waveform_parameter_u1),
        property<A>("waveform_parameter_u2", P, nullptr, &A::set_waveform_parameter_u2),
        property<A>("waveform_parameter_u3", P, nullptr, &A::set_waveform_parameter_u3),
        property<A>("waveform_parameter_u4", P, nullptr, &A::set_waveform_parameter_u4),
        property<A>("waveform_parameter_u5", P, nullptr, &A::set_waveform_parameter_u5),
        property<A>("waveform_parameter_u6", P, nullptr, &A::set_waveform_parameter_u6),
        property<A>("waveform_parameter_u7", P, nullptr, &A::set_waveform_parameter_u7),
        property<A>("waveform_parameter_d0", P, nullptr, &A::set_waveform_parameter_d0),
        property<A>("waveform_parameter_d1", P, nullptr, &A::set_waveform_parameter_d1),
        property<A>("waveform_parameter_d2", P, nullptr, &A::set_waveform_parameter_d2),
        property<A>("waveform_parameter_d3", P, nullptr, &A::set_waveform_parameter_d3),
        property<A>("waveform_parameter_d4", P, nullptr, &A::set_waveform_parameter_d4),
        property<A>("waveform_parameter_d5", P, nullptr, &A::set_waveform_parameter_d5),
        property<A>("waveform_parameter_d6", P, nullptr, &A::set_waveform_parameter_d6),
        property<A>("waveform_parameter_d7", P, nullptr, &A::set_waveform_parameter_d7),
        property<A>("total_upage", I, &A::get_total_upage, nullptr),
        property<A>("user_page_maximum", P, &A::get_user_page_maximum, nullptr),
        property<A>("user_page", P, &A::get_user_page, &A::set_user_page),
        property<A>("select_user_page", I, nullptr, &A::select_user_page),
        property<A>("user_page_start", I, &A::get_user_page_start, &A::set_user_page_start),
        property<A>("upage_size", I, &A::get_upage_size, nullptr),
        property<A>("user_page_used_count", P, &A::get_user_page_used_count, nullptr),
        property<A>("upage_available", P, &A::get_upage_available, nullptr),
        property<A>("guard_length", P, &A::get_guard_length, &A::set_guard_length),
        property<A>("aux_length", I, nullptr, &A::set_aux_length),
        property<A>("upage_count", I, &A::get_upage_count, &A::set_upage_count),
        property<A>("Clock", I, &A::get_Clock, &A::set_Clock, clock_value_refusal),
        property<A>("Clock_Frequency", P, &A::get_Clock_Frequency, &A::set_Clock_Frequency, clock_value_refusal),
        property<A>("clock_readback", P, &A::get_clock_readback, nullptr),
        property<A>("need_to_restsrt", I, nullptr, &A::set_need_to_restsrt),
        property<A>("vref", I, &A::get_vref, &A::set_vref),
        property<A>("datan", I, &A::get_datan, &A::set_datan),
        property<A>("ate", I, &A::get_ate, &A::set_ate),
        property<A>("memory_dll", I, &A::get_memory_dll, &A::set_memory_dll),
        property<A>("asic_ck2s", I, nullptr, &A::set_asic_ck2s),
        property<A>("gal_rsel", I, nullptr, &A::set_gal_rsel),
        property<A>("gal_resel", I, nullptr, &A::set_gal_resel),
        property<A>("gal_sesel", I, nullptr, &A::set_gal_sesel),
        property<A>("intnp_delay", I, &A::get_intnp_delay, &A::set_intnp_delay),
        property<A>("intnp_width", I, &A::get_intnp_width, &A::set_intnp_width),
        property<A>("sgn_timing_control_0", I, &A::get_sgn_timing_control_0, &A::set_sgn_timing_control_0),
        property<A>("sgn_timing_control_1", I, &A::get_sgn_timing_control_1, &A::set_sgn_timing_control_1),
        property<A>("sgn_timing_control_2", I, &A::get_sgn_timing_control_2, &A::set_sgn_timing_control_2),
        property<A>("sgn_timing_control_3", I, &A::get_sgn_timing_control_3, &A::set_sgn_timing_control_3),
        property<A>("sgn_timing_control_4", I, &A::get_sgn_timing_control_4, &A::set_sgn_timing_control_4),
        property<A>("sgn_timing_control_5", I, &A::get_sgn_timing_control_5, &A::set_sgn_timing_control_5),
        property<A>("sgn_timing_control_6", I, &A::get_sgn_timing_control_6, &A::set_sgn_timing_control_6),
        property<A>("sgn_timing_control_7", I, &A::get_sgn_timing_control_7, &A::set_sgn_timing_control_7),
        property<A>("VREF_write", I, &A::get_VREF_write, &A::set_VREF_write),
        property<A>("auto_sgn_update", P, &A::get_auto_sgn_update, &A::set_auto_sgn_update),
        property<A>("memory_clock", P, nullptr, &A::set_memory_clock),
        property<A>("memory_clock_advance", P, nullptr, &A::set_memory_clock_advance),
        property<A>("over_sampling_rate", P, &A::get_over_sampling_rate, &A::set_over_sampling_rate),
        property<A>("is_signature_file_exist", P, &A::get_is_signature_file_exist, nullptr),
        property<A>("signature_VREF", I, nullptr, &A::set_signature_VREF),
        property<A>("signature_DATAN", I, nullptr, &A::set_signature_DATAN),
        property<A>("signature_DLL", I, nullptr, &A::set_signature_DLL),
        property<A>("signature_ATE", I, nullptr, &A::set_signature_ATE),
        property<A>("asic_reset", I, nullptr, &A::set_asic_reset),
        property<A>("asic_ks", I, nullptr, &A::set_asic_ks),
        property<A>("asic_wr", I, nullptr, &A::set_asic_wr),
        property<A>("asic_ke", I, nullptr, &A::set_asic_ke),
        property<A>("asic_ckie", I, nullptr, &A::set_asic_ckie),
        property<A>("asic_stop", I, nullptr, &A::set_asic_stop),
        property<A>("asic_hstc", I, nullptr, &A::set_asic_hstc),
        property<A>("asic_hspc", I, nullptr, &A::set_asic_hspc),
        property<A>("asic_rpss", I, nullptr, &A::set_asic_rpss),
        property<A>("asic_pe", I, nullptr, &A::set_asic_pe),
        property<A>("asic_ip", I, nullptr, &A::set_asic_ip),
        property<A>("asic_status", I, &A::get_asic_status, nullptr),
        property<A>("asic_reset_status", I, nullptr, &A::set_asic_reset_status),
        property<A>("asic_reset_into", I, nullptr, &A::set_asic_reset_into),
        property<A>("asic_ckrst", I, nullptr, &A::set_asic_ckrst),
        property<A>("gal_rst", I, nullptr, &A::set_gal_rst),
        property<A>("gal_pre", I, nullptr, &A::set_gal_pre),
        property<A>("int5_oe", I, nullptr, &A::set_int5_oe),
        property<A>("int5_sel", I, nullptr, &A::set_int5_sel),
        property<A>("intnp_oe", I, nullptr, &A::set_intnp_oe),
        property<A>("N", I, &A::get_N, nullptr),
        property<A>("File_Directory", I, &A::get_File_Directory, &A::set_File_Directory),
        property<A>("Dump_Directory", P, &A::get_Dump_Directory, &A::set_Dump_Directory),
        property<A>("hex_filename", I, &A::get_hex_filename, &A::set_hex_filename),
        property<A>("ufn", I, nullptr, &A::set_ufn),
        property<A>("generic_usb_device", I, &A::get_generic_usb_device, nullptr),
        property<A>("fw_writing_progress", I, &A::get_fw_writing_progress, nullptr),
    };
}

// The common rows, minus those the family names itself, then the family's.
template <class A>
std::vector<Property<A>> with_common_properties(std::vector<Property<A>> family) {
    // Collects the result in two passes: first the common rows that survive, in their own order,
    // then the family rows in theirs. A family row therefore does not move into the place of the
    // row it replaces. With common rows Clock and vref and family rows sel and Clock, the result
    // is vref, sel, Clock.
    std::vector<Property<A>> rows;
    // The vector returned by the call is a temporary, but the range-based for keeps it alive until
    // the loop ends. This is why its elements can be bound to a non-const reference and moved from
    // without first storing the vector in a variable.
    for (Property<A>& c : common_api_properties<A>()) {
        // The flag belongs to one common row and must start as false for each of them. If it were
        // declared outside the loop, the first match would also drop the common rows that follow
        // it.
        bool overridden = false;
        // The names are compared as text with strcmp, because == on C strings would compare
        // addresses. The match is exact and depends on case: a family row named "clock" would
        // leave the common Clock row in the table beside it. A row's name must not be null, as
        // strcmp needs two valid strings. Once a match is found, the || skips the remaining
        // comparisons. With an empty family the flag stays false and all common rows are kept.
        for (const Property<A>& f : family) overridden = overridden || std::strcmp(f.name, c.name) == 0;
        // A row is kept or dropped as a whole, and nothing of a dropped row is merged into the
        // family's. Its tier, getter, setter and any fifth argument go with it, so a family row
        // has to state everything it wants to retain. If a family row gives nullptr as its getter,
        // for example, the property becomes write-only even though the common row could be read.
        // The move leaves c emptied or unspecified, which does no harm because c is not read
        // again.
        if (!overridden) rows.push_back(std::move(c));
    }
    // This must remain a separate loop after the first one. The filter reads the name of the
    // family rows for each common row, so moving them out any earlier could make it compare
    // against rows that have already been moved from. The parameter was taken by value, so the
    // moves touch only this function's own copy. Family rows are not checked against each other:
    // two with the same name would both end up in the table.
    for (Property<A>& f : family) rows.push_back(std::move(f));
    // The size is the number of common rows, less those replaced, plus the family rows. The WM
    // table thus has twelve rows more than the common list, as it adds thirteen and replaces
    // Clock, and the FHM table has five more. Both callers pass the result straight to the
    // constructor of their static table, so this work is done once per family and not on each
    // lookup.
    return rows;
}

}  // namespace MOL
