/*
 * Decodes CPUID leaves 0, 1 and 7 into a vendor, family and BMI2 flag; the decoding functions take
 * plain values, so only read_processor queries the hardware.
 */
#include "files/Processor.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define ZEVRA_HAS_CPUID 1
#endif

namespace MOL {

Cpu_Vendor cpu_vendor(const char (&id)[12]) {
    struct Name {
        const char* id;
        Cpu_Vendor vendor;
    };
    static constexpr Name NAMES[] = {
        {"GenuineIntel", Cpu_Vendor::INTEL},
        {"AuthenticAMD", Cpu_Vendor::AMD},
        {"HygonGenuine", Cpu_Vendor::HYGON},
    };
    // id has no terminating NUL; sizeof id is 12 because it is an array reference.
    for (const Name& n : NAMES)
        if (std::memcmp(id, n.id, sizeof id) == 0) return n.vendor;
    return Cpu_Vendor::OTHER;
}

uint32_t cpu_family(uint32_t leaf1_eax) {
    const uint32_t base = (leaf1_eax >> 8) & 0xFu;
    // EAX 0x00A20F10 has base 0xF and extended 0x0A, which gives 0x19.
    return base == 0xFu ? base + ((leaf1_eax >> 20) & 0xFFu) : base;
}

bool pdep_is_fast(Cpu_Vendor vendor, uint32_t family, bool bmi2) {
    // A family left at 0 counts as microcoded here.
    const bool microcoded =
        (vendor == Cpu_Vendor::AMD || vendor == Cpu_Vendor::HYGON) && family < 0x19;
    return bmi2 && !microcoded;
}

namespace {

Processor_Id read_processor() {
    Processor_Id p;
#ifdef ZEVRA_HAS_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d) == 0) return p;
    // Saved because the leaf 1 query overwrites a.
    const unsigned highest = a;
    char id[12];
    std::memcpy(id, &b, 4);
    std::memcpy(id + 4, &d, 4);
    std::memcpy(id + 8, &c, 4);
    p.vendor = cpu_vendor(id);
    if (highest >= 1 && __get_cpuid(1, &a, &b, &c, &d) != 0) p.family = cpu_family(a);
    // Unlike __get_cpuid, __cpuid_count does not check that the leaf exists.
    if (highest >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        p.bmi2 = (b & bit_BMI2) != 0;
    }
#endif
    return p;
}

}  // namespace

const Processor_Id& this_processor() {
    static const Processor_Id p = read_processor();
    return p;
}

}  // namespace MOL
