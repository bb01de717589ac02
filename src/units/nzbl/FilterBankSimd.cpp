#include "units/nzbl/FilterBankSimd.h"

#include "dsp/mix/Align.h"
#include "units/scheme/SchemeMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace vad::pi::nzbl
{

namespace filter_bank_detail
{
// Crossover frequencies by their place in the tree.
enum Split
{
    Split_1000 = 0,
    Split_250,
    Split_4000,
    Split_125,
    Split_500,
    Split_2000,
    Split_8000
};
constexpr float _split_freq[FilterBankSimd::_nbr_split] = { 1000, 250, 4000, 125, 500, 2000, 8000 };
// Envelope reference frequency of each band.
constexpr float _env_ref_freq[FilterBankSimd::_nbr_bands] = { 30, 125, 250, 500, 1000, 2000, 4000, 8000 };
// Highest share of the rate a crossover may be designed at.
constexpr float _max_freq_ratio = 0.49f;
// Place of each band in the analysis's eight sums per segment.
constexpr int _band_lane[FilterBankSimd::_nbr_bands] = { 0, 2, 1, 3, 4, 6, 5, 7 };

// (1 - c)^n by repeated squaring.
inline float pow_int (float v, int n) noexcept
{
    float r = 1;
    while (n > 0)
    {
        if (n & 1)
            r *= v;
        v *= v;
        n >>= 1;
    }
    return r;
}

// A second-order all-pass on every lane followed by a first-order one, both kept: y is the
// second-order output, f the first-order one. The callers read lanes 0 and 1 of y and lanes 2
// and 3 of f, the lanes a mask would select.
inline void run_stage (FilterBankSimd::Stage& s, __m128 x, __m128& y_out, __m128& f_out) noexcept
{
    // Second order: y = a2 (x - y2) + a1 (x1 - y1) + x2.
    const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (s.a2, _mm_sub_ps (x, s.y2)), _mm_mul_ps (s.a1, _mm_sub_ps (s.x1, s.y1))),
                                 s.x2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    // First order: f = c (y - f1) + y1_prev.
    const __m128 f = _mm_add_ps (_mm_mul_ps (s.c, _mm_sub_ps (y, s.fy1)), s.fx1);
    s.fx1 = y;
    s.fy1 = f;
    y_out = y;
    f_out = f;
}

template <int A, int B, int C, int D>
inline __m128 shuffle (__m128 v) noexcept
{
    return _mm_shuffle_ps (v, v, _MM_SHUFFLE (D, C, B, A));
}

// Number of levels of the splitting tree (stages 7 and 8 share the last one).
constexpr int _nbr_levels = 7;

// Second order only, for the stages without first-order lanes.
inline __m128 run_stage_so (FilterBankSimd::Stage& s, __m128 x) noexcept
{
    const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (s.a2, _mm_sub_ps (x, s.y2)), _mm_mul_ps (s.a1, _mm_sub_ps (s.x1, s.y1))),
                                 s.x2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    return y;
}

// The eight band samples of one sample j of the last level: lo = [band 0, band 2, band 1,
// band 3], hi = [band 4, band 6, band 5, band 7].
inline __attribute__ ((always_inline)) void store_bands_at (float* const* out, int j, __m128 lo4, __m128 hi4) noexcept
{
    alignas (16) float l4[4], h4[4];
    _mm_store_ps (l4, lo4);
    _mm_store_ps (h4, hi4);
    out[0][j] = l4[0];
    out[2][j] = l4[1];
    out[1][j] = l4[2];
    out[3][j] = l4[3];
    out[4][j] = h4[0];
    out[6][j] = h4[1];
    out[5][j] = h4[2];
    out[7][j] = h4[3];
}

// Four samples of the last level's outputs, turned into four samples of each band.
inline __attribute__ ((always_inline)) void store_bands_4_at (float* const* out, int j, __m128 lo0, __m128 lo1, __m128 lo2, __m128 lo3,
                                                      __m128 hi0, __m128 hi1, __m128 hi2, __m128 hi3) noexcept
{
    _MM_TRANSPOSE4_PS (lo0, lo1, lo2, lo3);
    _MM_TRANSPOSE4_PS (hi0, hi1, hi2, hi3);
    _mm_store_ps (out[0] + j, lo0);
    _mm_store_ps (out[2] + j, lo1);
    _mm_store_ps (out[1] + j, lo2);
    _mm_store_ps (out[3] + j, lo3);
    _mm_store_ps (out[4] + j, hi0);
    _mm_store_ps (out[6] + j, hi1);
    _mm_store_ps (out[5] + j, hi2);
    _mm_store_ps (out[7] + j, hi3);
}

