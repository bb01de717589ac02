#include "units/cpx/Compex.h"

#include "units/cpx/CompexQuickMath.h"

#include <xmmintrin.h>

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
// Floor of the detector's power: the smallest level the logarithm ever sees. Silence then
// lands far below the fade range, where the gain is the makeup alone.
constexpr float _power_floor = 1e-30f;
// Damping of the four smoothing sections (a touch below critical: 2 x 0.925).
constexpr float _smooth_damping = 1.85f;
// Highest share of its rate a designed filter frequency may reach.
constexpr double _max_freq_ratio = 0.49;
} // namespace compex_detail

Compex::Compex (piapi::HostInterface& host_ref)
: host (host_ref)
, param_proc (state_set)
{
    state_set.init (piapi::ParamCateg_GLOBAL, desc.use_desc_set ());

    param_change_flag_time.add_observer (param_change_flag);
    param_change_flag_curve.add_observer (param_change_flag);
    state_set.use_observable (CompexDesc::Param_ATTACK).add_observer (param_change_flag_time);
    state_set.use_observable (CompexDesc::Param_RELEASE).add_observer (param_change_flag_time);
    for (int index : { CompexDesc::Param_RATIO_HI, CompexDesc::Param_RATIO_LO, CompexDesc::Param_THRESHOLD,
                       CompexDesc::Param_MAKEUP, CompexDesc::Param_KNEE })
    {
        state_set.use_observable (index).add_observer (param_change_flag_curve);
    }

    const ParamDescSet& ds = desc.use_desc_set ();
    state_set.set_val_nat (ds, CompexDesc::Param_RATIO_LO, 1);
    state_set.set_val_nat (ds, CompexDesc::Param_RATIO_HI, 1);
    state_set.set_val_nat (ds, CompexDesc::Param_THRESHOLD, -2);
    state_set.set_val_nat (ds, CompexDesc::Param_KNEE, 0);
    state_set.set_val_nat (ds, CompexDesc::Param_ATTACK, 0.0001);
    state_set.set_val_nat (ds, CompexDesc::Param_RELEASE, 0.15);
    state_set.set_val_nat (ds, CompexDesc::Param_MAKEUP, 0);

    evt_ok.reserve (256);
    buf.resize (_max_sub_len, 0.0f);
}

int Compex::do_get_state () const
{
    return state;
}

double Compex::do_get_param_val (piapi::ParamCateg /*categ*/, int index, int /*note_id*/) const
{
    return state_set.get_val_tgt (index);
}

int Compex::do_reset (double sample_freq_arg, int /*max_block_len*/, int& latency)
{
    latency = 0;
    sample_freq = double (float (sample_freq_arg));

    // Rate to every parameter state, ramps ended, every observer notified; twice, as the
    // scheme does.
    state_set.set_sample_freq (sample_freq);
    state_set.set_sample_freq (sample_freq);

    // The work buffer always holds a whole sub-block, so longer blocks simply run in more
    // sub-blocks.
    buf.assign (_max_sub_len, 0.0f);

    param_change_flag_time.set ();
    param_change_flag_curve.set ();
    update_param (true);
    clear_buffers ();

    param_proc.request_jump ();
    state = 1;
    return 0;
}

void Compex::handle_events (const piapi::ProcInfo& proc)
{
    const int nbr_param = state_set.get_nbr_param ();
    bool all_ok = true;
    for (int k = 0; k < proc.nbr_evt && all_ok; ++k)
    {
        const piapi::EventTs& e = *proc.evt_arr [k];
        all_ok = (e.type != piapi::EventType_PARAM
                  || (std::isfinite (e.evt.param.val) && e.evt.param.index >= 0 && e.evt.param.index < nbr_param));
    }
    if (all_ok)
    {
        param_proc.handle_msg (proc);
        return;
    }
    evt_ok.clear ();
    for (int k = 0; k < proc.nbr_evt; ++k)
    {
        const piapi::EventTs& e = *proc.evt_arr [k];
        if (e.type != piapi::EventType_PARAM
            || (std::isfinite (e.evt.param.val) && e.evt.param.index >= 0 && e.evt.param.index < nbr_param))
        {
            evt_ok.push_back (&e);
        }
    }
    piapi::ProcInfo filtered = proc;
    filtered.evt_arr = evt_ok.data ();
    filtered.nbr_evt = int32_t (evt_ok.size ());
    param_proc.handle_msg (filtered);
}

