// Numeric helpers every library unit shares: the reciprocal, the prewarp polynomial, the quick
// base-2 logarithm and power of two, integer floor and ceiling, the one-pole coefficient and the
// group delay of a half-band all-pass path. Each has a scalar form and, where units run four
// lanes, an SSE form that gives the same bits lane by lane.
#pragma once

#include <xmmintrin.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vad::pi::scheme
{

// ---------------------------------------------------------------- reciprocal
// Where the units may take an approximate reciprocal they take the exact IEEE one: rcpps gives
// different bits on different x86-64 vendors, and 1 / v is within every accuracy bound asked for.

/// 1 / v (stands for the "fast" reciprocal, about 12 bits asked for).
inline float rcp_fast(float v) noexcept { return 1.0f / v; }

/// 1 / v (stands for the fast reciprocal refined by one Newton step; the exact quotient is
/// already closer than the refinement would get).
inline float rcp_refined(float v) noexcept { return 1.0f / v; }

/// Four lanes of rcp_fast.
inline __m128 rcp_fast(__m128 v) noexcept { return _mm_div_ps(_mm_set1_ps(1.0f), v); }

/// Four lanes of rcp_refined.
inline __m128 rcp_refined(__m128 v) noexcept { return _mm_div_ps(_mm_set1_ps(1.0f), v); }

// ---------------------------------------------------------------- prewarp
/// Stands for cot(pi x) with x = f / rate in bilinear designs:
/// (0.31830987 + x^2 (-1.0471976 - 0.86128545 x^2)) / x.
inline float prewarp_cot(float x) noexcept
{
    const float x2 = x * x;
    return (0.31830987f + x2 * (-1.0471976f - 0.86128545f * x2)) * rcp_fast(x);
}

/// Four lanes of prewarp_cot.
inline __m128 prewarp_cot(__m128 x) noexcept
{
    const __m128 x2 = _mm_mul_ps(x, x);
    const __m128 p = _mm_add_ps(
        _mm_set1_ps(0.31830987f),
        _mm_mul_ps(x2, _mm_sub_ps(_mm_set1_ps(-1.0471976f), _mm_mul_ps(_mm_set1_ps(0.86128545f), x2))));
    return _mm_mul_ps(p, rcp_fast(x));
}

// ---------------------------------------------------------------- integer floor and ceiling
// Round-to-nearest-even of 2t - 0.5, halved by an arithmetic shift: exact for |t| < 2^29.
// A NaN or a value out of the int range converts to INT_MIN (the processor's "integer
// indefinite"), which the shift keeps negative; callers that index tables clamp afterwards.

/// floor(t) as an int.
inline int floor_int(float t) noexcept
{
    return _mm_cvtss_si32(_mm_set_ss(2.0f * t - 0.5f)) >> 1;
}

/// ceil(t) as an int.
inline int ceil_int(float t) noexcept
{
    return -(_mm_cvtss_si32(_mm_set_ss(-0.5f - 2.0f * t)) >> 1);
}

/// Four lanes of floor_int.
inline __m128i floor_int(__m128 t) noexcept
{
    const __m128 u = _mm_sub_ps(_mm_add_ps(t, t), _mm_set1_ps(0.5f));
    return _mm_srai_epi32(_mm_cvtps_epi32(u), 1);
}

// ---------------------------------------------------------------- quick log2 and power of two
/// Quick log2 of v > 0 from its bits, v = m 2^e (1 <= m < 2): e + (2 - m / 3) m - 5/3; exact at
/// powers of two. Non-positive and non-finite inputs read their bits as they are (callers floor
/// their levels first).
inline float log2_quick(float v) noexcept
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    const int e = int((bits >> 23) & 0xFFu) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, sizeof(m));
    return float(e) + ((2.0f - m * (1.0f / 3.0f)) * m - 5.0f / 3.0f);
}

/// Four lanes of log2_quick.
inline __m128 log2_quick(__m128 v) noexcept
{
    const __m128i bits = _mm_castps_si128(v);
    const __m128i e_i = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)),
                                      _mm_set1_epi32(127));
    const __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    const __m128 poly = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(m, _mm_set1_ps(1.0f / 3.0f))), m);
    return _mm_add_ps(_mm_cvtepi32_ps(e_i), _mm_sub_ps(poly, _mm_set1_ps(5.0f / 3.0f)));
}

/// Quick 2^t: n = floor(t), r = t - n, ((r / 3 + 2/3) r + 1) 2^n, the 2^n added to the exponent
/// field; exact at integers. t is limited to -126..127 first so the exponent field never wraps
/// (a NaN gives 2^-126).
inline float pow2_quick(float t) noexcept
{
    t = std::min(std::max(t, -126.0f), 127.0f);
    if (!(t == t))
        t = -126.0f;
    const int n = floor_int(t);
    const float r = t - float(n);
    const float p = (r * (1.0f / 3.0f) + 2.0f / 3.0f) * r + 1.0f;
    uint32_t bits;
    std::memcpy(&bits, &p, sizeof(bits));
    bits += uint32_t(n) << 23;
    float res;
    std::memcpy(&res, &bits, sizeof(res));
    return res;
}

/// Four lanes of pow2_quick.
inline __m128 pow2_quick(__m128 t) noexcept
{
    // max/min return the second operand for a NaN lane: the NaN becomes -126.
    t = _mm_min_ps(t, _mm_set1_ps(127.0f));
    t = _mm_max_ps(t, _mm_set1_ps(-126.0f));
    const __m128i n = floor_int(t);
    const __m128 r = _mm_sub_ps(t, _mm_cvtepi32_ps(n));
    const __m128 p = _mm_add_ps(
        _mm_mul_ps(_mm_add_ps(_mm_mul_ps(r, _mm_set1_ps(1.0f / 3.0f)), _mm_set1_ps(2.0f / 3.0f)), r),
        _mm_set1_ps(1.0f));
    return _mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p), _mm_slli_epi32(n, 23)));
}

// ---------------------------------------------------------------- smoothing and latency
/// One-pole smoothing coefficient for a time constant tau (s) at rate fs: min(1, 1 / (tau fs + 0.501)).
inline float one_pole_coef(float tau, float fs) noexcept
{
    return std::min(1.0f, 1.0f / (tau * fs + 0.501f));
}

/// Group delay (samples) of one half-band all-pass section of coefficient a at the normalised
/// angle w (radians per sample): 2 (1 - a^2) / (1 + 2 a cos 2w + a^2).
inline double halfband_section_group_delay(double a, double w) noexcept
{
    return 2.0 * (1.0 - a * a) / (1.0 + 2.0 * a * std::cos(2.0 * w) + a * a);
}

/// Group delay of path 0 of a half-band stage: the sum over the even-indexed coefficients.
inline double halfband_path_group_delay(const double* coef_arr, int nbr_coefs, double w) noexcept
{
    double sum = 0.0;
    for (int i = 0; i < nbr_coefs; i += 2)
        sum += halfband_section_group_delay(coef_arr[i], w);
    return sum;
}

} // namespace vad::pi::scheme
