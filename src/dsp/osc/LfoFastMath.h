// Single-precision approximations and the random source shared by the LFO oscillators.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vad::dsp::ctrl::lfo::fast
{

// Floor by rounding 2x - 0.5 to nearest and halving (arithmetic shift).
inline int floor_int(float x)
{
    return int(std::lrintf(2.0f * x - 0.5f)) >> 1;
}

// 2^x: a quadratic for the fraction, the integer part added to the binary exponent.
inline float pow2(float x)
{
    const float e = std::floor(x);
    const float f = x - e;
    const float m = (0.33333334f * f + 0.6666667f) * f + 1.0f;
    uint32_t bits;
    std::memcpy(&bits, &m, sizeof(bits));
    bits += uint32_t(int32_t(e)) << 23;
    float r;
    std::memcpy(&r, &bits, sizeof(r));
    return r;
}

// Approximates sin(2 pi q) for a phase q in cycles, 0 <= q < 1 (a parabola plus a correction).
inline float sine(float q)
{
    const float a = 0.5f - q;
    const float y = 8.0f * a - 16.0f * a * std::fabs(a);
    return y + 0.224008f * (y * std::fabs(y) - y);
}

// Minimal-standard generator (48271, 2^31 - 1) by Schrage: 2^31 - 1 = 48271 * 44488 + 3399.
// The state must be in 1 .. 2^31 - 2; returns the new state.
inline int32_t minstd_next(int32_t &state)
{
    int32_t t = 48271 * (state % 44488) - 3399 * (state / 44488);
    if (t <= 0)
    {
        t += 2147483647;
    }
    state = t;
    return t;
}

} // namespace vad::dsp::ctrl::lfo::fast
