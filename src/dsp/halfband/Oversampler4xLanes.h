// 4x up- and down-samplers for two channels at once: the two polyphase half-band stages of
// Oversampler4x.h with both paths of both channels in the four lanes of one SSE register. Each
// channel gets the samples the one-channel samplers give, bit for bit.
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

#include "dsp/halfband/VexEncoding.h"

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

// One 2x stage of NC coefficients for two channels. Each path takes one half of the register,
// channel 0 in its low lane and channel 1 in its high lane: with path 0 low, {c0 p0, c1 p0,
// c0 p1, c1 p1}. A path's output is then a half that moves as one 64-bit piece, and a frame
// (both channels of one sample) is such a half.
//
// Path 0 runs the even-indexed coefficients, path 1 the odd ones. For an odd count path 1 is
// one section short: the last section runs in its half too (coefficient 0), and the path's output
// is taken before it instead.
template <int NC, bool P0_LOW>
class StageLanes
{
    static_assert(NC >= 1, "a stage has at least one coefficient");

public:
    static constexpr int NS = (NC + 1) / 2;

    // The recursion of the sections y = (x - y1) a + x1. Section k's previous input is section
    // k - 1's previous output, so the chain keeps only its own previous input and the outputs.
    struct State
    {
        __m128 x1;
        __m128 y[NS];

        // Element by element: copied back as one aggregate, a local state got a stack image
        // that every sample stored into.
        void assign(const State& other)
        {
            x1 = other.x1;
            for (int k = 0; k < NS; ++k)
                y[k] = other.y[k];
        }
        // One sample through every section.
        void run(const __m128 coef[], __m128 x)
        {
            __m128 x_prev = x1;
            x1 = x;
            for (int k = 0; k < NS; ++k)
            {
                const __m128 yk = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, y[k]), coef[k]), x_prev);
                x_prev = y[k];
                y[k] = yk;
                x = yk;
            }
        }
        // The register whose path-0 half holds path 0's output of the last sample.
        __m128 out_p0() const { return y[NS - 1]; }
        // The register whose path-1 half holds path 1's output of the last sample.
        __m128 out_p1() const
        {
            if constexpr ((NC & 1) == 0)
                return y[NS - 1];
            else if constexpr (NS >= 2)
                return y[NS - 2];
            else
                return x1;
        }
    };

    void set_coefs(const double coef_arr[])
    {
        for (int k = 0; k < NS; ++k)
        {
            const float c0 = float(coef_arr[2 * k]);
            const float c1 = (2 * k + 1 < NC) ? float(coef_arr[2 * k + 1]) : 0.0f;
            _coef[k] = P0_LOW ? _mm_setr_ps(c0, c0, c1, c1) : _mm_setr_ps(c1, c1, c0, c0);
        }
        clear_buffers();
    }
    void clear_buffers()
    {
        _state.x1 = _mm_setzero_ps();
        for (__m128& v : _state.y)
            v = _mm_setzero_ps();
    }
    const __m128* coefs() const { return _coef; }
    State& state() { return _state; }

private:
    __m128 _coef[NS];
    State _state;
};

// Lanes of v in the order given (from lane 3 down to lane 0, as _MM_SHUFFLE): a copy and a
// shuffle in one instruction.
template <int L3, int L2, int L1, int L0>
inline __m128 shuffle(__m128 v)
{
    return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(L3, L2, L1, L0)));
}

// Two floats into the low half, the high half zero.
inline __m128 load_2(const float* p)
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// {lo of v, 0, 0}.
inline __m128 low_alone(__m128 v)
{
    return _mm_castsi128_ps(_mm_move_epi64(_mm_castps_si128(v)));
}

// {hi of v, 0, 0}.
inline __m128 high_alone(__m128 v)
{
    return _mm_castpd_ps(_mm_unpackhi_pd(_mm_castps_pd(v), _mm_setzero_pd()));
}

// {lo of a, hi of b}.
inline __m128 low_high(__m128 a, __m128 b)
{
    return _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0));
}

