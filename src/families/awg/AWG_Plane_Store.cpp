#include "families/awg/AWG_Plane_Store.h"

#include "files/Fast_Paths.h"
#include "files/Processor.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define ZEVRA_PLANE_PDEP 1
#endif

namespace MOL::AWG::Plane_Store {

namespace {

// The store's loop over addresses and runs of four codes, each run's 48
// bits made by Run.
template <typename Run>
inline void store_runs(const uint32_t* src, const uint32_t* mask, uint32_t samples, uint32_t count,
                       uint8_t* out, size_t stride, Run run) {
    for (uint32_t i = 0; i < count; ++i, out += stride)
        for (uint32_t j = 0; j < samples; j += 4, src += 4)
            put_six(run(src[0] & mask[j], src[1] & mask[j + 1], src[2] & mask[j + 2],
                        src[3] & mask[j + 3]),
                    out + j * 3 / 2);
}

// Bit b of code k to bit 4b+k, one bit at a time.
void store_reference(const uint32_t* src, const uint32_t* mask, uint32_t samples, uint32_t count,
                     uint8_t* out, size_t stride) {
    store_runs(src, mask, samples, count, out, stride,
               [](uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3) {
                   const uint32_t x[4] = {x0, x1, x2, x3};
                   uint64_t v = 0;
                   for (uint32_t k = 0; k < 4; ++k)
                       for (uint32_t b = 0; b < 12; ++b)
                           v |= static_cast<uint64_t>((x[k] >> b) & 1u) << (4 * b + k);
                   return v;
               });
}

// Exchanges the bits of v selected by mask with those shift places above.
constexpr uint64_t swap_bits(uint64_t v, uint64_t mask, uint32_t shift) {
    const uint64_t t = ((v >> shift) ^ v) & mask;
    return v ^ t ^ (t << shift);
}

// With the codes in 16-bit lanes, bit 16k+4q+r (digits k, q, r of four
// values each) moves to 16q+4r+k: digits k and q exchanged, then k and r,
// each as two exchanges of one bit of the position.
void store_exchange(const uint32_t* src, const uint32_t* mask, uint32_t samples, uint32_t count,
                    uint8_t* out, size_t stride) {
    store_runs(src, mask, samples, count, out, stride,
               [](uint32_t x0, uint32_t x1, uint32_t x2, uint32_t x3) {
                   uint64_t v = x0 | (static_cast<uint64_t>(x1) << 16) |
                                (static_cast<uint64_t>(x2) << 32) |
                                (static_cast<uint64_t>(x3) << 48);
                   v = swap_bits(v, 0x00000000FF00FF00u, 24);  // position bits 3 and 5
                   v = swap_bits(v, 0x0000F0F00000F0F0u, 12);  // 2 and 4
                   v = swap_bits(v, 0x00CC00CC00CC00CCu, 6);   // 1 and 3
                   v = swap_bits(v, 0x0A0A0A0A0A0A0A0Au, 3);   // 0 and 2
                   return v;
               });
}

bool always() {
    return true;
}

#ifdef ZEVRA_PLANE_PDEP
// Code k's 12 bits deposited on bits k, k+4, ..., k+44.
__attribute__((target("bmi2"))) void store_pdep(const uint32_t* src, const uint32_t* mask,
                                                uint32_t samples, uint32_t count, uint8_t* out,
                                                size_t stride) {
    constexpr unsigned long long LANE = 0x111111111111ull;
    for (uint32_t i = 0; i < count; ++i, out += stride)
        for (uint32_t j = 0; j < samples; j += 4, src += 4)
            put_six(_pdep_u64(src[0] & mask[j], LANE) | _pdep_u64(src[1] & mask[j + 1], LANE << 1) |
                        _pdep_u64(src[2] & mask[j + 2], LANE << 2) |
                        _pdep_u64(src[3] & mask[j + 3], LANE << 3),
                    out + j * 3 / 2);
}
bool has_bmi2() {
    return this_processor().bmi2;
}
bool pdep_fast() {
    const Processor_Id& p = this_processor();
    return pdep_is_fast(p.vendor, p.family, p.bmi2);
}
#endif

constexpr Kernels REFERENCE = {"reference", store_reference};
constexpr Kernels EXCHANGE = {"exchange", store_exchange};
#ifdef ZEVRA_PLANE_PDEP
constexpr Kernels PDEP = {"pdep", store_pdep};
#endif

constexpr Sets::Offer OFFERS[] = {
    {&REFERENCE, always, nullptr},
    {&EXCHANGE, always, nullptr},
#ifdef ZEVRA_PLANE_PDEP
    {&PDEP, has_bmi2, pdep_fast},
#endif
};

}  // namespace

Sets& sets() {
    static Sets s(OFFERS);
    return s;
}

const Kernels& kernels() {
    if (const Kernels* k = sets().chosen()) return *k;
    return fast_paths() ? sets().preferred() : REFERENCE;
}

}  // namespace MOL::AWG::Plane_Store