// The band buffers and each segment's sums of squares (as run_last gives them) from the last
// level's outputs [lo4, hi4] per sample.
inline void spread_last (const float* last, float* const* out, int nbr_spl, float seg_sum[]) noexcept
{
    for (int pos = 0, seg = 0; pos < nbr_spl; pos += FilterBankSimd::_seg_len, ++seg)
    {
        const int end = std::min (pos + FilterBankSimd::_seg_len, nbr_spl);
        __m128 sum_lo = _mm_setzero_ps();
        __m128 sum_hi = _mm_setzero_ps();
        const auto take = [last, &sum_lo, &sum_hi] (int j, __m128& lo4, __m128& hi4) {
            lo4 = _mm_load_ps (last + 8 * j);
            hi4 = _mm_load_ps (last + 8 * j + 4);
            sum_lo = _mm_add_ps (sum_lo, _mm_mul_ps (lo4, lo4));
            sum_hi = _mm_add_ps (sum_hi, _mm_mul_ps (hi4, hi4));
        };
        int j = pos;
        for (; j + 4 <= end; j += 4)
        {
            __m128 l0, l1, l2, l3, h0, h1, h2, h3;
            take (j, l0, h0);
            take (j + 1, l1, h1);
            take (j + 2, l2, h2);
            take (j + 3, l3, h3);
            store_bands_4_at (out, j, l0, l1, l2, l3, h0, h1, h2, h3);
        }
        for (; j < end; ++j)
        {
            __m128 lo4, hi4;
            take (j, lo4, hi4);
            store_bands_at (out, j, lo4, hi4);
        }
        _mm_storeu_ps (seg_sum + 8 * seg, sum_lo);
        _mm_storeu_ps (seg_sum + 8 * seg + 4, sum_hi);
    }
}

// The bank's sections, the values handed from each level to the next, and the block buffers
// between the passes. A pass runs the levels FIRST..LAST skewed: in step i, level k works on
// sample i - (k - FIRST) from what level k - 1 left in the step before, so a step carries no
// chain through its levels and they overlap.
struct BankPipe
{
    std::array<FilterBankSimd::Stage, FilterBankSimd::_nbr_stages> st;
    __m128 p[_nbr_levels];
    const float* src;
    float* const* out;
    float* mid;

    template <int FIRST, int LAST, int K>
    inline __attribute__ ((always_inline)) __m128 input (int i) const noexcept
    {
        if constexpr (K != FIRST)
            return p[K];
        else if constexpr (K == 0)
            return _mm_set1_ps (0.125f * src[i]);
        else
            return _mm_load_ps (mid + 4 * i);
    }

    template <int FIRST, int LAST, int K>
    inline __attribute__ ((always_inline)) void output (int j, __m128 v) noexcept
    {
        if constexpr (K == LAST)
            _mm_store_ps (mid + 4 * j, v);
        else
            p[K + 1] = v;
    }

    // Stage 7 on [LL, LH, LL, LH], stage 8 on [HL, HH, HL, HH]; lo = [band 0, band 2, band 1,
    // band 3], hi = [band 4, band 6, band 5, band 7].
    inline __attribute__ ((always_inline)) void last_level (__m128 x, __m128& lo4, __m128& hi4) noexcept
    {
        const __m128 sign = _mm_setr_ps (1, 1, -1, -1);
        __m128 ly, lf, hy, hf;
        run_stage (st[6], shuffle<0, 2, 0, 2> (x), ly, lf);
        run_stage (st[7], shuffle<1, 3, 1, 3> (x), hy, hf);
        lo4 = _mm_add_ps (_mm_movelh_ps (ly, ly), _mm_mul_ps (_mm_movehl_ps (lf, lf), sign));
        hi4 = _mm_add_ps (_mm_movelh_ps (hy, hy), _mm_mul_ps (_mm_movehl_ps (hf, hf), sign));
    }

    inline __attribute__ ((always_inline)) void store_bands (int j, __m128 lo4, __m128 hi4) const noexcept
    {
        store_bands_at (out, j, lo4, hi4);
    }

    template <int FIRST, int LAST, int K>
    inline __attribute__ ((always_inline)) void level (int i, int lo, int hi) noexcept
    {
        if constexpr (FIRST <= K && K <= LAST)
        {
            if (!(lo <= K && K <= hi))
                return;
            const int j = i - (K - FIRST);
            const __m128 x = input<FIRST, LAST, K> (j);
            const __m128 sign = _mm_setr_ps (1, 1, -1, -1);
            if constexpr (K == 0)
            {
                // Stage 1: [P, -, Q, -] -> [L, -, H, -]; L and H then go through their
                // compensation sections on lanes 0 and 2.
                __m128 y, f;
                run_stage (st[0], x, y, f);
                output<FIRST, LAST, K> (j, _mm_add_ps (shuffle<0, 0, 0, 0> (y), _mm_mul_ps (shuffle<2, 2, 2, 2> (f), sign)));
            }
            else if constexpr (K == 1 || K == 2)
                output<FIRST, LAST, K> (j, run_stage_so (st[size_t (K)], x));
            else if constexpr (K == 3)
                output<FIRST, LAST, K> (j, shuffle<0, 2, 0, 2> (run_stage_so (st[3], x)));
            else if constexpr (K == 4)
            {
                // Stage 5 on [L, H, L, H] -> [LL, HL, LH, HH].
                __m128 y, f;
                run_stage (st[4], x, y, f);
                output<FIRST, LAST, K> (j, _mm_add_ps (_mm_movelh_ps (y, y), _mm_mul_ps (_mm_movehl_ps (f, f), sign)));
            }
            else if constexpr (K == 5)
                output<FIRST, LAST, K> (j, run_stage_so (st[5], x));
            else
            {
                __m128 lo4, hi4;
                last_level (x, lo4, hi4);
                store_bands (j, lo4, hi4);
            }
        }
    }