// Lane samples k and k + 1 as a stage input: {sample k + 1, sample k}, the newer one low.
inline __m128 lane_pair(const __m128* src, int k)
{
    return _mm_loadh_pi(src[k + 1], reinterpret_cast<const __m64*>(src + k));
}

// Frames k and k + 1 as a stage input: {frame k + 1, frame k}. Two 8-byte loads, each within
// one earlier store (the up-sampler stores frame by frame, a shaper two frames at once): a
// 16-byte load across two frames written just before would miss the store forwarding.
inline __m128 frame_pair(const float* src, int k)
{
    return _mm_loadh_pi(load_2(src + 2 * k + 2), reinterpret_cast<const __m64*>(src + 2 * k));
}

// One frame (two floats) as a lane sample, lanes 2 and 3 zero.
inline __m128 load_frame(const float* p)
{
    return load_2(p);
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
        run(src0, src1, nbr_spl, [dst](int i, __m128 y_a0, __m128 y_a1, __m128 y_b0, __m128 y_b1) {
            using namespace os_lanes_detail;
            dst[4 * i] = low_alone(y_a0);
            dst[4 * i + 1] = high_alone(y_a1);
            dst[4 * i + 2] = low_alone(y_b0);
            dst[4 * i + 3] = high_alone(y_b1);
        });
    }
    /// Writes 4 nbr_spl frames (8 nbr_spl floats) to dst from nbr_spl samples of src0 and src1
    /// (src1 may be null: channel 1 silent).
    void process_block(float dst[], const float src0[], const float src1[], int nbr_spl)
    {
        run(src0, src1, nbr_spl, [dst](int i, __m128 y_a0, __m128 y_a1, __m128 y_b0, __m128 y_b1) {
            // Frame by frame: the halves go straight to memory, with no shuffle to join them.
            float* d = dst + 8 * i;
            _mm_storel_pi(reinterpret_cast<__m64*>(d), y_a0);
            _mm_storeh_pi(reinterpret_cast<__m64*>(d + 2), y_a1);
            _mm_storel_pi(reinterpret_cast<__m64*>(d + 4), y_b0);
            _mm_storeh_pi(reinterpret_cast<__m64*>(d + 6), y_b1);
        });
    }

