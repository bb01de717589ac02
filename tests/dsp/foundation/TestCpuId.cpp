/*
 * Compares the processor features found by the CpuId constructor with the flags Linux lists in
 * /proc/cpuinfo. The comparison is skipped where that file has no flags line.
 */
#include "dsp/vbase/CpuId.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The kernel's view of the processor flags, from /proc/cpuinfo.
bool read_cpuinfo_flags (std::string& flags)
{
    std::ifstream f ("/proc/cpuinfo");
    std::string line;
    while (std::getline (f, line))
    {
        if (line.rfind ("flags", 0) == 0)
        {
            // The added spaces let a flag at either end be found as a whole word. The first flags
            // line is enough, so later processors are not read.
            flags = " " + line.substr (line.find (':') + 1) + " ";
            return true;
        }
    }
    return false;
}

TEST (CpuId, FlagsAgreeWithOperatingSystemReport)
{
    std::string flags;
    if (! read_cpuinfo_flags (flags))
    {
        GTEST_SKIP () << "no /proc/cpuinfo flags line";
    }
    // Searching with spaces on both sides keeps "sse" from matching inside "ssse3".
    auto has = [&] (const char* name) { return flags.find (std::string (" ") + name + " ") != std::string::npos; };
    const vbase::CpuId cpu;
    EXPECT_EQ (cpu.sse, has ("sse"));
    EXPECT_EQ (cpu.sse2, has ("sse2"));
    EXPECT_EQ (cpu.ssse3, has ("ssse3"));
    EXPECT_EQ (cpu.sse41, has ("sse4_1"));
    EXPECT_EQ (cpu.sse42, has ("sse4_2"));
    EXPECT_EQ (cpu.popcnt, has ("popcnt"));
    EXPECT_EQ (cpu.cx16, has ("cx16"));
    EXPECT_EQ (cpu.bmi1, has ("bmi1"));
    EXPECT_EQ (cpu.bmi2, has ("bmi2"));
#if defined (__x86_64__)
    EXPECT_TRUE (cpu.sse);  // every x86-64 processor has SSE
    EXPECT_TRUE (cpu.isse);
#endif
}

} // namespace
