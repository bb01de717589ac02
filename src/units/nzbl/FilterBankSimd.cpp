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

inline __m128 run_stage (FilterBankSimd::Stage& s, __m128 x) noexcept
{
    // Second order: y = a2 (x - y2) + a1 (x1 - y1) + x2.
    const __m128 y = _mm_add_ps (_mm_add_ps (_mm_mul_ps (s.a2, _mm_sub_ps (x, s.y2)), _mm_mul_ps (s.a1, _mm_sub_ps (s.x1, s.y1))),
                                 s.x2);
    s.x2 = s.x1;
    s.x1 = x;
    s.y2 = s.y1;
    s.y1 = y;
    // First order on the masked lanes: f = c (y - f1) + y1_prev.
    const __m128 f = _mm_add_ps (_mm_mul_ps (s.c, _mm_sub_ps (y, s.fy1)), s.fx1);
    s.fx1 = y;
    s.fy1 = f;
    return _mm_or_ps (_mm_and_ps (s.fo_mask, f), _mm_andnot_ps (s.fo_mask, y));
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

// The bank's sections and the values handed from each level to the next.
struct BankPipe
{
    std::array<FilterBankSimd::Stage, FilterBankSimd::_nbr_stages> st;
    __m128 p1, p2, p3, p4, p5, p6;

    // Step i: level k (lo <= k <= hi) processes sample i - k.
    inline __attribute__ ((always_inline)) void step (const float src[], float* const out[], int i, int lo, int hi) noexcept
    {
        const __m128 sign = _mm_setr_ps (1, 1, -1, -1);
        if (lo <= 6 && 6 <= hi)
        {
            // Stage 7 on [LL, LH, LL, LH], stage 8 on [HL, HH, HL, HH].
            __m128 lo4 = run_stage (st[6], shuffle<0, 2, 0, 2> (p6));
            __m128 hi4 = run_stage (st[7], shuffle<1, 3, 1, 3> (p6));
            lo4 = _mm_add_ps (shuffle<0, 1, 0, 1> (lo4), _mm_mul_ps (shuffle<2, 3, 2, 3> (lo4), sign));
            hi4 = _mm_add_ps (shuffle<0, 1, 0, 1> (hi4), _mm_mul_ps (shuffle<2, 3, 2, 3> (hi4), sign));
            alignas (16) float l4[4], h4[4];
            _mm_store_ps (l4, lo4);
            _mm_store_ps (h4, hi4);
            // lo = [band 0, band 2, band 1, band 3], hi = [band 4, band 6, band 5, band 7].
            const int j = i - 6;
            out[0][j] = l4[0];
            out[2][j] = l4[1];
            out[1][j] = l4[2];
            out[3][j] = l4[3];
            out[4][j] = h4[0];
            out[6][j] = h4[1];
            out[5][j] = h4[2];
            out[7][j] = h4[3];
        }
        if (lo <= 5 && 5 <= hi)
            p6 = run_stage_so (st[5], p5);
        if (lo <= 4 && 4 <= hi)
        {
            // Stage 5 on [L, H, L, H] -> [LL, HL, LH, HH].
            const __m128 v = run_stage (st[4], p4);
            p5 = _mm_add_ps (shuffle<0, 1, 0, 1> (v), _mm_mul_ps (shuffle<2, 3, 2, 3> (v), sign));
        }
        if (lo <= 3 && 3 <= hi)
            p4 = shuffle<0, 2, 0, 2> (run_stage_so (st[3], p3));
        if (lo <= 2 && 2 <= hi)
            p3 = run_stage_so (st[2], p2);
        if (lo <= 1 && 1 <= hi)
            p2 = run_stage_so (st[1], p1);
        if (lo <= 0 && 0 <= hi)
        {
            // Stage 1: [P, -, Q, -] -> [L, -, H, -]; L and H then go through their
            // compensation sections on lanes 0 and 2.
            const __m128 v = run_stage (st[0], _mm_set1_ps (0.125f * src[i]));
            p1 = _mm_add_ps (shuffle<0, 0, 0, 0> (v), _mm_mul_ps (shuffle<2, 2, 2, 2> (v), sign));
        }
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
    }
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
    // The seven levels of the tree run skewed: in step i, level k works on sample i - k from what
    // level k - 1 left in the step before, so the steps carry no chain through the whole tree and
    // the levels overlap. The sections live in locals for the block (the band stores could alias
    // them otherwise).
    BankPipe p { stages, {}, {}, {}, {}, {}, {} };
    float* out[_nbr_bands];
    for (int b = 0; b < _nbr_bands; ++b)
        out[b] = bands[size_t (b)].buf.data();
    const int nbr_steps = nbr_spl + _nbr_levels - 1;
    const int full_beg = std::min (_nbr_levels - 1, nbr_steps);
    const int full_end = std::max (full_beg, nbr_spl);
    for (int i = 0; i < full_beg; ++i)
        p.step (src, out, i, std::max (0, i - nbr_spl + 1), std::min (i, _nbr_levels - 1));
    for (int i = full_beg; i < full_end; ++i)
        p.step (src, out, i, 0, _nbr_levels - 1);
    for (int i = full_end; i < nbr_steps; ++i)
        p.step (src, out, i, std::max (0, i - nbr_spl + 1), std::min (i, _nbr_levels - 1));
    stages = p.st;
}

void FilterBankSimd::update_envelope (int b, int nbr_spl, float& lvl_beg, float& lvl_end) noexcept
{
    Band& band = bands[size_t (b)];
    lvl_beg = band.env;
    for (int pos = 0; pos < nbr_spl; pos += _seg_len)
    {
        const int len = std::min (_seg_len, nbr_spl - pos);
        const float* x = band.buf.data() + pos;
        float sum = 0;
        for (int j = 0; j < len; ++j)
            sum += x[j] * x[j];
        const float ms = sum / float (len);
        const float diff = ms - band.env;
        const float coef = (diff >= 0) ? band.coef_atk : band.coef_rls;
        lvl_beg = band.env;
        band.env += diff * (1 - filter_bank_detail::pow_int (1 - coef, len));
    }
    lvl_end = band.env;
}

} // namespace vad::pi::nzbl
