// The waveform generator: turns the working waveform definition into 12-bit
// DAC codes (fc), packs them into waveform-memory words (wave_function), and
// holds the style table lookups, the parameter grid, the pseudo-noise
// generators and the inverse-sinc pre-distortion filter.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "waveform/User_Data_Source.h"
#include "waveform/VEMO_pns.h"
#include "waveform/WF.h"
#include "waveform/WF_style.h"

namespace MOL {

class MY_LOG;

// The circle constant of all waveform maths, as decimal literals, so that the
// generated memory images match the ones computed elsewhere bit for bit.
constexpr double WV_PI = 3.1415926;
constexpr double WV_2PI = 6.2831852;
constexpr double WV_4PI = 12.5663704;

// op bit: rebuild the bit-word pseudo-noise generators before the next
// code-102 sample.
constexpr uint32_t WV_OP_PNS_RESTART = 0x10000000;

// Inverse-sinc FIR pre-distortion filter.
struct DSP_Filter {
    int32_t taps = 0;
    std::vector<double> h;
};

class WAVEFORM {
  public:
    explicit WAVEFORM(MY_LOG& log, const User_Data_Source* user_data = nullptr);
    virtual ~WAVEFORM() = default;
    WAVEFORM(const WAVEFORM&) = delete;
    WAVEFORM& operator=(const WAVEFORM&) = delete;

    // DAC code of sample n for the working definition's code.
    virtual uint32_t fc(uint32_t n);
    // DAC code of sample n for an explicit code.
    uint32_t fc(uint32_t n, uint32_t code);

    // DAC codes of samples first .. first+count-1 into out: the codes that
    // fc(n, code) called for each n in increasing order gives, computed
    // faster where the code allows (each unfiltered sample once, the filter
    // run over the stored series, no per-sample dispatch; the fast side,
    // with its kernels, in WAVEFORM_Series.h/.cpp).
    void fc_series(uint32_t first, uint32_t count, uint32_t code, uint32_t* out);
    // True when the samples of the code depend on the generator's earlier
    // calls (pseudo-noise levels, QPSK symbols, the bit word), so that its
    // samples must be computed once each, in order.
    static bool code_keeps_state(uint32_t code) {
        return code == AWG::PNS || code == AWG::QPSK || code == AWG::PNS_BIT_WORD;
    }

    // 18-bit memory word number `word` of memory address `address`.
    uint32_t wave_function(uint32_t word, uint32_t address);
    uint32_t wave_function(uint32_t word, uint32_t address, uint32_t code);

    // Prepares the per-channel generators of the working definition.
    void ini();
    void wf_code(uint32_t code);

    // Style lookups (codes 0..511; other codes read as "Unknown", no parameters).
    const char* style_name(uint32_t code) const;
    uint32_t para_n(uint32_t code) const;
    uint32_t para_width(uint32_t code, uint32_t index) const;
    const char* para_label(uint32_t code, uint32_t index) const;
    uint32_t style_op(uint32_t code) const;

    void para_grid_ini(uint32_t nx, uint32_t ny);
    void para_grid_assign_member(uint32_t x, uint32_t y, double value);
    double para_grid_member(uint32_t x, uint32_t y) const;

    // Inverse-sinc design over this many frequency points; tap counts are cut
    // to it.
    static constexpr int32_t MAX_FILTER_TAPS = 1024;
    void filter_isinc_ini(int32_t tap_count);

    // Marker states of sample index n.
    uint32_t marker(uint32_t n) const;
    uint32_t marker2(uint32_t n) const;
    uint32_t marker3(uint32_t n) const;
    // The marker states of sample indices at, at + step, ... (count of them,
    // the index wrapping as a 32-bit number) as flags: bit 0 marker, bit 1
    // marker2, bit 2 marker3, only those asked for in `which` (the others 0).
    void marker_flags(uint32_t at, uint32_t step, uint32_t count, uint32_t which,
                      uint8_t* out) const;
    static uint32_t INT1(uint32_t n) { return (n < 16 || n > 0x1000) ? 0x4000u : 0u; }

