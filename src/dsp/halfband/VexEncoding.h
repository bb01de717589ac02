// Loops built twice from one source: in the plain SSE2 encoding and in the three-operand VEX
// encoding that AVX processors run. The VEX build needs none of the register copies the
// two-operand forms make, and computes the same bits: the same 128-bit operations in the same
// order (and no FMA, which would round a product and a sum once instead of twice).
#pragma once

namespace vad::dsp
{

/// Whether this processor and its system run AVX (the system saves the wide registers).
inline bool vex_supported() noexcept
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
#else
    return false;
#endif
}

/// The loops take their VEX build while this is set: from the start where it is supported (the
/// value is read at load time, before any block). The tests clear it to run the SSE2 build.
inline bool vex_enabled = vex_supported();

} // namespace vad::dsp
