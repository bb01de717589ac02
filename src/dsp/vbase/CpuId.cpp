/*
 * Queries the CPUID leaves in turn on x86 and copies single register bits into the flags. Each
 * group is read only if the processor reports its leaf, so flags of an absent leaf keep their
 * false defaults.
 */
#include "dsp/vbase/CpuId.h"

#if defined (__x86_64__) || defined (__i386__)
#include <cpuid.h>
#endif

namespace vbase
{

CpuId::CpuId () noexcept
{
#if defined (__x86_64__) || defined (__i386__)
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    auto bit = [] (unsigned int reg, int pos) { return ((reg >> pos) & 1u) != 0; };

    if (__get_cpuid (0, &eax, &ebx, &ecx, &edx) == 0)
    {
        return;
    }
    // Saved because each later query overwrites eax.
    const unsigned int max_leaf = eax;

    if (max_leaf >= 1 && __get_cpuid (1, &eax, &ebx, &ecx, &edx) != 0)
    {
        mmx = bit (edx, 23);
        fxsr = bit (edx, 24);
        sse = bit (edx, 25);
        sse2 = bit (edx, 26);
        sse3 = bit (ecx, 0);
        ssse3 = bit (ecx, 9);
        sse41 = bit (ecx, 19);
        sse42 = bit (ecx, 20);
        leaf1_ecx16 = bit (ecx, 16);
        avx = bit (ecx, 28);
        f16c = bit (ecx, 29);
        cx16 = bit (ecx, 13);
        popcnt = bit (ecx, 23);
    }

    // Leaf 7 is divided into subleaves, hence the call that also passes a subleaf number, here 0.
    if (max_leaf >= 7 && __get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) != 0)
    {
        avx2 = bit (ebx, 5);
        avx512f = bit (ebx, 16);
        bmi1 = bit (ebx, 3);
        bmi2 = bit (ebx, 8);
    }

    // The extended leaf carries the AMD flags; isse stays false when it is not asked.
    if (__get_cpuid (0x80000000u, &eax, &ebx, &ecx, &edx) != 0 && eax >= 0x80000001u
        && __get_cpuid (0x80000001u, &eax, &ebx, &ecx, &edx) != 0)
    {
        amd_3dnow = bit (edx, 31);
        // Uses the sse flag, so leaf 1 must have been read before this point.
        isse = bit (edx, 22) || sse;
        sse4a = bit (ecx, 6);
        fma4 = bit (ecx, 16);
    }
#endif
}

} // namespace vbase