private:
    using S42 = os_lanes_detail::StageLanes<NC42, true>;
    using S21 = os_lanes_detail::StageLanes<NC21, true>;

    // Runs both stages over the block; write (i, a0, a1, b0, b1) gets input i's oversampled
    // samples 0, 1 (from the 2x sample a) and 2, 3 (from b) as the low halves of a0 and b0 and
    // the high halves of a1 and b1.
    template <class Write>
    void run(const float src0[], const float src1[], int nbr_spl, Write write)
    {
        if (nbr_spl <= 0)
            return;
        const bool two = (src1 != nullptr);
        if (vex_enabled)
            two ? run_vex<true>(src0, src1, nbr_spl, write) : run_vex<false>(src0, src1, nbr_spl, write);
        else
            two ? run_sse2<true>(src0, src1, nbr_spl, write) : run_sse2<false>(src0, src1, nbr_spl, write);
    }
    // The loop's two builds (VexEncoding.h), out of line: inlined into a large caller, the
    // states may end up in memory.
    template <bool TWO, class Write>
    [[gnu::noinline]] void run_sse2(const float src0[], const float src1[], int nbr_spl, Write write)
    {
        run_with<TWO>(src0, src1, nbr_spl, write);
    }
    template <bool TWO, class Write>
    [[gnu::noinline, gnu::target("avx")]] void run_vex(const float src0[], const float src1[], int nbr_spl,
                                                        Write write)
    {
        run_with<TWO>(src0, src1, nbr_spl, write);
    }
    template <bool TWO, class Write>
    [[gnu::always_inline]] void run_with(const float src0[], const float src1[], int nbr_spl, Write write)
    {
        using os_lanes_detail::shuffle;
        // The states run in locals: written to memory through the loop, every sample's
        // recurrence would wait for its own store to come back.
        typename S42::State s42 = _s42.state();
        typename S21::State s21 = _s21.state();
        const __m128* c42 = _s42.coefs();
        const __m128* c21 = _s21.coefs();
        // x: {x c0, x c1, x c0, x c1}, both paths of both channels.
        auto one = [&](int i, __m128 x) {
            s21.run(c21, x);
            // The 2x samples a (path 0) and b (path 1), each in both halves.
            const __m128 a = shuffle<1, 0, 1, 0>(s21.out_p0());
            const __m128 b = shuffle<3, 2, 3, 2>(s21.out_p1());
            s42.run(c42, a);
            const __m128 y_a0 = s42.out_p0();
            const __m128 y_a1 = s42.out_p1();
            s42.run(c42, b);
            write(i, y_a0, y_a1, s42.out_p0(), s42.out_p1());
        };
        // Two samples per turn, an odd one first.
        int i = 0;
        if ((nbr_spl & 1) != 0)
        {
            __m128 x = _mm_load_ss(src0);
            if constexpr (TWO)
                x = _mm_unpacklo_ps(x, _mm_load_ss(src1));
            one(i++, _mm_movelh_ps(x, x));
        }
        for (; i < nbr_spl; i += 2)
        {
            // {x0 c0, x1 c0, ...} and {x0 c1, x1 c1, ...} -> {x0 c0, x0 c1, x1 c0, x1 c1}.
            __m128 x = os_lanes_detail::load_2(src0 + i);
            if constexpr (TWO)
            {
                x = _mm_unpacklo_ps(x, os_lanes_detail::load_2(src1 + i));
                one(i, shuffle<1, 0, 1, 0>(x));
                one(i + 1, shuffle<3, 2, 3, 2>(x));
            }
            else
            {
                // {x0, x1, 0, 0}.
                one(i, shuffle<2, 0, 2, 0>(x));
                one(i + 1, shuffle<2, 1, 2, 1>(x));
            }
        }
        _s42.state().assign(s42);
        _s21.state().assign(s21);
    }

    S42 _s42;
    S21 _s21;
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
        process_any(
            dst0, dst1, nbr_spl, [src](int k) { return src[k]; },
            [src](int k) { return os_lanes_detail::lane_pair(src, k); });
    }
    /// Reads 4 nbr_spl frames (8 nbr_spl floats, as the up-sampler writes them) and writes
    /// nbr_spl samples to dst0 and dst1 (dst1 may be null: channel 1 dropped).
    void process_block(float dst0[], float dst1[], const float src[], int nbr_spl)
    {
        process_any(
            dst0, dst1, nbr_spl, [src](int k) { return os_lanes_detail::load_frame(src + 2 * k); },
            [src](int k) { return os_lanes_detail::frame_pair(src, k); });
    }