    // Step i of the pass: levels lo..hi (of FIRST..LAST) are active. The deepest goes first so
    // that each level reads what its predecessor left in the step before.
    template <int FIRST, int LAST>
    inline __attribute__ ((always_inline)) void step (int i, int lo, int hi) noexcept
    {
        level<FIRST, LAST, 6> (i, lo, hi);
        level<FIRST, LAST, 5> (i, lo, hi);
        level<FIRST, LAST, 4> (i, lo, hi);
        level<FIRST, LAST, 3> (i, lo, hi);
        level<FIRST, LAST, 2> (i, lo, hi);
        level<FIRST, LAST, 1> (i, lo, hi);
        level<FIRST, LAST, 0> (i, lo, hi);
    }

    inline __attribute__ ((always_inline)) void store_bands_4 (int j, __m128 lo0, __m128 lo1, __m128 lo2, __m128 lo3, __m128 hi0,
                                                              __m128 hi1, __m128 hi2, __m128 hi3) const noexcept
    {
        store_bands_4_at (out, j, lo0, lo1, lo2, lo3, hi0, hi1, hi2, hi3);
    }

    inline __attribute__ ((always_inline)) void last_level_sum (int j, __m128& sum_lo, __m128& sum_hi, __m128& lo4, __m128& hi4) noexcept
    {
        last_level (_mm_load_ps (mid + 4 * j), lo4, hi4);
        sum_lo = _mm_add_ps (sum_lo, _mm_mul_ps (lo4, lo4));
        sum_hi = _mm_add_ps (sum_hi, _mm_mul_ps (hi4, hi4));
    }

    // The last level on samples pos..end - 1 (pos a multiple of 4: the band buffers are aligned),
    // adding the squares of the bands to sum_lo and sum_hi sample by sample.
    inline __attribute__ ((always_inline)) void run_last_seg (int pos, int end, __m128& sum_lo, __m128& sum_hi) noexcept
    {
        int j = pos;
        for (; j + 4 <= end; j += 4)
        {
            __m128 l0, l1, l2, l3, h0, h1, h2, h3;
            last_level_sum (j, sum_lo, sum_hi, l0, h0);
            last_level_sum (j + 1, sum_lo, sum_hi, l1, h1);
            last_level_sum (j + 2, sum_lo, sum_hi, l2, h2);
            last_level_sum (j + 3, sum_lo, sum_hi, l3, h3);
            store_bands_4 (j, l0, l1, l2, l3, h0, h1, h2, h3);
        }
        for (; j < end; ++j)
        {
            __m128 lo4, hi4;
            last_level_sum (j, sum_lo, sum_hi, lo4, hi4);
            store_bands (j, lo4, hi4);
        }
    }

    // The last level on every sample of the block, with each 64-sample segment's sums of
    // squares per band in seg_sum (8 per segment, bands in the order 0, 2, 1, 3, 4, 6, 5, 7).
    void run_last (int nbr_spl, float seg_sum[]) noexcept
    {
        for (int pos = 0, seg = 0; pos < nbr_spl; pos += FilterBankSimd::_seg_len, ++seg)
        {
            const int end = std::min (pos + FilterBankSimd::_seg_len, nbr_spl);
            __m128 sum_lo = _mm_setzero_ps();
            __m128 sum_hi = _mm_setzero_ps();
            run_last_seg (pos, end, sum_lo, sum_hi);
            _mm_storeu_ps (seg_sum + 8 * seg, sum_lo);
            _mm_storeu_ps (seg_sum + 8 * seg + 4, sum_hi);
        }
    }

    template <int FIRST, int LAST>
    void run_pass (int nbr_spl) noexcept
    {
        constexpr int depth = LAST - FIRST;
        const int nbr_steps = nbr_spl + depth;
        const int full_beg = std::min (depth, nbr_steps);
        const int full_end = std::max (full_beg, nbr_spl);
        const auto edge = [this, nbr_spl, depth] (int i) {
            step<FIRST, LAST> (i, FIRST + std::max (0, i - nbr_spl + 1), FIRST + std::min (i, depth));
        };
        for (int i = 0; i < full_beg; ++i)
            edge (i);
        for (int i = full_beg; i < full_end; ++i)
            step<FIRST, LAST> (i, FIRST, LAST);
        for (int i = full_end; i < nbr_steps; ++i)
            edge (i);
    }
};

