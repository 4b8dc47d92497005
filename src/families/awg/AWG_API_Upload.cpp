// AWG_API::upload: samples of the client's own as the current waveform. The
// samples are checked whole before anything changes: DAC codes within the
// DAC's range, levels finite and within -1..1, a length the free uPages
// hold; then they go into the current channel's user data and the record
// takes the user-defined code, the length and the depth, so that the next
// download writes them.
#include <cmath>
#include <cstdio>
#include <vector>

#include "families/awg/AWG_API.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/shared/AWG_Words.h"
#include "hardware/uPage_Manager.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/WF.h"
#include "waveform/WF_style.h"

namespace MOL {
namespace AWG {

uint32_t AWG_API::upload_code_limit() {
    // Codes run over twice the full scale, from 0: a full scale of 2048 gives 4095.
    return on_device(0u, [](auto& d) { return 2 * d.wave.WV_FULL_SCALE - 1; });
}

// Worked example: 3 free uPages and 1 in the current page, 1024 words each, make 4096 words; a mux
// factor of 2 gives 8192 samples, and a delay of 100 leaves 8092.
uint64_t AWG_API::upload_length_limit() {
    return on_device(uint64_t(0), [this](auto& d) -> uint64_t {
        uPage_Manager* p = pages();
        if (!p || !d.wave.wf) return 0;
        // The current page's uPages are recycled by the next allocation.
        int64_t free_pages = p->available_pn;
        if (p->current().exist()) free_pages += p->current().pn;
        // The count is signed so that a negative one is caught here, before the cast below would
        // make it huge.
        if (free_pages <= 0) return 0;
        const uint64_t words = static_cast<uint64_t>(free_pages) * p->ups;
        // waveform_padding rounds the addresses up to a multiple of 4.
        const uint64_t m = module_geometry(d.module).mux_factor;
        // Words are rounded down to a multiple of 4, so 4098 counts as 4096. A mux factor of 0 is
        // taken as 1.
        const uint64_t samples = (words / 4 * 4) * (m == 0 ? 1 : m);
        const uint64_t delay = d.wave.wf->delay;
        return samples > delay ? samples - delay : 0;
    });
}

// Returns true when the upload must be refused and puts the reason in why. On success why is left
// untouched, and the callers rely on it still being empty.
bool AWG_API::upload_refused(uint64_t count, std::string& why) {
    if (!device) {
        why = "the object is disposed";
        return true;
    }
    if (count == 0) {
        why = "no samples";
        return true;
    }
    const uint64_t most = upload_length_limit();
    if (count > most) {
        why = std::to_string(count) + " samples do not fit: the free uPages of " +
              get_module_name_string() + " hold at most " + std::to_string(most);
        return true;
    }
    return false;
}

// Expects codes already checked by the callers, since nothing is refused from here on. The samples
// are stored before the record is switched to them.
bool AWG_API::upload_words(const std::vector<uint32_t>& codes, const uint8_t* markers) {
    const uint32_t n = static_cast<uint32_t>(codes.size());
    if (markers) {
        std::vector<uint32_t> control(markers, markers + n);
        // Only bits 0 to 2 are markers: 0xFD is passed on as 5.
        for (uint32_t& c : control) c &= 7u;
        user_define_bulk(codes.data(), control.data(), n);
    } else {
        user_define_bulk(codes.data(), n);
    }
    set_code(static_cast<int32_t>(USER_DEFINED));
    set_data_length(n);
    set_memory_depth(n);
    return true;
}

bool AWG_API::upload(const int16_t* codes, uint64_t count, const uint8_t* markers) {
    std::string why;
    // The pointer is examined only after the count has passed, and before the loop reads through
    // it.
    if (!upload_refused(count, why) && !codes) why = "no samples";
    if (why.empty()) {
        const uint32_t top = upload_code_limit();
        for (uint64_t i = 0; i < count; ++i)
            if (codes[i] < 0 || static_cast<uint32_t>(codes[i]) > top) {
                char text[160];
                // snprintf cuts the text to the buffer, so a long module name cannot overrun it.
                std::snprintf(text, sizeof text,
                              "sample %llu is %d, outside the DAC codes 0 to %u of %s",
                              static_cast<unsigned long long>(i), codes[i], top,
                              get_module_name_string().c_str());
                why = text;
                break;
            }
    }
    if (!why.empty()) {
        record_error(API_Error_Kind::Refused, "upload", why);
        return false;
    }
    return upload_words(std::vector<uint32_t>(codes, codes + count), markers);
}

bool AWG_API::upload(const double* samples, uint64_t count, const uint8_t* markers) {
    std::string why;
    if (!upload_refused(count, why) && !samples) why = "no samples";
    std::vector<uint32_t> codes;
    if (why.empty()) {
        // With a top code of 4095, a level of 0.5 gives 1.5 * 4095 / 2 = 3071.25, stored as 3071;
        // level 0 gives 2047.5, which lround takes to 2048.
        const double top = upload_code_limit();
        // Sized only after the count has passed the limit, so an oversized request allocates
        // nothing.
        codes.resize(count);
        for (uint64_t i = 0; i < count; ++i) {
            const double x = samples[i];
            // NaN fails both range comparisons, so without isfinite it would get through to
            // lround.
            if (!std::isfinite(x) || x < -1.0 || x > 1.0) {
                char text[160];
                std::snprintf(text, sizeof text, "sample %llu is %g, outside -1 to 1",
                              static_cast<unsigned long long>(i), x);
                why = text;
                break;
            }
            // -1 is code 0, +1 the largest code, 0 the centre.
            codes[i] = static_cast<uint32_t>(std::lround((x + 1.0) * top / 2.0));
        }
    }
    if (!why.empty()) {
        record_error(API_Error_Kind::Refused, "upload", why);
        return false;
    }
    return upload_words(codes, markers);
}

bool AWG_API::upload(const Sample_File& file) {
    const uint8_t* markers = file.markers.empty() ? nullptr : file.markers.data();
    // The pointer overloads read one marker per sample and cannot see the array's length, so the
    // sizes must agree here.
    if (markers && file.markers.size() != file.size()) {
        record_error(API_Error_Kind::Refused, "upload",
                     "the markers (" + std::to_string(file.markers.size()) +
                         ") are not as many as the samples (" + std::to_string(file.size()) + ")");
        return false;
    }
    return file.integers ? upload(file.codes.data(), file.codes.size(), markers)
                         : upload(file.levels.data(), file.levels.size(), markers);
}

Sample_File_Setup AWG_API::sample_file_setup() {
    Sample_File_Setup s;
    s.clock = get_Clock_Frequency();
    // Reverses upload_code_limit: (4095 + 1) / 2 = 2048.
    s.full_scale = (upload_code_limit() + 1) / 2;
    return s;
}

}  // namespace AWG
}  // namespace MOL
