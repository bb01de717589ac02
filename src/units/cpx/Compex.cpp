#include "units/cpx/Compex.h"

#include "units/scheme/SchemeMath.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

namespace vad
{
namespace pi
{
namespace cpx
{

namespace compex_detail
{
// Damping of the four smoothing sections (a touch below critical: 2 x 0.925).
constexpr float _smooth_damping = 1.85f;
// Highest share of its rate a designed filter frequency may reach.
constexpr double _max_freq_ratio = 0.49;
// Lowest share of the rate for the smoother: 10 Hz at 44.1 kHz, the lowest the times give
// there. In float the direct-form sections lose their DC gain as fc / rate shrinks (1 + a1 + a2
// falls to the rounding step of a1 and a2): at 96 kHz a 10 Hz design is 14 % off, at 192 kHz
// it is unstable. Higher rates keep this share instead.
constexpr double _min_freq_ratio = 10.0 / 44100;

// Envelope coefficient of a time t at rate fs: 1 - 2^(-ln 2 / (fs t)); a time of one sample or
// less follows at once.
inline float time_to_coef (float fs, float t) noexcept
{
    const float x = fs * t;
    return (x > 1) ? 1 - scheme::pow2_quick (-0.6931472f / x) : 1.0f;
}
} // namespace compex_detail

Compex::Compex (piapi::HostInterface& host_ref)
    : UnitScheme (host_ref)
{
    observe_group (param_change_flag_time, { CompexDesc::Param_ATTACK, CompexDesc::Param_RELEASE });
    observe_group (param_change_flag_curve,
        { CompexDesc::Param_RATIO_HI, CompexDesc::Param_RATIO_LO, CompexDesc::Param_THRESHOLD,
            CompexDesc::Param_MAKEUP, CompexDesc::Param_KNEE });

    set_default_nat (CompexDesc::Param_RATIO_LO, 1);
    set_default_nat (CompexDesc::Param_RATIO_HI, 1);
    set_default_nat (CompexDesc::Param_THRESHOLD, -2);
    set_default_nat (CompexDesc::Param_KNEE, 0);
    set_default_nat (CompexDesc::Param_ATTACK, 0.0001);
    set_default_nat (CompexDesc::Param_RELEASE, 0.15);
    set_default_nat (CompexDesc::Param_MAKEUP, 0);

    // The work buffer always holds a whole sub-block; longer pieces run in more sub-blocks.
    buf.assign (_max_sub_len, 0.0f);
}

void Compex::reset_unit (int /*max_block_len*/, int& latency)
{
    latency = 0;
    param_change_flag_time.set();
    param_change_flag_curve.set();
    update_param (true);
    clear_buffers();
}

void Compex::update_param (bool force)
{
    // The two group flags are polled; the master flag only gathers them.
    param_change_flag.reset();

    if (take_flag (param_change_flag_time, force))
    {
        const float atk = float (param_nat_tgt (CompexDesc::Param_ATTACK));
        const float rls = float (param_nat_tgt (CompexDesc::Param_RELEASE));
        env->set_coefs (
            compex_detail::time_to_coef (sample_freq, atk), compex_detail::time_to_coef (sample_freq, rls));

        // Four second-order low-passes at 1 / (shorter time), bilinear with the cotangent
        // polynomial.
        const double fs = double (sample_freq);
        double fc = 1.0 / double (std::min (rls, atk));
        fc = std::min (std::max (fc, 1.0), 2000.0);
        fc = std::max (fc, compex_detail::_min_freq_ratio * fs);
        fc = std::min (fc, compex_detail::_max_freq_ratio * fs);
        const float k = scheme::prewarp_cot (float (fc / fs));
        const float z = compex_detail::_smooth_damping * k;
        const float n = scheme::rcp_refined (k * k + z + 1);
        const float b[3] = { n, 2 * n, n };
        const float a[3] = { 1, 2 * (1 - k * k) * n, (k * k - z + 1) * n };
        for (int lane = 0; lane < 4; ++lane)
        {
            smooth->set_z_eq_one (lane, b, a);
        }
    }

    if (take_flag (param_change_flag_curve, force))
    {
        ratio_hi = float (param_nat_tgt (CompexDesc::Param_RATIO_HI));
        ratio_lo = float (param_nat_tgt (CompexDesc::Param_RATIO_LO));
        thr = float (param_nat_tgt (CompexDesc::Param_THRESHOLD));
        const float makeup = float (param_nat_tgt (CompexDesc::Param_MAKEUP));
        const float knee = float (param_nat_tgt (CompexDesc::Param_KNEE));

        knee_hw = std::max (knee, 0.01f) * 0.5f;
        const float x = (ratio_hi - ratio_lo) * 0.25f;
        knee_k0 = x * knee_hw;
        knee_k1 = (ratio_lo + ratio_hi) * 0.5f;
        knee_k2 = x / knee_hw;
        // Thresholds below -4 units give back what the upper slope takes from a level at -4.
        gain_ofs = (thr + 4 < 0) ? makeup - (1 - ratio_hi) * (thr + 4) : makeup;
        // Both slopes 1: the line and the knee parabola give y = u for every finite u, and
        // log2_quick gives a finite level for any power, so the curve adds nothing to the makeup.
        unity_curve = ratio_hi == 1 && ratio_lo == 1 && knee_k0 == 0 && knee_k1 == 1 && knee_k2 == 0
            && std::isfinite (thr);
    }
}

void Compex::clear_buffers() noexcept
{
    env->clear_buffers();
    smooth->clear_buffers();
}

int Compex::process_piece (const piapi::ProcInfo& proc)
{
    nbr_chn_in = proc.nbr_in_chn;
    nbr_chn_out = proc.nbr_out_chn;
    const int nbr_spl = proc.nbr_spl;
    if (nbr_chn_in < 1)
    {
        for (int c = 0; c < nbr_chn_out; ++c)
        {
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + nbr_spl, 0.0f);
        }
        return nbr_chn_out;
    }
    for (int pos = 0; pos < nbr_spl; pos += _max_sub_len)
    {
        process_sub_block (proc, pos, std::min (_max_sub_len, nbr_spl - pos));
    }
    return nbr_chn_out;
}

void Compex::process_sub_block (const piapi::ProcInfo& proc, int pos, int n)
{
    float* p = buf.data();
    const int n4 = (n + 3) & ~3;

    // Detector: mean power of the channels (stereo-linked), never 0.
    const float* x0 = proc.in_buf_arr[0] + pos;
    if (nbr_chn_in == 2)
    {
        const float* x1 = proc.in_buf_arr[1] + pos;
        for (int i = 0; i < n; ++i)
        {
            p[i] = (x1[i] * x1[i] + (x0[i] * x0[i] + 1e-30f)) * 0.5f;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            p[i] = x0[i] * x0[i] + 1e-30f;
        }
    }

    env->process_block (p, p, n);
    smooth->process_block_serial_immediate (p, p, n);
    std::fill (p + n, p + n4, 0.0f);

    // Gain computer, four samples at a time. The underdamped smoother undershoots after a
    // loud-to-silent step, even below 0, so every value is floored before the logarithm.
    const __m128 v_floor = _mm_set1_ps (_power_floor);
    const __m128 v_thr = _mm_set1_ps (thr);
    const __m128 v_hw = _mm_set1_ps (knee_hw);
    const __m128 v_k0 = _mm_set1_ps (knee_k0);
    const __m128 v_k1 = _mm_set1_ps (knee_k1);
    const __m128 v_k2 = _mm_set1_ps (knee_k2);
    const __m128 v_rhi = _mm_set1_ps (ratio_hi);
    const __m128 v_rlo = _mm_set1_ps (ratio_lo);
    const __m128 v_ofs = _mm_set1_ps (gain_ofs);
    const __m128 v_zero = _mm_setzero_ps();
    const __m128 v_one = _mm_set1_ps (1.0f);
    const __m128 v_half = _mm_set1_ps (0.5f);
    const __m128 v_quarter = _mm_set1_ps (0.25f);
    const __m128 v_fade_ofs = _mm_set1_ps (14.0f);
    const __m128 v_gmin = _mm_set1_ps (-16.0f);
    const __m128 v_gmax = _mm_set1_ps (8.0f);
    const __m128 v_abs = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));
    if (unity_curve)
    {
        // y - u is +0 in every lane, and so is its product with the fade: the gain is the
        // makeup's, computed as the loop below would.
        const __m128 g = scheme::pow2_quick (_mm_add_ps (v_zero, v_ofs));
        for (int i = 0; i < n4; i += 4)
        {
            _mm_store_ps (p + i, g);
        }
    }
    else
    {
        for (int i = 0; i < n4; i += 4)
        {
            // max returns its second operand for a NaN lane: a NaN level counts as silence.
            const __m128 pw = _mm_max_ps (_mm_load_ps (p + i), v_floor);
            const __m128 lvl = _mm_mul_ps (scheme::log2_quick (pw), v_half);
            const __m128 u = _mm_sub_ps (lvl, v_thr);
            const __m128 in_knee = _mm_cmplt_ps (_mm_and_ps (u, v_abs), v_hw);
            const __m128 y_knee = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (v_k2, u), v_k1), u), v_k0);
            const __m128 below = _mm_cmplt_ps (u, v_zero);
            const __m128 slope = _mm_or_ps (_mm_and_ps (below, v_rlo), _mm_andnot_ps (below, v_rhi));
            const __m128 y_line = _mm_mul_ps (slope, u);
            const __m128 y = _mm_or_ps (_mm_and_ps (in_knee, y_knee), _mm_andnot_ps (in_knee, y_line));
            const __m128 g_raw = _mm_min_ps (_mm_max_ps (_mm_sub_ps (y, u), v_gmin), v_gmax);
            // Levels from -10 down to -14 units fade the gain change out.
            const __m128 fade = _mm_min_ps (
                _mm_max_ps (_mm_mul_ps (_mm_add_ps (lvl, v_fade_ofs), v_quarter), v_zero), v_one);
            _mm_store_ps (p + i, scheme::pow2_quick (_mm_add_ps (_mm_mul_ps (g_raw, fade), v_ofs)));
        }
    }

    // Output: each input sample is read once before any output is written, so a single input
    // feeding two outputs in place gets the gain once.
    const int n_vec = n & ~3;
    if (nbr_chn_in >= nbr_chn_out)
    {
        for (int c = 0; c < nbr_chn_out; ++c)
        {
            const float* src = proc.in_buf_arr[c] + pos;
            float* dst = proc.out_buf_arr[c] + pos;
            int i = 0;
            for (; i < n_vec; i += 4)
            {
                _mm_storeu_ps (dst + i, _mm_mul_ps (_mm_loadu_ps (src + i), _mm_load_ps (p + i)));
            }
            for (; i < n; ++i)
            {
                dst[i] = src[i] * p[i];
            }
        }
    }
    else
    {
        float* const* out = proc.out_buf_arr;
        int i = 0;
        for (; i < n_vec; i += 4)
        {
            const __m128 v = _mm_mul_ps (_mm_loadu_ps (x0 + i), _mm_load_ps (p + i));
            for (int c = 0; c < nbr_chn_out; ++c)
            {
                _mm_storeu_ps (out[c] + pos + i, v);
            }
        }
        for (; i < n; ++i)
        {
            const float v = x0[i] * p[i];
            for (int c = 0; c < nbr_chn_out; ++c)
            {
                out[c][pos + i] = v;
            }
        }
    }
}

} // namespace cpx
} // namespace pi
} // namespace vad
