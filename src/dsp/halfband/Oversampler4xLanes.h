// 4x up- and down-samplers for two channels at once: the two polyphase half-band stages of
// Oversampler4x.h with both paths of both channels in the four lanes of one SSE register
// (channel 0 path 0, channel 0 path 1, channel 1 path 0, channel 1 path 1). Each channel gets
// the samples the one-channel samplers give, bit for bit.
//
// The oversampled side comes in two layouts:
// - lane samples: one __m128 per oversampled sample, channel 0 in lane 0, channel 1 in lane 1,
//   lanes 2 and 3 zero;
// - frames: two floats per oversampled sample, channel 0 then channel 1 (dst [2 k], dst [2 k + 1]),
//   so that a static curve shapes two frames per SSE register.
//
// The down-sampler can hold its input back by HOLD oversampled samples (os4x_align_len for the
// distortions and the ladder): see there.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vad::dsp::iir
{

/// The polyphase down-sampler computes each output from the newest input pair of each stage,
/// 3 samples at the oversampled rate ahead of the polyphase form the reported latency counts
/// (the 1 kHz group delay of path 0 of every stage, up and down: 4 base-rate samples at the
/// usual rates, while the real round trip is about 3.25). Holding the oversampled signal back by
/// 3 samples before down-sampling makes the real delay the reported one.
constexpr int os4x_align_len = 3;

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
            // Only the last section of an odd count has a pass-through path.
            if ((NC & 1) != 0 && k == NS - 1)
                x = _mm_or_ps(_mm_and_ps(_pass[k], x), _mm_andnot_ps(_pass[k], y));
            else
                x = y;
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

// {r0, r1, r2, r3} (channel 0 outputs 0, 1; channel 1 outputs 0, 1) -> the two frames in time
// order: {channel 0 output 0, channel 1 output 0, channel 0 output 1, channel 1 output 1}.
inline __m128 outputs_as_frames(__m128 r)
{
    return _mm_shuffle_ps(r, r, _MM_SHUFFLE(3, 1, 2, 0));
}

// One frame (two floats) as a lane sample, lanes 2 and 3 zero.
inline __m128 load_frame(const float *p)
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double *>(p)));
}

} // namespace os_lanes_detail

/// 4x up-sampler: NC42 coefficients for the 2x -> 4x stage, NC21 for 1x -> 2x.
template <int NC42, int NC21>
class alignas(16) Upsampler4xLanes
{
public:
    /// Stores both coefficient sets (as float) and clears the states.
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
    }
    /// Zeroes the states; the coefficients stay.
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
    }
    /// Writes 4 nbr_spl lane samples to dst from nbr_spl samples of src0 and src1 (src1 may be
    /// null: channel 1 silent).
    void process_block(__m128 dst[], const float src0[], const float src1[], int nbr_spl)
    {
        // The states run in locals: written to memory through the loop, every sample's
        // recurrence would wait for its own store to come back.
        auto s42 = _s42;
        auto s21 = _s21;
        for (int i = 0; i < nbr_spl; ++i)
        {
            __m128 f01, f23;
            up_one(s42, s21, src0[i], (src1 != nullptr) ? src1[i] : 0.0f, f01, f23);
            dst[4 * i] = _mm_movelh_ps(f01, _mm_setzero_ps());
            dst[4 * i + 1] = _mm_movehl_ps(_mm_setzero_ps(), f01);
            dst[4 * i + 2] = _mm_movelh_ps(f23, _mm_setzero_ps());
            dst[4 * i + 3] = _mm_movehl_ps(_mm_setzero_ps(), f23);
        }
        _s42 = s42;
        _s21 = s21;
    }
    /// Writes 4 nbr_spl frames (8 nbr_spl floats) to dst from nbr_spl samples of src0 and src1
    /// (src1 may be null: channel 1 silent).
    void process_block(float dst[], const float src0[], const float src1[], int nbr_spl)
    {
        auto s42 = _s42;
        auto s21 = _s21;
        for (int i = 0; i < nbr_spl; ++i)
        {
            __m128 f01, f23;
            up_one(s42, s21, src0[i], (src1 != nullptr) ? src1[i] : 0.0f, f01, f23);
            _mm_storeu_ps(dst + 8 * i, f01);
            _mm_storeu_ps(dst + 8 * i + 4, f23);
        }
        _s42 = s42;
        _s21 = s21;
    }

private:
    // One input sample per channel -> oversampled frames 0, 1 and 2, 3.
    static void up_one(os_lanes_detail::StageLanes<NC42> &s42, os_lanes_detail::StageLanes<NC21> &s21, float x0,
                       float x1, __m128 &f01, __m128 &f23)
    {
        const __m128 x = _mm_setr_ps(x0, x0, x1, x1);
        const __m128 ab = s21.run(x); // {a0, b0, a1, b1}
        const __m128 a = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 b = _mm_shuffle_ps(ab, ab, _MM_SHUFFLE(3, 3, 1, 1));
        f01 = os_lanes_detail::outputs_as_frames(s42.run(a));
        f23 = os_lanes_detail::outputs_as_frames(s42.run(b));
    }

    os_lanes_detail::StageLanes<NC42> _s42;
    os_lanes_detail::StageLanes<NC21> _s21;
};