// The first four stages use lanes 0 and 2 only; a pair of channels shares them, channel a on
// lanes 0 and 2 and channel b on lanes 1 and 3. [a0, b0, a2, b2] from a and b:
inline __m128 pair_lanes (__m128 a, __m128 b) noexcept
{
    return _mm_movelh_ps (_mm_unpacklo_ps (a, b), _mm_unpackhi_ps (a, b));
}

// Lanes 0 and 2 of a (or b, with ODD) replaced by what the pair holds for that channel; the other
// two lanes of the channel's own vector stay.
template <bool ODD>
inline __m128 unpair_lanes (__m128 pair, __m128 own) noexcept
{
    const __m128 t = ODD ? _mm_shuffle_ps (pair, own, _MM_SHUFFLE (3, 1, 3, 1)) : _mm_shuffle_ps (pair, own, _MM_SHUFFLE (3, 1, 2, 0));
    return shuffle<0, 2, 1, 3> (t);
}

// One step of a second-order all-pass, y = a2 (x - y2) + a1 (x1 - y1) + x2, and of the
// first-order one after it, f = c (y - f1) + y1 (y1: the second-order output one step back).
inline __m128 so_step (const FilterBankSimd::Stage& s, __m128 x, __m128 x1, __m128 x2, __m128 y1, __m128 y2) noexcept
{
    return _mm_add_ps (_mm_add_ps (_mm_mul_ps (s.a2, _mm_sub_ps (x, y2)), _mm_mul_ps (s.a1, _mm_sub_ps (x1, y1))), x2);
}

inline __m128 fo_step (const FilterBankSimd::Stage& s, __m128 y, __m128 y1, __m128 f1) noexcept
{
    return _mm_add_ps (_mm_mul_ps (s.c, _mm_sub_ps (y, f1)), y1);
}

// [lo + hi, lo - hi] of a lane-pair stage: lanes 0 and 1 of y plus or minus lanes 2 and 3 of f.
inline __m128 pair_sum_diff (__m128 y, __m128 f) noexcept
{
    return _mm_add_ps (_mm_movelh_ps (y, y), _mm_mul_ps (_mm_movehl_ps (f, f), _mm_setr_ps (1, 1, -1, -1)));
}

// Stages 1 to 4 of two channels in one set of vectors (channel a on lanes 0 and 2, b on 1 and 3),
// with the histories in locals. Skewed: in step j stage k (0-based) works on sample j - k, the
// deepest first, so that the stages of one step do not wait on each other. A stage fed straight
// by the one before has that one's outputs as its input history. Leaves each channel's stage-5
// input [L, H, L, H] at mid_a and mid_b + 4 per sample.
struct PairHead
{
    const FilterBankSimd::Stage s1, s2, s3, s4;
    const float* src_a;
    const float* src_b;
    float* mid_a;
    float* mid_b;
    __m128 x1_1, x2_1, y1_1, y2_1, f1_1, u_1;
    __m128 x1_2, x2_2, y1_2, y2_2, y3_2;
    __m128 y1_3, y2_3, y3_3;
    __m128 y1_4, y2_4;

    PairHead (const std::array<FilterBankSimd::Stage, 4>& st, const float* sa, const float* sb, float* ma, float* mb) noexcept
    : s1 (st[0])
    , s2 (st[1])
    , s3 (st[2])
    , s4 (st[3])
    , src_a (sa)
    , src_b (sb)
    , mid_a (ma)
    , mid_b (mb)
    , x1_1 (st[0].x1)
    , x2_1 (st[0].x2)
    , y1_1 (st[0].y1)
    , y2_1 (st[0].y2)
    , f1_1 (st[0].fy1)
    , u_1 (_mm_setzero_ps())
    , x1_2 (st[1].x1)
    , x2_2 (st[1].x2)
    , y1_2 (st[1].y1)
    , y2_2 (st[1].y2)
    , y3_2 (_mm_setzero_ps())
    , y1_3 (st[2].y1)
    , y2_3 (st[2].y2)
    , y3_3 (_mm_setzero_ps())
    , y1_4 (st[3].y1)
    , y2_4 (st[3].y2)
    {
    }

    template <bool ALL>
    inline __attribute__ ((always_inline)) void step (int j, int nbr_spl) noexcept
    {
        const auto on = [j, nbr_spl] (int k) { return ALL || (j - k >= 0 && j - k < nbr_spl); };
        if (on (3))
        {
            const __m128 y = so_step (s4, y1_3, y2_3, y3_3, y1_4, y2_4);
            y2_4 = y1_4;
            y1_4 = y;
            _mm_store_ps (mid_a + 4 * (j - 3), shuffle<0, 2, 0, 2> (y));
            _mm_store_ps (mid_b + 4 * (j - 3), shuffle<1, 3, 1, 3> (y));
        }
        if (on (2))
        {
            const __m128 y = so_step (s3, y1_2, y2_2, y3_2, y1_3, y2_3);
            y3_3 = y2_3;
            y2_3 = y1_3;
            y1_3 = y;
        }
        if (on (1))
        {
            const __m128 y = so_step (s2, u_1, x1_2, x2_2, y1_2, y2_2);
            x2_2 = x1_2;
            x1_2 = u_1;
            y3_2 = y2_2;
            y2_2 = y1_2;
            y1_2 = y;
        }
        if (on (0))
        {
            // Stage 1: [Pa, Pb, Qa, Qb] -> [La, Lb, Ha, Hb].
            const __m128 v = _mm_unpacklo_ps (_mm_set_ss (src_a[j]), _mm_set_ss (src_b[j]));
            const __m128 x = _mm_mul_ps (_mm_movelh_ps (v, v), _mm_set1_ps (0.125f));
            const __m128 y = so_step (s1, x, x1_1, x2_1, y1_1, y2_1);
            const __m128 f = fo_step (s1, y, y1_1, f1_1);
            x2_1 = x1_1;
            x1_1 = x;
            y2_1 = y1_1;
            y1_1 = y;
            f1_1 = f;
            u_1 = pair_sum_diff (y, f);
        }
    }

