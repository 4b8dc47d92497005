#include "waveform/VEMO_pns.h"

namespace MOL {

namespace {
struct Default_Taps {
    int32_t order;
    uint32_t taps;
};
constexpr Default_Taps DEFAULT_TAPS[] = {
    {3, 0x5},     {5, 0x12},     {7, 0x41},     {9, 0x108},     {11, 0x401},    {13, 0x100D},
    {15, 0x4001}, {17, 0x10004}, {19, 0x40013}, {21, 0x100002}, {23, 0x400010}, {31, 0x40000004},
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
    // Equal bits mean no edge, so value() starts on a flat level.
    b_old = b;
    t = 0.0;
    transition = 0;
    // Order 7 with taps 0 uses 0x41; without a default T stays 0 and the feedback is 0.
    if (T == 0) T = default_taps(N);
}

}  // namespace MOL
