// 4x up- and down-samplers for two channels at once: the two polyphase half-band stages of
// Oversampler4x.h with both paths of both channels in the four lanes of one SSE register
// (channel 0 path 0, channel 0 path 1, channel 1 path 0, channel 1 path 1). Each channel gets
// the samples the one-channel samplers give. The oversampled side is a lane buffer: one
// __m128 per oversampled sample, channel 0 in lane 0, channel 1 in lane 1, lanes 2 and 3 zero.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vad::pi::moog1
{

namespace os_lanes_detail
{

// One 2x stage of NC coefficients, both paths of two channels.
template <int NC>
class StageLanes
{
public:
    // Path 0 runs the even-indexed coefficients, path 1 the odd ones; path 1 is one section
    // short for an odd count, its lanes pass that section's input on unchanged.
    static constexpr int NS = (NC + 1) / 2;

    void set_coefs(const double coef_arr[])
    {
        for (int k = 0; k < NS; ++k)
        {
            const float c0 = float(coef_arr[2 * k]);
            const bool has1 = (2 * k + 1 < NC);
            const float c1 = has1 ? float(coef_arr[2 * k + 1]) : 0.0f;
            _coef[k] = _mm_setr_ps(c0, c1, c0, c1);
            _pass[k] = has1 ? _mm_setzero_ps() : _mm_castsi128_ps(_mm_setr_epi32(0, -1, 0, -1));
        }
        clear_buffers();
    }
    void clear_buffers()
    {
        for (int k = 0; k < NS; ++k)
        {
            _xm[k] = _mm_setzero_ps();
            _ym[k] = _mm_setzero_ps();
        }
    }
    // Sections y = (x - y1) a + x1 along each lane's path.
    __m128 run(__m128 x)
    {
        for (int k = 0; k < NS; ++k)
        {
            const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, _ym[k]), _coef[k]), _xm[k]);
            _xm[k] = x;
            _ym[k] = y;
            x = _mm_or_ps(_mm_and_ps(_pass[k], x), _mm_andnot_ps(_pass[k], y));
        }
        return x;
    }

private:
    __m128 _coef[NS];
    __m128 _pass[NS];
    __m128 _xm[NS];
    __m128 _ym[NS];
};

// {a0, a1, a2, a3} -> {a0 + a1, a0 + a1, a2 + a3, a2 + a3} times 0.5: each channel's
// half sum of its two paths.
inline __m128 half_sum_of_paths(__m128 r)
{
    const __m128 swapped = _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_mul_ps(_mm_set1_ps(0.5f), _mm_add_ps(r, swapped));
}

// {r0, r1, r2, r3} (channel 0 outputs 0, 1; channel 1 outputs 0, 1) -> two lane samples.
inline void split_outputs(__m128 r, __m128 &first, __m128 &second)
{
    const __m128 t = _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 2, 0));
    first = _mm_movelh_ps(t, _mm_setzero_ps());
    second = _mm_movehl_ps(_mm_setzero_ps(), t);
}

} // namespace os_lanes_detail

// 4x up-sampler: NC42 coefficients for the 2x -> 4x stage, NC21 for 1x -> 2x.
template <int NC42, int NC21>
class alignas(16) Upsampler4xLanes
{
public:
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
    }
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
    }
    // Writes 4 nbr_spl lane samples to dst from nbr_spl samples of src0 and src1 (src1 may be
    // null: channel 1 silent).
    void process_block(__m128 dst[], const float src0[], const float src1[], int nbr_spl)
    {
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float x1 = (src1 != nullptr) ? src1[i] : 0.0f;
            const __m128 x = _mm_setr_ps(src0[i], src0[i], x1, x1);
            const __m128 ab = _s21.run(x);  // {a0, b0, a1, b1}
            const __m128 a = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(2, 2, 0, 0));
            const __m128 b = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(3, 3, 1, 1));
            os_lanes_detail::split_outputs(_s42.run(a), dst[4 * i], dst[4 * i + 1]);
            os_lanes_detail::split_outputs(_s42.run(b), dst[4 * i + 2], dst[4 * i + 3]);
        }
    }

private:
    os_lanes_detail::StageLanes<NC42> _s42;
    os_lanes_detail::StageLanes<NC21> _s21;
};

// 4x down-sampler: NC42 coefficients for the 4x -> 2x stage, NC21 for 2x -> 1x.
template <int NC42, int NC21>
class alignas(16) Downsampler4xLanes
{
public:
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
    }
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
    }
    // Reads 4 nbr_spl lane samples and writes nbr_spl samples to dst0 and dst1 (dst1 may be
    // null: channel 1 dropped).
    void process_block(float dst0[], float dst1[], const __m128 src[], int nbr_spl)
    {
        // Lanes 0 and 2 of a stage's input take path 0 (the newer sample of the pair).
        const __m128 even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
        for (int i = 0; i < nbr_spl; ++i)
        {
            const __m128 *s = src + 4 * i;
            const __m128 a = os_lanes_detail::half_sum_of_paths(_s42.run(_mm_unpacklo_ps(s[1], s[0])));
            const __m128 b = os_lanes_detail::half_sum_of_paths(_s42.run(_mm_unpacklo_ps(s[3], s[2])));
            const __m128 ba = _mm_or_ps(_mm_and_ps(even, b), _mm_andnot_ps(even, a));
            const __m128 y = os_lanes_detail::half_sum_of_paths(_s21.run(ba));
            alignas(16) float v[4];
            _mm_store_ps(v, y);
            dst0[i] = v[0];
            if (dst1 != nullptr)
            {
                dst1[i] = v[2];
            }
        }
    }

private:
    os_lanes_detail::StageLanes<NC42> _s42;
    os_lanes_detail::StageLanes<NC21> _s21;
};

} // namespace vad::pi::moog1