    void run (std::array<FilterBankSimd::Stage, 4>& st, int nbr_spl) noexcept
    {
        constexpr int depth = 3;
        const int nbr_steps = nbr_spl + depth;
        const int full_beg = std::min (depth, nbr_steps);
        const int full_end = std::max (full_beg, nbr_spl);
        for (int j = 0; j < full_beg; ++j)
            step<false> (j, nbr_spl);
        for (int j = full_beg; j < full_end; ++j)
            step<true> (j, nbr_spl);
        for (int j = full_end; j < nbr_steps; ++j)
            step<false> (j, nbr_spl);
        st[0].x1 = x1_1;
        st[0].x2 = x2_1;
        st[0].y1 = st[0].fx1 = y1_1;
        st[0].y2 = y2_1;
        st[0].fy1 = f1_1;
        st[1].x1 = x1_2;
        st[1].x2 = x2_2;
        st[1].y1 = st[2].x1 = y1_2;
        st[1].y2 = st[2].x2 = y2_2;
        st[2].y1 = st[3].x1 = y1_3;
        st[2].y2 = st[3].x2 = y2_3;
        st[3].y1 = y1_4;
        st[3].y2 = y2_4;
    }
};

// Stages 5 to 8 of one channel with the histories in locals, skewed like PairHead: stage 5 on
// sample j, stage 6 on j - 1, stages 7 and 8 on j - 2. Stage 5 reads its inputs and their history
// at mid + 8 + 4 per sample (mid[0..7] hold the two inputs before the block); the last level's
// [lo4, hi4] go to last, 8 floats per sample. Stages 7 and 8 take their input history from the
// outputs of stage 6.
struct BankTail
{
    const FilterBankSimd::Stage s5, s6, s7, s8;
    const float* in;
    float* last;
    __m128 y1_5, y2_5, f1_5, u_5;
    __m128 x1_6, x2_6, y1_6, y2_6, y3_6;
    __m128 y1_7, y2_7, f1_7;
    __m128 y1_8, y2_8, f1_8;

    BankTail (const std::array<FilterBankSimd::Stage, FilterBankSimd::_nbr_stages>& st, const float* mid, float* lst) noexcept
    : s5 (st[4])
    , s6 (st[5])
    , s7 (st[6])
    , s8 (st[7])
    , in (mid + 8)
    , last (lst)
    , y1_5 (st[4].y1)
    , y2_5 (st[4].y2)
    , f1_5 (st[4].fy1)
    , u_5 (_mm_setzero_ps())
    , x1_6 (st[5].x1)
    , x2_6 (st[5].x2)
    , y1_6 (st[5].y1)
    , y2_6 (st[5].y2)
    , y3_6 (_mm_setzero_ps())
    , y1_7 (st[6].y1)
    , y2_7 (st[6].y2)
    , f1_7 (st[6].fy1)
    , y1_8 (st[7].y1)
    , y2_8 (st[7].y2)
    , f1_8 (st[7].fy1)
    {
    }

    template <bool ALL>
    inline __attribute__ ((always_inline)) void step (int j, int nbr_spl) noexcept
    {
        const auto on = [j, nbr_spl] (int k) { return ALL || (j - k >= 0 && j - k < nbr_spl); };
        if (on (2))
        {
            // Stage 7 on [LL, LH, LL, LH], stage 8 on [HL, HH, HL, HH].
            const __m128 y7
                = so_step (s7, shuffle<0, 2, 0, 2> (y1_6), shuffle<0, 2, 0, 2> (y2_6), shuffle<0, 2, 0, 2> (y3_6), y1_7, y2_7);
            const __m128 f7 = fo_step (s7, y7, y1_7, f1_7);
            const __m128 y8
                = so_step (s8, shuffle<1, 3, 1, 3> (y1_6), shuffle<1, 3, 1, 3> (y2_6), shuffle<1, 3, 1, 3> (y3_6), y1_8, y2_8);
            const __m128 f8 = fo_step (s8, y8, y1_8, f1_8);
            y2_7 = y1_7;
            y1_7 = y7;
            f1_7 = f7;
            y2_8 = y1_8;
            y1_8 = y8;
            f1_8 = f8;
            _mm_store_ps (last + 8 * (j - 2), pair_sum_diff (y7, f7));
            _mm_store_ps (last + 8 * (j - 2) + 4, pair_sum_diff (y8, f8));
        }
        if (on (1))
        {
            const __m128 y = so_step (s6, u_5, x1_6, x2_6, y1_6, y2_6);
            x2_6 = x1_6;
            x1_6 = u_5;
            y3_6 = y2_6;
            y2_6 = y1_6;
            y1_6 = y;
        }
        if (on (0))
        {
            const __m128 y = so_step (s5, _mm_load_ps (in + 4 * j), _mm_load_ps (in + 4 * j - 4), _mm_load_ps (in + 4 * j - 8), y1_5, y2_5);
            const __m128 f = fo_step (s5, y, y1_5, f1_5);
            y2_5 = y1_5;
            y1_5 = y;
            f1_5 = f;
            u_5 = pair_sum_diff (y, f);
        }
    }

