// Quick base-2 logarithm and power of two of the compressor's gain computer, four lanes at a
// time: a quadratic on the mantissa, exact at powers of two (logarithm) and integers (power).
#pragma once

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vad
{
namespace pi
{
namespace cpx
{
namespace compex_quick
{

// log2 x ~ e + (2 - m / 3) m - 5/3 with x = m 2^e, 1 <= m < 2, x > 0 (read from the bits).
inline __m128 log2_4 (__m128 x) noexcept
{
    const __m128i bits = _mm_castps_si128 (x);
    const __m128i e_int = _mm_sub_epi32 (_mm_and_si128 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (0xFF)),
                                         _mm_set1_epi32 (127));
    const __m128 m = _mm_castsi128_ps (
        _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF)), _mm_set1_epi32 (0x3F800000)));
    const __m128 poly = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (m, _mm_set1_ps (-1.0f / 3)), _mm_set1_ps (2.0f)), m);
    return _mm_add_ps (_mm_cvtepi32_ps (e_int), _mm_sub_ps (poly, _mm_set1_ps (5.0f / 3)));
}

// 2^x ~ ((r / 3 + 2/3) r + 1) 2^n with n = floor (x) (nearest of x - 0.5), r = x - n; the 2^n
// goes straight into the exponent field. x is limited to +-100 first, which also turns a NaN
// into a tiny gain instead of a garbage exponent.
inline __m128 pow2_4 (__m128 x) noexcept
{
    x = _mm_min_ps (_mm_max_ps (x, _mm_set1_ps (-100.0f)), _mm_set1_ps (100.0f));
    const __m128i n = _mm_cvtps_epi32 (_mm_sub_ps (x, _mm_set1_ps (0.5f)));
    const __m128 r = _mm_sub_ps (x, _mm_cvtepi32_ps (n));
    const __m128 poly = _mm_add_ps (
        _mm_mul_ps (_mm_add_ps (_mm_mul_ps (r, _mm_set1_ps (1.0f / 3)), _mm_set1_ps (2.0f / 3)), r),
        _mm_set1_ps (1.0f));
    return _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (poly), _mm_slli_epi32 (n, 23)));
}

// Scalar 2^x of the coefficient formulas, floor taken as (nearest (2x - 0.5)) >> 1.
inline float pow2 (float x) noexcept
{
    x = std::fmin (std::fmax (x, -100.0f), 100.0f);
    const int32_t n = int32_t (std::lrintf (2 * x - 0.5f)) >> 1;
    const float r = x - float (n);
    const float poly = (r * (1.0f / 3) + 2.0f / 3) * r + 1.0f;
    uint32_t b;
    std::memcpy (&b, &poly, sizeof (b));
    b += uint32_t (n) << 23;
    float y;
    std::memcpy (&y, &b, sizeof (y));
    return y;
}

} // namespace compex_quick
} // namespace cpx
} // namespace pi
} // namespace vad