    uint32_t scaling(double v) const;
    void debugdump(FILE* f) const;

    // Samples per memory address of the module type (AWG::ADDRESS_RAMP and packing).
    uint32_t samples_per_address() const;

    // ---- definitions: wf is the working one; wfa, wfb the two channels of
    // dual-channel modules.
    Waveform::WF store[3];
    Waveform::WF* wf = &store[0];
    Waveform::WF& wfa = store[1];
    Waveform::WF& wfb = store[2];

    // ---- state
    uint32_t wv_op = 0;
    double phase_old = 0.0;
    double time = 0.0;
    uint32_t op = 0;
    uint32_t para_grid_nx = 0;
    uint32_t para_grid_ny = 0;
    std::vector<double> para_grid;  // nx rows of ny
    uint32_t which_window = AWG::RECTANGLE;
    uint32_t Real_Length = 0x400000;
    uint8_t high_half_word = 0;
    int16_t word_per_address = 16;
    uint32_t value_center = 0x800;
    int32_t I = 0;
    int32_t Q = 0;
    double Clock = 2.0e9;
    double Clock_sample = 2.0e9;
    uint32_t mask = 0xFFFFFFFFu;
    uint32_t MaskBank[16];
    uint32_t MaskRAM[16];
    // Kept as spelled: WV_FULL_SCALE and WV_SCALING_FACTOR are settings (the
    // AWG API sets the full scale from the DAC bits, clients the factor)
    // under the names the system gives them, which the debug dump prints.
    uint32_t WV_FULL_SCALE = 0x800;
    double WV_SCALING_FACTOR = 0.9875;
    double WV_SINC_XSCALE = 0.05;  // sinc x-scale as last set (AWG "WS"); only dumped
    DSP_Filter filter;
    uint8_t filter_on = 0;
    double F_isinc = 1.335;
    double G_isinc = 0.6;
    std::vector<VEMO_pns> pns;

    // Module identity the packing depends on: module type (MODULE_ID value,
    // or 1, 2 for the two unnamed AWG types) and the device AUX code.
    uint32_t module_type = 0;
    uint32_t device_aux = 0;

    // User-defined data channels (owned by the device core); may be null.
    const User_Data_Source* user_data = nullptr;

  protected:
    MY_LOG& log_;

  private:
    uint32_t fc1(uint32_t n, uint32_t code);
    double fc2(uint32_t n, uint32_t code);
    // fc2 of data indices first .. first+count-1 (codes without state).
    void fc2_series(uint32_t first, uint32_t count, uint32_t code, double* out);
    // fc_series of pseudo-noise (code 100) and QPSK (110) without filter or
    // window.
    void pns_qpsk_series(uint32_t first, uint32_t count, uint32_t code, uint32_t* out);
    bool filters(uint32_t code) const;
    double fc3(uint32_t n, uint32_t code);
    double window(uint32_t n) const;
    double pns_value(uint32_t ch, double x);
    uint32_t pns_bit_word(uint32_t n);
    double qpsk(uint32_t n);
    // The level of the present QPSK symbol (qpsk's value between symbol starts).
    double qpsk_level() const { return (I + 1) / 2.1; }
    uint32_t user_value(uint32_t n) const;
    uint32_t control_bits(uint32_t n) const;
    uint32_t marker_bit(uint32_t n, int which) const;
    bool user_markers() const;  // the record's markers come from its user data
    void ini_channel();
    uint32_t pack_three_word(uint32_t word, uint32_t address, uint32_t code);
    uint32_t pack_nibble(uint32_t word, uint32_t address, uint32_t code);
    uint32_t pack_six_word(int variant, uint32_t word, uint32_t address, uint32_t code);
};

}  // namespace MOL