float Compex::read_param (int index) const
{
    const piapi::ParamDescInterface& d = desc.use_desc_set ().use_param (piapi::ParamCateg_GLOBAL, index);
    const double nat = state_set.get_val_tgt_nat (index);
    return float (std::min (std::max (nat, d.get_nat_min ()), d.get_nat_max ()));
}

void Compex::update_param (bool force)
{
    using compex_quick::pow2;

    if (param_change_flag_time.get_state () || force)
    {
        param_change_flag_time.reset ();
        const float atk = read_param (CompexDesc::Param_ATTACK);
        const float rls = read_param (CompexDesc::Param_RELEASE);
        const float fs = float (sample_freq);

        // 1 - 2^(-ln 2 / x): x is the time in samples; one sample or less follows at once.
        const float xa = fs * atk;
        env->coef_atk = (xa > 1) ? 1 - pow2 (-0.6931472f / xa) : 1.0f;
        const float xr = fs * rls;
        env->coef_rls = (xr > 1) ? 1 - pow2 (-0.6931472f / xr) : 1.0f;

        // Four second-order low-passes at 1 / (shorter time), bilinear with the cotangent
        // polynomial.
        double fc = 1.0 / double (std::min (rls, atk));
        fc = std::min (std::max (fc, 1.0), 2000.0);
        fc = std::min (fc, compex_detail::_max_freq_ratio * sample_freq);
        const float d = float (fc / sample_freq);
        const float d2 = d * d;
        const float k = (0.31830987f - 1.0471976f * d2 - 0.86128545f * d2 * d2) * (1.0f / d);
        const float z = compex_detail::_smooth_damping * k;
        const float n = 1.0f / (k * k + z + 1);
        const float b[3] = { n, 2 * n, n };
        const float a[3] = { 1, 2 * (1 - k * k) * n, (k * k - z + 1) * n };
        for (int lane = 0; lane < 4; ++lane)
        {
            smooth->set_z_eq_one (lane, b, a);
        }
    }

    if (param_change_flag_curve.get_state () || force)
    {
        param_change_flag_curve.reset ();
        ratio_hi = read_param (CompexDesc::Param_RATIO_HI);
        ratio_lo = read_param (CompexDesc::Param_RATIO_LO);
        thr = read_param (CompexDesc::Param_THRESHOLD);
        const float makeup = read_param (CompexDesc::Param_MAKEUP);
        const float knee = read_param (CompexDesc::Param_KNEE);

        knee_hw = std::max (knee, 0.01f) * 0.5f;
        const float x = (ratio_hi - ratio_lo) * 0.25f;
        knee_k0 = x * knee_hw;
        knee_k1 = (ratio_lo + ratio_hi) * 0.5f;
        knee_k2 = x / knee_hw;
        // Thresholds below -4 units give back what the upper slope takes from a level at -4.
        gain_ofs = (thr + 4 < 0) ? makeup - (1 - ratio_hi) * (thr + 4) : makeup;
    }
    param_change_flag.reset ();
}

void Compex::clear_buffers () noexcept
{
    env->env_state = 0;
    smooth->clear_buffers ();
}

void Compex::do_process_block (piapi::ProcInfo& proc)
{
    nbr_chn_in = proc.nbr_in_chn;
    nbr_chn_out = proc.nbr_out_chn;
    handle_events (proc);
    if (param_proc.is_clear ())
    {
        clear_buffers ();
    }

    const int nbr_spl = proc.nbr_spl;
    if (nbr_spl <= 0)
    {
        return;
    }
    if (nbr_chn_in < 1)
    {
        for (int c = 0; c < nbr_chn_out; ++c)
        {
            std::fill (proc.out_buf_arr [c], proc.out_buf_arr [c] + nbr_spl, 0.0f);
        }
        return;
    }

    for (int pos = 0; pos < nbr_spl; pos += _max_sub_len)
    {
        process_sub_block (proc, pos, std::min (_max_sub_len, nbr_spl - pos));
    }
}

