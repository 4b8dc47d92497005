/*
 * Computes the DAC codes, marker flags and packed RAM words of a waveform definition file, with no
 * module attached. A Setup reads the file into a record and copies it into one generator object;
 * the sample and word calls share that object and change its flags, so they must not overlap on
 * one view. Sizes come straight from the record. Codes and words come by a fast path when
 * fast_paths() is on, else by walking the indices from 0, and both stop at index 2^32.
 */
#include "frontend/Waveform_View.h"

#include <algorithm>

#include "files/MODULE_ID.h"
#include "api/detail/API_Tables.h"
#include "families/awg/AWG_Pass_Words.h"
#include "families/shared/AWG_Words.h"
#include "files/Fast_Paths.h"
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

// Matches the whole name, case included. The pointer goes into a static table, so it stays valid
// for the program's life; Waveform_View keeps a reference to the row it is given.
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

// The generator set up for the model with the file's record as the working
// definition and as both channel records.
struct Waveform_View::Setup {
    // Must stay declared before wv: members are built in this order, and wv's initializer already
    // switches the log off and hands it over.
    MY_LOG log;
    WAVEFORM wv;
    Waveform::WF record;

    Setup(const std::string& file, const Preview_Model& m, uint32_t aux, double clock)
        : wv((log.log_off(), log)) {
        // The file has to be analyzed before the copies below, which take the record as it stands
        // then.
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
    // Guards the unsigned subtraction: 100 samples asked from 120 give 0, not a number near 2^64.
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

void Waveform_View::sample_codes(uint64_t first, uint64_t count, uint32_t* codes,
                                 uint8_t* markers) {
    WAVEFORM& wv = s_->wv;
    // The pseudo-noise generators only move forward, so each call asks for a restart; otherwise a
    // second call on the same view would not begin at sample 0.
    wv.op |= WV_OP_PNS_RESTART;
    wv.ini();
    // Sample indices are 32-bit: nothing from 2^32 on.
    const uint64_t end = std::min<uint64_t>(first + count, uint64_t{1} << 32);
    if (first >= end) return;
    const uint32_t code = wv.wf->code;
    if (!fast_paths()) {
        // The reference: fc and the three markers of every sample from 0.
        for (uint64_t n = 0; n < end; ++n) {
            const uint32_t i = static_cast<uint32_t>(n);
            const uint32_t c = wv.fc(i);
            if (n < first) continue;
            codes[n - first] = c;
            if (markers)
                markers[n - first] = static_cast<uint8_t>(
                    (wv.marker(i) ? 1 : 0) | (wv.marker2(i) ? 2 : 0) | (wv.marker3(i) ? 4 : 0));
        }
        return;
    }
    // The series from 0 for the codes whose samples depend on the earlier
    // ones, else from the first asked for.
    constexpr uint32_t BLOCK = 1u << 16;
    std::vector<uint32_t> skipped;
    // For a code that keeps state, the samples before first are computed and thrown away to bring
    // the generator to the right place. With first = 100000 that is one block of 65536 and one of
    // 34464. For other codes n starts at first and the loop does not run.
    uint64_t n = WAVEFORM::code_keeps_state(code) ? 0 : first;
    for (; n < first; n += BLOCK) {
        const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(BLOCK, first - n));
        skipped.resize(k);
        wv.fc_series(static_cast<uint32_t>(n), k, code, skipped.data());
    }
    for (n = first; n < end; n += BLOCK) {
        const uint32_t k = static_cast<uint32_t>(std::min<uint64_t>(BLOCK, end - n));
        wv.fc_series(static_cast<uint32_t>(n), k, code, codes + (n - first));
        if (markers) wv.marker_flags(static_cast<uint32_t>(n), 1, k, 7, markers + (n - first));
    }
}

void Waveform_View::walk_samples(uint64_t first, uint64_t count,
                                 const std::function<void(uint32_t, uint32_t, uint8_t)>& out) {
    const uint64_t end = std::min<uint64_t>(first + count, uint64_t{1} << 32);
    if (first >= end) return;
    std::vector<uint32_t> codes(static_cast<size_t>(end - first));
    std::vector<uint8_t> markers(codes.size());
    sample_codes(first, end - first, codes.data(), markers.data());
    for (size_t i = 0; i < codes.size(); ++i)
        out(static_cast<uint32_t>(first + i), codes[i], markers[i]);
}

std::vector<uint32_t> Waveform_View::words(uint64_t first, uint64_t count, uint32_t half) {
    WAVEFORM& wv = s_->wv;
    wv.high_half_word = static_cast<uint8_t>(half);
    const uint32_t per = model_.ram_words;
    // Zero-filled, so addresses from 2^32 on stay 0 in the result.
    std::vector<uint32_t> table(static_cast<size_t>(count) * per);
    const uint64_t end = std::min<uint64_t>(first + count, uint64_t{1} << 32);
    if (first >= end) return table;
    const uint32_t code = wv.wf->code;
    AWG::AWG_Fast_Words fast;
    // end can be exactly 2^32, which would become 0 in the 32-bit argument of prepare; that case
    // takes the walk below.
    if (fast_paths() && end <= UINT32_MAX &&
        fast.prepare(wv, per, static_cast<uint32_t>(end), code)) {
        const uint32_t n = static_cast<uint32_t>(end - first);
        // Every RAM's words from the sample groups computed once.
        std::vector<uint32_t> ram(n);
        for (uint32_t w = 0; w < per; ++w) {
            fast.ram_words(wv, w, static_cast<uint32_t>(first), n, ram.data());
            // The words of one address lie together: with 6 words per address, word 2 of address 3
            // goes to index 20.
            for (uint32_t i = 0; i < n; ++i) table[static_cast<size_t>(i) * per + w] = ram[i];
        }
        return table;
    }
    // The reference: every RAM word walked over the addresses from 0.
    for (uint32_t w = 0; w < per; ++w) {
        // Each RAM word is a walk of its own from address 0, so the restart is asked for again
        // every time.
        wv.op |= WV_OP_PNS_RESTART;
        for (uint64_t a = 0; a < end; ++a) {
            const uint32_t word = wv.wave_function(w, static_cast<uint32_t>(a), code);
            if (a >= first) table[static_cast<size_t>(a - first) * per + w] = word;
        }
    }
    return table;
}

}  // namespace MOL