/// 4x down-sampler: NC42 coefficients for the 4x -> 2x stage, NC21 for 2x -> 1x; the input is
/// held back by HOLD (0..4) oversampled samples, kept from one block to the next.
template <int NC42, int NC21, int HOLD = 0>
class alignas(16) Downsampler4xLanes
{
    static_assert(HOLD >= 0 && HOLD <= 4, "the hold fits within one group of four");

public:
    /// Stores both coefficient sets (as float) and clears the states.
    void set_coefs(const double coef_42[NC42], const double coef_21[NC21])
    {
        _s42.set_coefs(coef_42);
        _s21.set_coefs(coef_21);
        clear_hold();
    }
    /// Zeroes the states and the held samples; the coefficients stay.
    void clear_buffers()
    {
        _s42.clear_buffers();
        _s21.clear_buffers();
        clear_hold();
    }
    /// Reads 4 nbr_spl lane samples and writes nbr_spl samples to dst0 and dst1 (dst1 may be
    /// null: channel 1 dropped).
    void process_block(float dst0[], float dst1[], const __m128 src[], int nbr_spl)
    {
        process_any(dst0, dst1, nbr_spl, [src](int k) { return src[k]; });
    }
    /// Reads 4 nbr_spl frames (8 nbr_spl floats, as the up-sampler writes them) and writes
    /// nbr_spl samples to dst0 and dst1 (dst1 may be null: channel 1 dropped).
    void process_block(float dst0[], float dst1[], const float src[], int nbr_spl)
    {
        if (nbr_spl <= 0)
            return;
        if constexpr (HOLD == 0)
        {
            auto s42 = _s42;
            auto s21 = _s21;
            for (int i = 0; i < nbr_spl; ++i)
                down_frames(s42, s21, dst0, dst1, i, _mm_loadu_ps(src + 8 * i), _mm_loadu_ps(src + 8 * i + 4));
            _s42 = s42;
            _s21 = s21;
        }
        else
        {
            // Frame by frame: a 16-byte load across two frames written by 16-byte stores just
            // before would miss the store forwarding.
            process_any(dst0, dst1, nbr_spl, [src](int k) { return os_lanes_detail::load_frame(src + 2 * k); });
        }
    }

private:
    void clear_hold()
    {
        for (__m128 &v : _hold)
            v = _mm_setzero_ps();
    }

    // Any layout through a reader of lane sample k of the block (k >= 0).
    template <class Read>
    void process_any(float dst0[], float dst1[], int nbr_spl, Read read)
    {
        if (nbr_spl <= 0)
            return;
        const int n4 = 4 * nbr_spl;
        // The states run in locals (see the up-sampler).
        auto s42 = _s42;
        auto s21 = _s21;
        // The first group reads the held samples; the others read the block directly.
        auto at = [this, &read](int k) { return (k < 0) ? _hold[HOLD + k] : read(k); };
        down_one(s42, s21, dst0, dst1, 0, at(-HOLD), at(1 - HOLD), at(2 - HOLD), at(3 - HOLD));
        for (int i = 1; i < nbr_spl; ++i)
        {
            const int k = 4 * i - HOLD;
            down_one(s42, s21, dst0, dst1, i, read(k), read(k + 1), read(k + 2), read(k + 3));
        }
        _s42 = s42;
        _s21 = s21;
        for (int k = 0; k < HOLD; ++k)
            _hold[k] = read(n4 - HOLD + k);
    }

    // Four lane samples in time order -> output i.
    using S42 = os_lanes_detail::StageLanes<NC42>;
    using S21 = os_lanes_detail::StageLanes<NC21>;
    static void down_one(S42 &s42, S21 &s21, float dst0[], float dst1[], int i, __m128 s0, __m128 s1, __m128 s2,
                         __m128 s3)
    {
        // Lanes 0 and 2 of a stage's input take path 0 (the newer sample of the pair).
        down_pairs(s42, s21, dst0, dst1, i, _mm_unpacklo_ps(s1, s0), _mm_unpacklo_ps(s3, s2));
    }
    // Two pairs of frames {s0 c0, s0 c1, s1 c0, s1 c1} -> output i.
    static void down_frames(S42 &s42, S21 &s21, float dst0[], float dst1[], int i, __m128 f01, __m128 f23)
    {
        down_pairs(s42, s21, dst0, dst1, i, _mm_shuffle_ps(f01, f01, _MM_SHUFFLE(1, 3, 0, 2)),
                   _mm_shuffle_ps(f23, f23, _MM_SHUFFLE(1, 3, 0, 2)));
    }
    // Stage inputs {newer c0, older c0, newer c1, older c1} of both pairs -> output i.
    static void down_pairs(S42 &s42, S21 &s21, float dst0[], float dst1[], int i, __m128 p01, __m128 p23)
    {
        const __m128 even = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, -1, 0));
        const __m128 a = os_lanes_detail::half_sum_of_paths(s42.run(p01));
        const __m128 b = os_lanes_detail::half_sum_of_paths(s42.run(p23));
        const __m128 ba = _mm_or_ps(_mm_and_ps(even, b), _mm_andnot_ps(even, a));
        const __m128 y = os_lanes_detail::half_sum_of_paths(s21.run(ba));
        dst0[i] = _mm_cvtss_f32(y);
        if (dst1 != nullptr)
            dst1[i] = _mm_cvtss_f32(_mm_movehl_ps(y, y));
    }

    os_lanes_detail::StageLanes<NC42> _s42;
    os_lanes_detail::StageLanes<NC21> _s21;
    __m128 _hold[HOLD > 0 ? HOLD : 1];
};

} // namespace vad::dsp::iir