private:
    using S42 = os_lanes_detail::StageLanes<NC42, true>;
    // Path 1 low: the half sums of the 4x -> 2x stage come out in that order (see down_pairs).
    using S21 = os_lanes_detail::StageLanes<NC21, false>;

    void clear_hold()
    {
        for (__m128& v : _hold)
            v = _mm_setzero_ps();
    }

    // Any layout through a reader of lane sample k of the block (k >= 0, a lane sample with
    // channels 0 and 1 in its low half) and a reader of the pair k, k + 1 (see lane_pair).
    template <class Read, class ReadPair>
    void process_any(float dst0[], float dst1[], int nbr_spl, Read read, ReadPair read_pair)
    {
        if (nbr_spl <= 0)
            return;
        const bool two = (dst1 != nullptr);
        if (vex_enabled)
            two ? process_vex<true>(dst0, dst1, nbr_spl, read, read_pair)
                : process_vex<false>(dst0, dst1, nbr_spl, read, read_pair);
        else
            two ? process_sse2<true>(dst0, dst1, nbr_spl, read, read_pair)
                : process_sse2<false>(dst0, dst1, nbr_spl, read, read_pair);
    }
    // The loop's two builds, out of line, as the up-sampler's.
    template <bool TWO, class Read, class ReadPair>
    [[gnu::noinline]] void process_sse2(float dst0[], float dst1[], int nbr_spl, Read read,
                                        ReadPair read_pair)
    {
        process_with<TWO>(dst0, dst1, nbr_spl, read, read_pair);
    }
    template <bool TWO, class Read, class ReadPair>
    [[gnu::noinline, gnu::target("avx")]] void process_vex(float dst0[], float dst1[], int nbr_spl, Read read,
                                                            ReadPair read_pair)
    {
        process_with<TWO>(dst0, dst1, nbr_spl, read, read_pair);
    }
    template <bool TWO, class Read, class ReadPair>
    [[gnu::always_inline]] void process_with(float dst0[], float dst1[], int nbr_spl, Read read,
                                             ReadPair read_pair)
    {
        const __m128* c42 = _s42.coefs();
        const __m128* c21 = _s21.coefs();
        const __m128 half = _mm_set1_ps(0.5f);
        // Output i from the sums of both channels in lanes 0 and 1.
        auto store = [dst0, dst1, half](int i, __m128 sum) {
            const __m128 y = _mm_mul_ps(half, sum);
            dst0[i] = _mm_cvtss_f32(y);
            if constexpr (TWO)
                dst1[i] = _mm_cvtss_f32(os_lanes_detail::shuffle<1, 1, 1, 1>(y));
        };
        // The first group reads the held samples, on the states in place; the others read the
        // block directly.
        auto at = [this, &read](int k) { return (k < 0) ? _hold[HOLD + k] : read(k); };
        store(0, down_pairs(_s42.state(), _s21.state(), c42, c21, _mm_movelh_ps(at(1 - HOLD), at(-HOLD)),
                            _mm_movelh_ps(at(3 - HOLD), at(2 - HOLD))));
        // The states run in locals (see the up-sampler).
        typename S42::State s42 = _s42.state();
        typename S21::State s21 = _s21.state();
        auto sum_of = [&](int i) {
            const int k = 4 * i - HOLD;
            return down_pairs(s42, s21, c42, c21, read_pair(k), read_pair(k + 2));
        };
        // Two outputs per turn, an odd one first: {i c0, i + 1 c0, i c1, i + 1 c1} halves in
        // one product and goes out as two 8-byte stores.
        int i = 1;
        if ((nbr_spl & 1) == 0)
        {
            store(i, sum_of(i));
            ++i;
        }
        for (; i < nbr_spl; i += 2)
        {
            const __m128 sum_0 = sum_of(i);
            const __m128 y = _mm_mul_ps(half, _mm_unpacklo_ps(sum_0, sum_of(i + 1)));
            _mm_storel_pi(reinterpret_cast<__m64*>(dst0 + i), y);
            if constexpr (TWO)
                _mm_storeh_pi(reinterpret_cast<__m64*>(dst1 + i), y);
        }
        _s42.state().assign(s42);
        _s21.state().assign(s21);
        const int n4 = 4 * nbr_spl;
        for (int k = 0; k < HOLD; ++k)
            _hold[k] = read(n4 - HOLD + k);
    }

    // Stage inputs {newer c0, newer c1, older c0, older c1} of both pairs -> path 0 + path 1 of
    // the output of both channels, in lanes 0 and 1.
    static __m128 down_pairs(typename S42::State& s42, typename S21::State& s21, const __m128* c42,
                             const __m128* c21, __m128 p_a, __m128 p_b)
    {
        const __m128 half = _mm_set1_ps(0.5f);
        s42.run(c42, p_a);
        const __m128 a0 = s42.out_p0();
        const __m128 a1 = s42.out_p1();
        s42.run(c42, p_b);
        // The 2x stage's path 1 takes the older sample a, as (path 1 + path 0) / 2; path 0
        // takes b, as (path 0 + path 1) / 2. Both half sums in one: {a p1, b p0} + {a p0, b p1}.
        const __m128 first = _mm_shuffle_ps(a1, s42.out_p0(), _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 second = os_lanes_detail::low_high(a0, s42.out_p1());
        s21.run(c21, _mm_mul_ps(half, _mm_add_ps(first, second)));
        // Path 0 from the high half, into a register free by now.
        return _mm_add_ps(_mm_movehl_ps(first, s21.out_p0()), s21.out_p1());
    }

    S42 _s42;
    S21 _s21;
    __m128 _hold[HOLD > 0 ? HOLD : 1];
};

} // namespace vad::dsp::iir
