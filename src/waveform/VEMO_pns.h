// Pseudo-noise generator: a Fibonacci linear-feedback shift register whose
// output bit is shaped into a level signal with linear rise and fall edges.
#pragma once

#include <cstdint>

namespace MOL {

class VEMO_pns {
public:
    // Default feedback taps for an order; 0 for orders without a default.
    static uint32_t default_taps(int32_t order);

    void ini(int32_t order, double chip, double high_level, double low_level, double rise,
             double fall, uint32_t taps, uint32_t reg);
    // One register step.
    void step();
    // Level at time x (in samples). Time only moves forward: the register is
    // stepped while t + ck < x, at most 1000 times per call.
    double value(double x);

    uint32_t R = 0x1FFF;
    uint8_t transition = 0;
    uint8_t b = 0;
    uint8_t b_old = 0;
    double t = 0.0;
    int32_t N = 0;
    uint32_t T = 0;
    double high = 1.0;
    double low = -1.0;
    double ck = 1.0;
    double Tr = 0.1;
    double Tf = 0.1;
};

}  // namespace MOL
