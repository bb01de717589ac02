// The simple distortion's asymmetric polynomial waveshaper, four lanes at a time.
#pragma once

#include "dsp/halfband/VexEncoding.h"

#include <emmintrin.h>

#include <cmath>

namespace vad
{
namespace pi
{
namespace dist1
{

class DistoSimpleShaper
{
public:
    // Lowest output (at h = -0.125).
    static constexpr float _out_min = -0.0875f;
    // Highest output (at h = +0.125): 0.125 - 2^24/9 x 2^-27 - 0.025.
    static constexpr float _out_max = 0.125f - 1864135.125f / 134217728.0f - 0.025f;

    // h = clamp (x + 0.025, -1/8, 1/8); negative h: h + 4 h^2 - 0.025, else h - (2^24/9) h^9 -
    // 0.025. Both branches reach zero slope exactly at the clip points.
    static float process_sample (float x) noexcept
    {
        float h = x + 0.025f;
        h = (h < -0.125f) ? -0.125f : ((h > 0.125f) ? 0.125f : h);
        if (h != h)
        {
            h = 0.125f;
        }
        const float h2 = h * h;
        if (std::signbit (h))
        {
            return h + 4 * h2 - 0.025f;
        }
        const float h8 = (h2 * h2) * (h2 * h2);
        return h - 1864135.125f * (h8 * h) - 0.025f;
    }

    // process_sample's curve on four lanes (but for a NaN, see below).
    static __m128 process4 (__m128 x) noexcept
    {
        const __m128 v_ofs = _mm_set1_ps (0.025f);
        // max and min return their second operand for a NaN: a NaN input ends at -1/8 here
        // (process_sample takes +1/8).
        __m128 h = _mm_add_ps (x, v_ofs);
        h = _mm_min_ps (_mm_max_ps (h, _mm_set1_ps (-0.125f)), _mm_set1_ps (0.125f));
        // Sign bit set (the shift copies it into every bit): the quadratic branch, taken as
        // y_pos with the bits where the two branches differ flipped.
        const __m128 neg = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (h), 31));
        const __m128 h2 = _mm_mul_ps (h, h);
        const __m128 h4 = _mm_mul_ps (h2, h2);
        const __m128 h9 = _mm_mul_ps (_mm_mul_ps (h4, h4), h);
        const __m128 y_neg = _mm_add_ps (h, _mm_mul_ps (_mm_set1_ps (4.0f), h2));
        const __m128 y_pos = _mm_sub_ps (h, _mm_mul_ps (_mm_set1_ps (1864135.125f), h9));
        const __m128 y = _mm_xor_ps (y_pos, _mm_and_ps (neg, _mm_xor_ps (y_neg, y_pos)));
        return _mm_sub_ps (y, v_ofs);
    }

    // buf [0 .. n-1] in place, n a multiple of 4, buf 16-byte aligned.
    static void process_block (float* buf, int n) noexcept
    {
        if (dsp::vex_enabled)
            process_block_vex (buf, n);
        else
            process_block_sse2 (buf, n);
    }

private:
    // The loop's two builds (dsp/halfband/VexEncoding.h).
    [[gnu::noinline]] static void process_block_sse2 (float* buf, int n) noexcept
    {
        process_block_with (buf, n);
    }
    [[gnu::noinline, gnu::target ("avx")]] static void process_block_vex (float* buf, int n) noexcept
    {
        process_block_with (buf, n);
    }
    [[gnu::always_inline]] static void process_block_with (float* buf, int n) noexcept
    {
        // Two registers per turn (half the loop's own instructions).
        int i = 0;
        for (; i + 8 <= n; i += 8)
        {
            const __m128 a = process4 (_mm_load_ps (buf + i));
            const __m128 b = process4 (_mm_load_ps (buf + i + 4));
            _mm_store_ps (buf + i, a);
            _mm_store_ps (buf + i + 4, b);
        }
        if (i < n)
        {
            _mm_store_ps (buf + i, process4 (_mm_load_ps (buf + i)));
        }
    }
};

} // namespace dist1
} // namespace pi
} // namespace vad