void Compex::process_sub_block (const piapi::ProcInfo& proc, int pos, int n)
{
    state_set.process_block (n);
    update_param (false);

    float* p = buf.data ();
    const int n4 = (n + 3) & ~3;

    // Detector: mean power of the channels (stereo-linked), never 0.
    const float* x0 = proc.in_buf_arr [0] + pos;
    if (nbr_chn_in == 2)
    {
        const float* x1 = proc.in_buf_arr [1] + pos;
        for (int i = 0; i < n; ++i)
        {
            p [i] = (x1 [i] * x1 [i] + (x0 [i] * x0 [i] + 1e-30f)) * 0.5f;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            p [i] = x0 [i] * x0 [i] + 1e-30f;
        }
    }

    env->process_block (p, n);
    smooth->process_block_serial_immediate (p, p, n);
    std::fill (p + n, p + n4, 0.0f);

    // Gain computer, four samples at a time. The smoother undershoots after a loud-to-silent
    // step (even below 0), so every value is floored before the logarithm.
    const __m128 v_floor = _mm_set1_ps (compex_detail::_power_floor);
    const __m128 v_thr = _mm_set1_ps (thr);
    const __m128 v_hw = _mm_set1_ps (knee_hw);
    const __m128 v_k0 = _mm_set1_ps (knee_k0);
    const __m128 v_k1 = _mm_set1_ps (knee_k1);
    const __m128 v_k2 = _mm_set1_ps (knee_k2);
    const __m128 v_rhi = _mm_set1_ps (ratio_hi);
    const __m128 v_rlo = _mm_set1_ps (ratio_lo);
    const __m128 v_ofs = _mm_set1_ps (gain_ofs);
    const __m128 v_zero = _mm_setzero_ps ();
    const __m128 v_one = _mm_set1_ps (1.0f);
    const __m128 v_gmin = _mm_set1_ps (-16.0f);
    const __m128 v_gmax = _mm_set1_ps (8.0f);
    const __m128 v_abs = _mm_castsi128_ps (_mm_set1_epi32 (0x7FFFFFFF));
    for (int i = 0; i < n4; i += 4)
    {
        const __m128 l2 = compex_quick::log2_4 (_mm_max_ps (_mm_load_ps (p + i), v_floor));
        const __m128 lvl = _mm_mul_ps (l2, _mm_set1_ps (0.5f));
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
            _mm_max_ps (_mm_mul_ps (_mm_add_ps (lvl, _mm_set1_ps (14.0f)), _mm_set1_ps (0.25f)), v_zero), v_one);
        _mm_store_ps (p + i, compex_quick::pow2_4 (_mm_add_ps (_mm_mul_ps (g_raw, fade), v_ofs)));
    }

    // Output: each input sample is read once before any output is written, so a single
    // input feeding two outputs in place gets the gain once.
    const int n_vec = n & ~3;
    if (nbr_chn_in >= nbr_chn_out)
    {
        for (int c = 0; c < nbr_chn_out; ++c)
        {
            const float* src = proc.in_buf_arr [c] + pos;
            float* dst = proc.out_buf_arr [c] + pos;
            int i = 0;
            for (; i < n_vec; i += 4)
            {
                _mm_storeu_ps (dst + i, _mm_mul_ps (_mm_loadu_ps (src + i), _mm_load_ps (p + i)));
            }
            for (; i < n; ++i)
            {
                dst [i] = src [i] * p [i];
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
                _mm_storeu_ps (out [c] + pos + i, v);
            }
        }
        for (; i < n; ++i)
        {
            const float v = x0 [i] * p [i];
            for (int c = 0; c < nbr_chn_out; ++c)
            {
                out [c] [pos + i] = v;
            }
        }
    }
}

} // namespace cpx
} // namespace pi
} // namespace vad
