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
    // After value(x): true when value(y) for every later y up to the next
    // step (while !(t + ck < y)) gives the same level and leaves the state
    // as it is, so that those calls may be left out.
    // (Past the edge time, or without one, value() gives the level for
    // every later time, also one before the chip's start.)
    bool holds(double x) const {
        if (b == b_old) return true;
        const double e = x - t;
        return b ? !(Tr > 0.0 && e <= Tr) : !(Tf > 0.0 && e <= Tf);
    }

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

  private:
    // The feedback taps T reversed over the N register bits, for the N and
    // T they were made from (order 0: none yet).
    uint32_t reversed_taps_ = 0;
    uint32_t reversed_from_ = 0;
    int32_t reversed_order_ = 0;
};

inline void VEMO_pns::step() {
    b_old = b;
    // Orders outside 1..32 have no register length: the register only shifts.
    if (N < 1 || N > 32) {
        R = static_cast<uint32_t>(static_cast<int32_t>(R) >> 1);
        b = static_cast<uint8_t>(R & 1u);
        return;
    }
    // The feedback is the parity of the register bits i whose tap bit
    // N - 1 - i is set: of R and the taps reversed over N bits.
    if (N != reversed_order_ || T != reversed_from_) {
        uint32_t reversed = 0;
        for (int32_t i = 0; i < N; ++i) reversed |= ((T >> (N - 1 - i)) & 1u) << i;
        reversed_taps_ = reversed;
        reversed_from_ = T;
        reversed_order_ = N;
    }
    const uint32_t feedback = static_cast<uint32_t>(__builtin_parity(R & reversed_taps_));
    uint32_t top = 1u << (N - 1);
    uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(R) >> 1) & ~top;
    R = (feedback << (N - 1)) | shifted;
    b = static_cast<uint8_t>(R & 1u);
}

inline double VEMO_pns::value(double x) {
    for (int i = 0; i < 1000 && t + ck < x; ++i) {
        t += ck;
        step();
    }
    transition = 0;
    if (b == b_old) return b ? high : low;
    transition = 1;
    double e = x - t;
    // Time only moves forward: a call before the current chip's start reads
    // that chip's level instead of running the edge backwards past it.
    if (e < 0.0) return b ? high : low;
    // A zero edge time is a step: the new level at once.
    if (b) return (Tr > 0.0 && e <= Tr) ? low + e * (high - low) / Tr : high;
    return (Tf > 0.0 && e <= Tf) ? high - e * (high - low) / Tf : low;
}

}  // namespace MOL
