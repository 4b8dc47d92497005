#include "frontend/Waveform_View.h"

#include <algorithm>

#include "files/MODULE_ID.h"
#include "api/detail/API_Tables.h"
#include "families/shared/AWG_Words.h"
#include "log/MY_LOG.h"
#include "waveform/WAVEFORM.h"
#include "waveform/WF.h"

namespace MOL {

namespace {
constexpr Preview_Model MODELS[] = {
    {"AWG_KA", AWG_KA, 4, 16, 3, 1, 1.0},
    {"AWG", 1, 4, 16, 3, 1, 1.0},
    {"AWG_PID102", 2, 4, 16, 3, 1, 1.0},
    {"AWG_KB", AWG_KB, 8, 64, 6, 1, 1.0},
    {"AWG_KC", AWG_KC, 8, 32, 6, 2, 1.0},
    {"AWG_KD", AWG_KD, 4, 16, 6, 1, 1.0},
    {"AWG_KE", AWG_KE, 16, 64, 6, 2, 2.0},
    {"DWG_KB_T", DWG_KB_T, 16, 64, 6, 2, 1.0},
    {"DWG_KB_Tester", DWG_KB_T, 16, 64, 6, 2, 1.0},
};
}  // namespace

const Preview_Model* preview_model(const std::string& name) {
    for (const Preview_Model& m : MODELS)
        if (name == m.name) return &m;
    return nullptr;
}

std::vector<std::string> preview_model_names() {
    std::vector<std::string> out;
    for (const Preview_Model& m : MODELS) out.emplace_back(m.name);
    return out;
}

uint64_t largest_memory_samples() {
    size_t n = 0;
    const API_Tables::AWG_Category* rows = API_Tables::awg_categories(&n);
    uint64_t most = 0;
    for (size_t i = 0; i < n; ++i)
        most = std::max<uint64_t>(
            most, uint64_t(rows[i].ram_words) * uint64_t(std::max(rows[i].mux_factor, 1)));
    return most;
}

// The generator set up for the model with the file's record as the working
// definition and as both channel records.
struct Waveform_View::Setup {
    MY_LOG log;
    WAVEFORM wv;
    Waveform::WF record;

    Setup(const std::string& file, const Preview_Model& m, uint32_t aux, double clock)
        : wv((log.log_off(), log)) {
        record.set_filename(file.c_str());
        record.analyze();
        *wv.wf = record;
        wv.wfa = record;
        wv.wfa.ch = 0;
        wv.wfb = record;
        wv.wfb.ch = 1;
        wv.module_type = m.module_type;
        wv.device_aux = aux;
        wv.word_per_address = m.word_per_address;
        wv.Clock = clock;
        wv.Clock_sample = clock * m.clock_factor;
        wv.Real_Length = record.data_length;
    }
};

Waveform_View::Waveform_View(const std::string& file, const Preview_Model& model, uint32_t aux,
                             double clock)
    : s_(std::make_unique<Setup>(file, model, aux, clock)), model_(model) {}

Waveform_View::~Waveform_View() = default;

uint64_t Waveform_View::samples() const {
    return uint64_t(s_->record.delay) + s_->record.data_length;
}

uint64_t Waveform_View::download_addresses() const {
    return AWG::waveform_padding(s_->record.data_length, s_->record.delay,
                                 model_.samples_per_address);
}

uint64_t Waveform_View::samples_from(uint64_t first) const {
    const uint64_t total = samples();
    return total > first ? total - first : 0;
}

uint64_t Waveform_View::addresses_from(uint64_t first) const {
    const uint64_t total = download_addresses();
    return total > first ? total - first : 0;
}

std::string Waveform_View::name() const {
    return s_->record.name ? s_->record.name : "";
}

int32_t Waveform_View::code() const {
    return static_cast<int32_t>(s_->record.code);
}

void Waveform_View::walk_samples(uint64_t first, uint64_t count,
                                 const std::function<void(uint32_t, uint32_t, uint8_t)>& out) {
    WAVEFORM& wv = s_->wv;
    wv.op |= WV_OP_PNS_RESTART;
    wv.ini();
    const uint64_t end = first + count;
    for (uint64_t n = 0; n < end && n <= 0xFFFFFFFFull; ++n) {
        const uint32_t i = static_cast<uint32_t>(n);
        const uint32_t code = wv.fc(i);
        if (n < first) continue;
        const uint8_t markers = static_cast<uint8_t>(
            (wv.marker(i) ? 1 : 0) | (wv.marker2(i) ? 2 : 0) | (wv.marker3(i) ? 4 : 0));
        out(i, code, markers);
    }
}

std::vector<uint32_t> Waveform_View::words(uint64_t first, uint64_t count, uint32_t half) {
    WAVEFORM& wv = s_->wv;
    wv.high_half_word = static_cast<uint8_t>(half);
    const uint32_t per = model_.ram_words;
    std::vector<uint32_t> table(static_cast<size_t>(count) * per);
    for (uint32_t w = 0; w < per; ++w) {
        wv.op |= WV_OP_PNS_RESTART;
        for (uint64_t a = 0; a < first + count && a <= 0xFFFFFFFFull; ++a) {
            const uint32_t word = wv.wave_function(w, static_cast<uint32_t>(a));
            if (a >= first) table[static_cast<size_t>(a - first) * per + w] = word;
        }
    }
    return table;
}

}  // namespace MOL
