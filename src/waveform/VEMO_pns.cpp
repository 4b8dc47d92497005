#include "waveform/VEMO_pns.h"

namespace MOL {

namespace {
struct Default_Taps {
    int32_t order;
    uint32_t taps;
};
constexpr Default_Taps DEFAULT_TAPS[] = {
    {3, 0x5},         {5, 0x12},       {7, 0x41},        {9, 0x108},
    {11, 0x401},      {13, 0x100D},    {15, 0x4001},     {17, 0x10004},
    {19, 0x40013},    {21, 0x100002},  {23, 0x400010},   {31, 0x40000004},
};
}  // namespace

uint32_t VEMO_pns::default_taps(int32_t order) {
    for (const Default_Taps& d : DEFAULT_TAPS)
        if (d.order == order) return d.taps;
    return 0;
}

void VEMO_pns::ini(int32_t order, double chip, double high_level, double low_level, double rise,
                   double fall, uint32_t taps, uint32_t reg) {
    N = order;
    ck = chip;
    high = high_level;
    low = low_level;
    Tr = rise;
    Tf = fall;
    T = taps;
    R = reg;
    b = static_cast<uint8_t>(R & 1u);
    b_old = b;
    t = 0.0;
    transition = 0;
    if (T == 0) T = default_taps(N);
}

void VEMO_pns::step() {
    b_old = b;
    // Orders outside 1..32 have no register length: the register only shifts.
    if (N < 1 || N > 32) {
        R = static_cast<uint32_t>(static_cast<int32_t>(R) >> 1);
        b = static_cast<uint8_t>(R & 1u);
        return;
    }
    uint32_t feedback = 0;
    for (int32_t i = 0; i < N; ++i) {
        if ((T >> (N - 1 - i)) & 1u) feedback ^= (R >> i) & 1u;
    }
    uint32_t top = 1u << (N - 1);
    uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(R) >> 1) & ~top;
    R = (feedback << (N - 1)) | shifted;
    b = static_cast<uint8_t>(R & 1u);
}

double VEMO_pns::value(double x) {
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
