// The waveform parameters of the records the benchmarks generate: a sine of
// 123 MHz, pseudo-noise of order 15 (default taps, chips of four samples,
// edges of a tenth of a chip, level 0.9) and QPSK of eight samples a bit.
#pragma once

#include <cstdint>

#include "waveform/WF.h"
#include "waveform/WF_style.h"

namespace zevra_bench {

// Code (AWG::SINE, AWG::PNS or 110) and parameters of wf.
inline void define_record(MOL::Waveform::WF& wf, uint32_t code) {
    wf.code = code;
    wf.para_u.assign(8, 1);
    wf.para_d.assign(8, 1.0);
    if (code == MOL::AWG::PNS) {
        wf.para_u[0] = 15;  // order
        wf.para_u[1] = 0;   // default taps
        wf.para_u[2] = 4;   // chip length in samples
        wf.para_d[0] = 0.1;
        wf.para_d[1] = 0.1;
        wf.para_d[2] = 0.9;
    } else if (code == 110) {
        wf.para_u[0] = 8;  // oversampling
        wf.para_d[0] = 0.1;
    } else {
        wf.para_d[0] = 1.23e8;
    }
}

}  // namespace zevra_bench
