// What the library asks of the processor it runs on, beyond the instruction
// set flags (__builtin_cpu_supports): its vendor and family, for the kernels
// whose speed, not only whether they run, depends on the processor.
#pragma once

#include <cstdint>

namespace MOL {

enum class Cpu_Vendor { OTHER, INTEL, AMD, HYGON };

struct Processor_Id {
    Cpu_Vendor vendor = Cpu_Vendor::OTHER;
    uint32_t family = 0;  // the displayed family (base plus extended)
    bool bmi2 = false;
};

// The vendor of the 12-character identification of CPUID leaf 0 (EBX, EDX,
// ECX in that order).
Cpu_Vendor cpu_vendor(const char (&id)[12]);
// The displayed family of CPUID leaf 1's EAX: the base family, plus the
// extended family when the base family is 0xF.
uint32_t cpu_family(uint32_t leaf1_eax);

// Whether PDEP and PEXT (BMI2) are fast: present, and not microcoded as on
// AMD and Hygon processors before family 0x19 (Zen 3), where each takes up
// to a few hundred cycles.
bool pdep_is_fast(Cpu_Vendor vendor, uint32_t family, bool bmi2);

// This processor, read once (all zeros where CPUID is not there).
const Processor_Id& this_processor();

}  // namespace MOL