    void run (std::array<FilterBankSimd::Stage, FilterBankSimd::_nbr_stages>& st, int nbr_spl) noexcept
    {
        constexpr int depth = 2;
        const int nbr_steps = nbr_spl + depth;
        const int full_beg = std::min (depth, nbr_steps);
        const int full_end = std::max (full_beg, nbr_spl);
        for (int j = 0; j < full_beg; ++j)
            step<false> (j, nbr_spl);
        for (int j = full_beg; j < full_end; ++j)
            step<true> (j, nbr_spl);
        for (int j = full_end; j < nbr_steps; ++j)
            step<false> (j, nbr_spl);
        st[4].x1 = _mm_load_ps (in + 4 * nbr_spl - 4);
        st[4].x2 = _mm_load_ps (in + 4 * nbr_spl - 8);
        st[4].y1 = st[4].fx1 = y1_5;
        st[4].y2 = y2_5;
        st[4].fy1 = f1_5;
        st[5].x1 = x1_6;
        st[5].x2 = x2_6;
        st[5].y1 = y1_6;
        st[5].y2 = y2_6;
        st[6].x1 = shuffle<0, 2, 0, 2> (y1_6);
        st[6].x2 = shuffle<0, 2, 0, 2> (y2_6);
        st[6].y1 = st[6].fx1 = y1_7;
        st[6].y2 = y2_7;
        st[6].fy1 = f1_7;
        st[7].x1 = shuffle<1, 3, 1, 3> (y1_6);
        st[7].x2 = shuffle<1, 3, 1, 3> (y2_6);
        st[7].y1 = st[7].fx1 = y1_8;
        st[7].y2 = y2_8;
        st[7].fy1 = f1_8;
    }
};

} // namespace filter_bank_detail

FilterBankSimd::FilterBankSimd()
{
    dsp::mix::Align::setup();
    band_fade.fill (1.0f);
}

FilterBankSimd::Xover FilterBankSimd::design (float f) const noexcept
{
    const float x = std::min (f * inv_fs, filter_bank_detail::_max_freq_ratio);
    const float k = scheme::prewarp_cot (x);
    const float k2 = k * k;
    Xover xo;
    const float dp = damping + damping_spread;
    const float rp = scheme::rcp_refined (k2 + dp * k + 1);
    xo.a2p = (k2 - dp * k + 1) * rp;
    xo.a1p = 2 * (1 - k2) * rp;
    const float dq = damping;
    const float rq = scheme::rcp_refined (k2 + dq * k + 1);
    xo.a2q = (k2 - dq * k + 1) * rq;
    xo.a1q = 2 * (1 - k2) * rq;
    xo.c = (1 - k) * scheme::rcp_refined (1 + k);
    return xo;
}

