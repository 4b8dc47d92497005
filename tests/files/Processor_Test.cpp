// The processor's identification as the library reads it, and the decision
// whether PDEP is fast, as pure functions over tables of processors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ios>

#include "files/Processor.h"

using namespace MOL;

namespace {

TEST(Processor, PdepIsFastOnlyWithBmi2AndNotOnAmdBeforeZen3) {
    const struct {
        Cpu_Vendor vendor;
        uint32_t family;
        bool bmi2, fast;
    } cases[] = {
        {Cpu_Vendor::INTEL, 6, true, true},      // Haswell and later
        {Cpu_Vendor::INTEL, 6, false, false},    // without BMI2
        {Cpu_Vendor::AMD, 0x15, true, false},    // Excavator
        {Cpu_Vendor::AMD, 0x17, true, false},    // Zen, Zen 2: microcoded
        {Cpu_Vendor::HYGON, 0x18, true, false},  // Dhyana (Zen)
        {Cpu_Vendor::AMD, 0x19, true, true},     // Zen 3, Zen 4
        {Cpu_Vendor::AMD, 0x1A, true, true},     // Zen 5
        {Cpu_Vendor::AMD, 0x1A, false, false},  {Cpu_Vendor::HYGON, 0x19, true, true},
        {Cpu_Vendor::OTHER, 0x17, true, true},  // the family counts for AMD and Hygon only
        {Cpu_Vendor::OTHER, 6, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pdep_is_fast(c.vendor, c.family, c.bmi2), c.fast)
            << static_cast<int>(c.vendor) << " family " << std::hex << c.family << " bmi2 "
            << c.bmi2;
}

TEST(Processor, TheIdentificationIsDecoded) {
    const struct {
        uint32_t eax, family;
    } signatures[] = {
        {0x000306C3, 6},     // Intel Haswell
        {0x00000F29, 0xF},   // Intel NetBurst: base family 0xF, extended 0
        {0x00600F20, 0x15},  // AMD Piledriver
        {0x00830F10, 0x17},  // AMD Zen 2 (EPYC 7002)
        {0x00900F01, 0x18},  // Hygon Dhyana
        {0x00A00F11, 0x19},  // AMD Zen 3 (EPYC 7003)
        {0x00B00F21, 0x1A},  // AMD Zen 5
        {0x00F00000, 0},     // an extended family counts only with base family 0xF
    };
    for (const auto& s : signatures) EXPECT_EQ(cpu_family(s.eax), s.family) << std::hex << s.eax;
    const struct {
        char id[13];
        Cpu_Vendor vendor;
    } vendors[] = {
        {"GenuineIntel", Cpu_Vendor::INTEL}, {"AuthenticAMD", Cpu_Vendor::AMD},
        {"HygonGenuine", Cpu_Vendor::HYGON}, {"CentaurHauls", Cpu_Vendor::OTHER},
        {"AuthenticAMX", Cpu_Vendor::OTHER},
    };
    for (const auto& v : vendors) {
        char id[12];
        std::copy(v.id, v.id + 12, id);
        EXPECT_EQ(cpu_vendor(id), v.vendor) << v.id;
    }
}

TEST(Processor, ThisProcessorIsReadOnceAndAgrees) {
    const Processor_Id& p = this_processor();
    EXPECT_EQ(&p, &this_processor());
#if defined(__GNUC__) && defined(__x86_64__)
    __builtin_cpu_init();
    EXPECT_EQ(p.bmi2, __builtin_cpu_supports("bmi2") != 0);
    EXPECT_EQ(p.vendor == Cpu_Vendor::INTEL, __builtin_cpu_is("intel") != 0);
    if (p.vendor != Cpu_Vendor::HYGON) {  // which the compiler's run-time may count as AMD
        EXPECT_EQ(p.vendor == Cpu_Vendor::AMD, __builtin_cpu_is("amd") != 0);
    }
    if (p.vendor == Cpu_Vendor::AMD || p.vendor == Cpu_Vendor::INTEL) {
        EXPECT_GE(p.family, 6u);
    }
#endif
}

}  // namespace
