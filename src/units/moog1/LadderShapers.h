// Memoryless shapers of the ladder filter: the stage shaper and the three feedback shapers.
#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <ratio>

namespace vad::dsp::shape
{

// Identity for |u| <= 0.5, then a quadratic knee (slope 1 at 0.5, slope 0 at 1.5) up to +-1,
// flat beyond +-1.5.
class WsSqLin
{
public:
    static float process_sample(float u)
    {
        const float c = std::min(std::max(u, -1.5f), 1.5f);
        const float l = std::min(std::max(c, -0.5f), 0.5f);
        const float d = c - l;
        return (1.0f - 0.5f * std::fabs(d)) * d + l;
    }
};

// Passes the value unchanged.
class WsBypass
{
public:
    static float process_sample(float f) { return f; }
};

// Rounds to the nearest multiple of 1 / R, R = STEPS::num / STEPS::den, ties to even. The
// 32-bit conversion gives INT_MIN for values beyond its range (and NaN) instead of undefined
// behaviour. The flag selects nothing else in this form: false is the plain rounding.
template <typename STEPS, bool EXTRA>
class WsBitcrush
{
public:
    static_assert(STEPS::num > 0 && STEPS::den > 0, "the step ratio must be positive");
    static float process_sample(float f)
    {
        constexpr float mul = float(STEPS::num) / float(STEPS::den);
        constexpr float inv = float(STEPS::den) / float(STEPS::num);
        const int q = _mm_cvtss_si32(_mm_set_ss(f * mul));
        return float(q) * inv;
    }
};

// Inverts values whose magnitude lies in [LO, HI), passes the others.
template <typename LO, typename HI>
class WsNegCond
{
public:
    static float process_sample(float f)
    {
        constexpr float lo = float(LO::num) / float(LO::den);
        constexpr float hi = float(HI::num) / float(HI::den);
        const float a = std::fabs(f);
        return (a >= lo && a < hi) ? -f : f;
    }
};

} // namespace vad::dsp::shape