void FilterBankSimd::design_all() noexcept
{
    using namespace filter_bank_detail;
    for (int i = 0; i < _nbr_split; ++i)
        xovers[size_t (i)] = design (_split_freq[i]);
    const auto& x = xovers;
    auto set = [this] (int st, const float a1[4], const float a2[4], const float c[4], bool fo_hi) {
        Stage& s = stages[size_t (st)];
        s.a1 = _mm_loadu_ps (a1);
        s.a2 = _mm_loadu_ps (a2);
        s.c = _mm_loadu_ps (c);
        const int m = fo_hi ? -1 : 0;
        s.fo_mask = _mm_castsi128_ps (_mm_setr_epi32 (0, 0, m, m));
    };
    const float z[4] = {};
    // Stage 1: 1000 Hz, P on lane 0, Q on lane 2.
    {
        const float a1[4] = { x[Split_1000].a1p, 0, x[Split_1000].a1q, 0 };
        const float a2[4] = { x[Split_1000].a2p, 0, x[Split_1000].a2q, 0 };
        const float c[4] = { 0, 0, x[Split_1000].c, 0 };
        set (0, a1, a2, c, true);
    }
    // Stages 2..4: phase compensation, L on lane 0 (2000, 8000, 4000), H on lane 2 (125, 500, 250).
    const int comp_l[3] = { Split_2000, Split_8000, Split_4000 };
    const int comp_h[3] = { Split_125, Split_500, Split_250 };
    for (int i = 0; i < 3; ++i)
    {
        const float a1[4] = { x[size_t (comp_l[i])].a1p, 0, x[size_t (comp_h[i])].a1p, 0 };
        const float a2[4] = { x[size_t (comp_l[i])].a2p, 0, x[size_t (comp_h[i])].a2p, 0 };
        set (1 + i, a1, a2, z, false);
    }
    // Stage 5 on [L, H, L, H]: 250 and 4000 Hz.
    {
        const Xover& l = x[Split_250];
        const Xover& h = x[Split_4000];
        const float a1[4] = { l.a1p, h.a1p, l.a1q, h.a1q };
        const float a2[4] = { l.a2p, h.a2p, l.a2q, h.a2q };
        const float c[4] = { 0, 0, l.c, h.c };
        set (4, a1, a2, c, true);
    }
    // Stage 6 on [LL, HL, LH, HH]: compensation 500, 8000, 125, 2000 Hz.
    {
        const int s6[4] = { Split_500, Split_8000, Split_125, Split_2000 };
        const float a1[4] = { x[size_t (s6[0])].a1p, x[size_t (s6[1])].a1p, x[size_t (s6[2])].a1p, x[size_t (s6[3])].a1p };
        const float a2[4] = { x[size_t (s6[0])].a2p, x[size_t (s6[1])].a2p, x[size_t (s6[2])].a2p, x[size_t (s6[3])].a2p };
        set (5, a1, a2, z, false);
    }
    // Stages 7 and 8: 125/500 Hz on [LL, LH, LL, LH], 2000/8000 Hz on [HL, HH, HL, HH].
    const int s78[2][2] = { { Split_125, Split_500 }, { Split_2000, Split_8000 } };
    for (int i = 0; i < 2; ++i)
    {
        const Xover& p = x[size_t (s78[i][0])];
        const Xover& q = x[size_t (s78[i][1])];
        const float a1[4] = { p.a1p, q.a1p, p.a1q, q.a1q };
        const float a2[4] = { p.a2p, q.a2p, p.a2q, q.a2q };
        const float c[4] = { 0, 0, p.c, q.c };
        set (6 + i, a1, a2, c, true);
    }
}

double FilterBankSimd::compute_group_delay_700() const noexcept
{
    const double w = 2 * 3.14159265358979323846 * 700 / double (sample_freq);
    const double cw = std::cos (w), c2w = std::cos (2 * w);
    double sum = 0;
    for (const Xover& x : xovers)
    {
        const double a1 = x.a1p, a2 = x.a2p;
        sum += (2 * (1 - a2 * a2) + 2 * a1 * (1 - a2) * cw) / (1 + a1 * a1 + a2 * a2 + 2 * a1 * (1 + a2) * cw + 2 * a2 * c2w);
    }
    return sum;
}

int FilterBankSimd::reset (double fs, int max_len, bool want_latency)
{
    using namespace filter_bank_detail;
    sample_freq = float (fs);
    inv_fs = float (1.0 / fs);
    max_block_len = max_len;
    const size_t len4 = size_t ((max_len + 3) & ~3);
    for (int b = 0; b < _nbr_bands; ++b)
    {
        Band& band = bands[size_t (b)];
        band.buf.assign (len4, 0.0f);
        band.sample_freq = sample_freq;
        const float t = 2.546479f / _env_ref_freq[b];
        band.atk_time = std::max (0.005f, t);
        band.rls_time = std::max (0.05f, t);
        band.coef_atk = scheme::one_pole_coef (band.atk_time, sample_freq);
        band.coef_rls = scheme::one_pole_coef (band.rls_time, sample_freq);
        band.seg_atk = 1 - pow_int (1 - band.coef_atk, _seg_len);
        band.seg_rls = 1 - pow_int (1 - band.coef_rls, _seg_len);
    }
    // Two more samples in front for the inputs of the block before, where the pair of banks
    // leaves them.
    mid.assign (size_t (std::max (max_len, 1) + 2) * 4, 0.0f);
    last.assign (size_t (std::max (max_len, 1)) * 8, 0.0f);
    seg_sum.assign (size_t ((max_len + _seg_len - 1) / _seg_len + 1) * _nbr_bands, 0.0f);
    design_all();
    clear_buffers();
    if (!want_latency)
        return 0;
    const float gd = float (compute_group_delay_700());
    return (gd > 0 && std::isfinite (gd)) ? int (std::lrint (gd)) : 0;
}

void FilterBankSimd::clear_buffers() noexcept
{
    for (Stage& s : stages)
    {
        s.x1 = s.x2 = s.y1 = s.y2 = s.fx1 = s.fy1 = _mm_setzero_ps();
    }
    for (Band& b : bands)
        b.env = 0;
}

