// Memoryless shapers of the ladder filter: the stage shaper and the three feedback shapers.
#pragma once

#include <emmintrin.h>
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
    // (1 - |d| / 2) d + l with c = u limited to +-1.5, l = u limited to +-0.5, d = c - l,
    // written as c - (d / 2) |d|: d is exact, so c = d + l, and the longest chain of
    // dependent operations is shorter.
    static float process_sample(float u)
    {
        const float c = std::min(std::max(u, -1.5f), 1.5f);
        const float l = std::min(std::max(u, -0.5f), 0.5f);
        const float d = c - l;
        return c - (0.5f * d) * std::fabs(d);
    }
    // Four lanes, the same operations.
    static __m128 process_sample(__m128 u)
    {
        const __m128 c = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1.5f)), _mm_set1_ps(1.5f));
        const __m128 l = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-0.5f)), _mm_set1_ps(0.5f));
        const __m128 d = _mm_sub_ps(c, l);
        const __m128 ad = _mm_andnot_ps(_mm_set1_ps(-0.0f), d);
        return _mm_sub_ps(c, _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.5f), d), ad));
    }
};

// WsSqLin within its identity range: for |u| <= 0.5 WsSqLin gives back exactly what it gets (c,
// l and u are equal and d is 0). A kernel that runs this shaper passes the values on unchanged
// and marks the lanes in which one left that range (or was not a number); where no lane did, its
// outputs are WsSqLin's, bit for bit.
class WsSqLinInner
{
public:
    static constexpr bool marks_outside = true;
    static float process_sample(float u) { return u; }
    static __m128 process_sample(__m128 u) { return u; }
    // All ones in the lanes where |u| > 0.5 or u is not a number.
    static __m128 outside(__m128 u)
    {
        return _mm_cmpnle_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), u), _mm_set1_ps(0.5f));
    }
};

// Passes the value unchanged.
class WsBypass
{
public:
    static float process_sample(float f) { return f; }
    static __m128 process_sample(__m128 f) { return f; }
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
    static __m128 process_sample(__m128 f)
    {
        constexpr float mul = float(STEPS::num) / float(STEPS::den);
        constexpr float inv = float(STEPS::den) / float(STEPS::num);
        const __m128i q = _mm_cvtps_epi32(_mm_mul_ps(f, _mm_set1_ps(mul)));
        return _mm_mul_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(inv));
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
    static __m128 process_sample(__m128 f)
    {
        constexpr float lo = float(LO::num) / float(LO::den);
        constexpr float hi = float(HI::num) / float(HI::den);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 a = _mm_andnot_ps(sign, f);
        const __m128 in = _mm_and_ps(_mm_cmpge_ps(a, _mm_set1_ps(lo)), _mm_cmplt_ps(a, _mm_set1_ps(hi)));
        return _mm_xor_ps(f, _mm_and_ps(in, sign));
    }
};

} // namespace vad::dsp::shape
