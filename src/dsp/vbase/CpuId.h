// Processor feature flags read with the CPUID instruction; every flag stays false on other
// processors, so the plain kernels get chosen there.
#pragma once

namespace vbase
{

class CpuId
{
public:
    // Reads the flags from the processor.
    CpuId () noexcept;

    bool mmx = false;        // MMX
    bool fxsr = false;       // FXSAVE/FXRSTOR
    bool amd_3dnow = false;  // AMD 3DNow!
    bool isse = false;       // AMD MMX extensions, or SSE
    bool sse = false;        // SSE (the only flag the mixing kernels read)
    bool sse2 = false;       // SSE2
    bool sse3 = false;       // SSE3
    bool ssse3 = false;      // SSSE3
    bool sse41 = false;      // SSE4.1
    bool sse42 = false;      // SSE4.2
    bool sse4a = false;      // AMD SSE4a
    bool leaf1_ecx16 = false;// leaf 1, ECX bit 16 (reserved on current processors, read by nothing)
    bool fma4 = false;       // AMD FMA4
    bool avx = false;        // AVX (the OS support of the wide registers is not checked)
    bool avx2 = false;       // AVX2
    bool avx512f = false;    // AVX-512 foundation
    bool f16c = false;       // half-float conversions
    bool cx16 = false;       // CMPXCHG16B
    bool popcnt = false;     // POPCNT
    bool bmi1 = false;       // BMI1
    bool bmi2 = false;       // BMI2
};

} // namespace vbase