void FilterBankSimd::analyse_block (const float src[], int nbr_spl) noexcept
{
    using namespace filter_bank_detail;
    // Two skewed passes over the block, levels 0..2 and 3..5, then the last level, with the sections in locals for the
    // block (the band stores could alias them otherwise).
    std::array<float*, _nbr_bands> out;
    for (int b = 0; b < _nbr_bands; ++b)
        out[size_t (b)] = bands[size_t (b)].buf.data();
    BankPipe p { stages, {}, src, out.data(), mid.data() };
    p.run_pass<0, 2> (nbr_spl);
    p.run_pass<3, 5> (nbr_spl);
    p.run_last (nbr_spl, seg_sum.data());
    stages = p.st;
}

void FilterBankSimd::analyse_pair (FilterBankSimd& a, FilterBankSimd& b, const float src_a[], const float src_b[], int nbr_spl) noexcept
{
    using namespace filter_bank_detail;
    if (nbr_spl <= 0)
        return;
    std::array<Stage, 4> head;
    for (size_t k = 0; k < head.size(); ++k)
    {
        const Stage& sa = a.stages[k];
        const Stage& sb = b.stages[k];
        Stage& s = head[k];
        s.a1 = pair_lanes (sa.a1, sb.a1);
        s.a2 = pair_lanes (sa.a2, sb.a2);
        s.c = pair_lanes (sa.c, sb.c);
        s.fo_mask = pair_lanes (sa.fo_mask, sb.fo_mask);
        s.x1 = pair_lanes (sa.x1, sb.x1);
        s.x2 = pair_lanes (sa.x2, sb.x2);
        s.y1 = pair_lanes (sa.y1, sb.y1);
        s.y2 = pair_lanes (sa.y2, sb.y2);
        s.fx1 = pair_lanes (sa.fx1, sb.fx1);
        s.fy1 = pair_lanes (sa.fy1, sb.fy1);
    }
    // Each channel's stage-5 inputs follow the two it took last.
    for (FilterBankSimd* f : { &a, &b })
    {
        _mm_store_ps (f->mid.data(), f->stages[4].x2);
        _mm_store_ps (f->mid.data() + 4, f->stages[4].x1);
    }
    PairHead (head, src_a, src_b, a.mid.data() + 8, b.mid.data() + 8).run (head, nbr_spl);
    for (size_t k = 0; k < head.size(); ++k)
    {
        const Stage& s = head[k];
        Stage& sa = a.stages[k];
        Stage& sb = b.stages[k];
        sa.x1 = unpair_lanes<false> (s.x1, sa.x1);
        sa.x2 = unpair_lanes<false> (s.x2, sa.x2);
        sa.y1 = unpair_lanes<false> (s.y1, sa.y1);
        sa.y2 = unpair_lanes<false> (s.y2, sa.y2);
        sa.fx1 = unpair_lanes<false> (s.fx1, sa.fx1);
        sa.fy1 = unpair_lanes<false> (s.fy1, sa.fy1);
        sb.x1 = unpair_lanes<true> (s.x1, sb.x1);
        sb.x2 = unpair_lanes<true> (s.x2, sb.x2);
        sb.y1 = unpair_lanes<true> (s.y1, sb.y1);
        sb.y2 = unpair_lanes<true> (s.y2, sb.y2);
        sb.fx1 = unpair_lanes<true> (s.fx1, sb.fx1);
        sb.fy1 = unpair_lanes<true> (s.fy1, sb.fy1);
    }
    for (FilterBankSimd* f : { &a, &b })
    {
        BankTail (f->stages, f->mid.data(), f->last.data()).run (f->stages, nbr_spl);
        std::array<float*, _nbr_bands> out;
        for (int k = 0; k < _nbr_bands; ++k)
            out[size_t (k)] = f->bands[size_t (k)].buf.data();
        spread_last (f->last.data(), out.data(), nbr_spl, f->seg_sum.data());
    }
}

void FilterBankSimd::update_envelope (int b, int nbr_spl, float& lvl_beg, float& lvl_end) noexcept
{
    using namespace filter_bank_detail;
    Band& band = bands[size_t (b)];
    lvl_beg = band.env;
    for (int pos = 0; pos < nbr_spl; pos += _seg_len)
    {
        const int len = std::min (_seg_len, nbr_spl - pos);
        const float sum = seg_sum[size_t (pos / _seg_len * _nbr_bands + _band_lane[b])];
        lvl_beg = band.env;
        if (len == _seg_len)
        {
            // Division by the segment's length, a power of two: the same as by float (len).
            const float diff = sum * (1.0f / float (_seg_len)) - band.env;
            band.env += diff * ((diff >= 0) ? band.seg_atk : band.seg_rls);
        }
        else
        {
            const float diff = sum / float (len) - band.env;
            const float coef = (diff >= 0) ? band.coef_atk : band.coef_rls;
            band.env += diff * (1 - filter_bank_detail::pow_int (1 - coef, len));
        }
    }
    lvl_end = band.env;
}

} // namespace vad::pi::nzbl
