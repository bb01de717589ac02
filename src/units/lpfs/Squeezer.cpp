#include "units/lpfs/Squeezer.h"

#include "dsp/halfband/HalfbandDesigner.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::lpfs
{

namespace squeezer_detail
{
// Highest share of the oversampled rate the cutoff may reach (the one-poles' prewarp grows
// without bound towards a half).
constexpr float _max_cutoff_ratio = 0.49f;
// Output gain smoothing: 1/128 per oversampled sample at 44.1 kHz.
constexpr float _gain_coef_num = 1378.125f;
constexpr double _pi = 3.14159265358979323846;

// Limits to -lim .. lim; a value that is not a number becomes -lim.
inline float limit_nan_safe (float x, float lim) noexcept
{
    x = (x > -lim) ? x : -lim;
    return (x < lim) ? x : lim;
}
} // namespace squeezer_detail

void Squeezer::Variant::clear_buffers() noexcept
{
    y1 = y2 = y3 = y4 = x_prev = 0;
    gain_sm = gain_tgt;
}

Squeezer::Squeezer (piapi::HostInterface& host_ref) : UnitScheme (host_ref)
{
    observe_group (param_change_flag_flt, { SqueezerDesc::Param_CUTOFF, SqueezerDesc::Param_RESO });
    observe_group (param_change_flag_colour, { SqueezerDesc::Param_COLOUR });
    observe_group (param_change_flag_drive, { SqueezerDesc::Param_DRIVE });
    observe_group (param_change_flag_fold, { SqueezerDesc::Param_FOLDBACK });
    set_default_nat (SqueezerDesc::Param_CUTOFF, 5120);
    set_default_nat (SqueezerDesc::Param_RESO, 0.25);
    set_default_nat (SqueezerDesc::Param_COLOUR, 0.75);
    set_default_nat (SqueezerDesc::Param_DRIVE, 4);
    set_default_nat (SqueezerDesc::Param_FOLDBACK, SqueezerDesc::Fold_HARD);
    set_ramp (SqueezerDesc::Param_CUTOFF, 0.01);
    set_ramp (SqueezerDesc::Param_DRIVE, 0.01);
}

int Squeezer::compute_latency (double fs)
{
    double c42[_nbr_coef_42];
    double c21[_nbr_coef_21];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, _nbr_coef_42, _tbw_42);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, _nbr_coef_21, _tbw_21);
    // w is half the angle the formula's sections are evaluated at (theta 1 = pi 1000 / rate for
    // the 2x-4x stage, theta 2 = 2 pi 1000 / rate for the 1x-2x stage).
    const double w4 = 2 * squeezer_detail::_pi * 1000 / (4 * fs);
    const double w2 = 2 * squeezer_detail::_pi * 1000 / (2 * fs);
    const double g = 0.25 * scheme::halfband_path_group_delay (c42, _nbr_coef_42, w4)
                     + 0.5 * scheme::halfband_path_group_delay (c21, _nbr_coef_21, w2);
    const float lat = float (2 * g);
    return std::isfinite (lat) ? int (std::lrint (lat)) : 0;
}

void Squeezer::reset_unit (int /*max_block_len*/, int& latency)
{
    double c42[_nbr_coef_42];
    double c21[_nbr_coef_21];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, _nbr_coef_42, _tbw_42);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, _nbr_coef_21, _tbw_21);
    const float fs4 = 4 * sample_freq;
    for (Channel& chn : chn_arr)
    {
        chn.us.set_coefs (c42, c21);
        chn.ds.set_coefs (c42, c21);
        for (Variant& v : chn.var)
        {
            v.fs4 = fs4;
            v.gain_coef = squeezer_detail::_gain_coef_num / fs4;
        }
    }
    update_param (true);
    clear_buffers();
    drive_old = drive;
    gain_out_old = gain_out;
    latency = compute_latency (sample_freq);
}

void Squeezer::clear_buffers() noexcept
{
    for (Channel& chn : chn_arr)
    {
        chn.us.clear_buffers();
        chn.ds.clear_buffers();
        for (Variant& v : chn.var)
            v.clear_buffers();
        std::fill (std::begin (chn.down_align), std::end (chn.down_align), 0.0f);
    }
    drive_old = drive;
    gain_out_old = gain_out;
}

void Squeezer::update_filter()
{
    const float cutoff = float (param_nat_end (SqueezerDesc::Param_CUTOFF));
    const float reso = float (param_nat_end (SqueezerDesc::Param_RESO));
    for (Channel& chn : chn_arr)
    {
        Variant& v = chn.var[size_t (fold_type)];
        v.cutoff = cutoff;
        v.reso = reso;
        const float u = std::min (cutoff / v.fs4, squeezer_detail::_max_cutoff_ratio);
        v.k = 11 * reso / (((8 * u + 5) * u + 6) * u + 2);
        const float tv = float (std::tan (squeezer_detail::_pi * double (u)));
        const float inv_tv = 1 / tv;
        v.w = 1 / (inv_tv + 1);
        v.m = v.w * (1 - inv_tv);
        const float du = u - 0.25f;
        v.gain_tgt = (24 * du * du + 0.5f) * reso + (1 - reso);
        if (fold_type != SqueezerDesc::Fold_NONE)
        {
            v.fold_thr = 1.25f - v.colour - 0.125f * reso;
            v.fold_inv = 1 / v.fold_thr;
            v.fold_2thr = 2 * v.fold_thr;
        }
    }
}

void Squeezer::update_colour()
{
    const float colour = float (param_nat_end (SqueezerDesc::Param_COLOUR));
    const float inv = 1 - colour;
    for (Channel& chn : chn_arr)
    {
        Variant& v = chn.var[size_t (fold_type)];
        v.colour = colour;
        v.q_step = std::max (colour, 1.0f / 1024);
        v.q_inv = 1 / v.q_step;
        v.q_mix = 1.5f * (1 - inv * inv * inv);
        if (fold_type != SqueezerDesc::Fold_NONE)
        {
            v.fold_thr = 1.25f - colour - 0.125f * v.reso;
            v.fold_inv = 1 / v.fold_thr;
            v.fold_2thr = 2 * v.fold_thr;
        }
    }
}

void Squeezer::update_drive()
{
    drive = float (param_nat_end (SqueezerDesc::Param_DRIVE));
    gain_out = std::min (std::max (1 / drive, 0.25f), 1.0f);
}

void Squeezer::update_param (bool force)
{
    if (!take_master_flag (force))
        return;
    bool flt = take_flag (param_change_flag_flt, force);
    bool col = take_flag (param_change_flag_colour, force);
    if (take_flag (param_change_flag_fold, force))
    {
        fold_type = param_index (SqueezerDesc::Param_FOLDBACK, SqueezerDesc::Fold_NBR_ELT, SqueezerDesc::Fold_HARD);
        flt = true;
        col = true;
    }
    // The colour first: the fold threshold depends on both groups, and the filter group
    // recomputes it from the variant's colour.
    if (col)
        update_colour();
    if (flt)
        update_filter();
    if (take_flag (param_change_flag_drive, force))
        update_drive();
}

void Squeezer::run_variant (Variant& v, int fold, float* buf, int len) noexcept
{
    float y1 = v.y1, y2 = v.y2, y3 = v.y3, y4 = v.y4, x_prev = v.x_prev;
    float gain_sm = v.gain_sm;
    const float gain_tgt = v.gain_tgt, gain_coef = v.gain_coef;
    const float k = v.k, w = v.w, m = v.m;
    const float q_step = v.q_step, q_inv = v.q_inv, q_mix = v.q_mix;
    const float fold_thr = v.fold_thr, fold_inv = v.fold_inv, fold_2thr = v.fold_2thr;
    // The fold type is fixed for the whole run: the three loops differ only there.
    const auto run = [&] (auto fold_fnc) {
        for (int i = 0; i < len; ++i)
        {
            gain_sm += (gain_tgt - gain_sm) * gain_coef;
            const float e = std::min (std::max (y4 + 0.125f, -1.0f), 1.0f);
            const float fb = ((std::fabs (e) - e * e) * e + e - 0.138671875f) * k;
            // |fb| stays below 11 and q_inv at most 1024: the truncation cannot overflow.
            const float fq = std::trunc (fb * q_inv) * q_step;
            const float t = buf[i] - (fb + (fq - fb) * q_mix);
            y3 = fold_fnc (y3);
            const auto sat = [] (float s) {
                // The curve peaks at +-1.5 for |s| = 2 and falls beyond: limited there so a
                // state far out (high cutoff ratios at low rates) cannot grow quadratically.
                s = std::min (std::max (s, -2.0f), 2.0f);
                const float d = std::min (std::max (s, -1.0f), 1.0f) - s;
                return s + 0.5f * d * std::fabs (d);
            };
            const float s1 = sat (y1), s2 = sat (y2), s3 = sat (y3), s4 = sat (y4);
            y1 = (x_prev + t) * w - m * s1;
            y2 = (y1 + s1) * w - m * s2;
            y3 = (y2 + s2) * w - m * s3;
            y4 = (y3 + s3) * w - m * s4;
            x_prev = t;
            buf[i] = y4 * gain_sm;
        }
    };
    switch (fold)
    {
    case SqueezerDesc::Fold_HARD:
        run ([fold_thr] (float y) { return fold_hard (y, fold_thr); });
        break;
    case SqueezerDesc::Fold_SOFT:
        run ([fold_thr, fold_inv, fold_2thr] (float y) { return fold_soft (y, fold_thr, fold_inv, fold_2thr); });
        break;
    default:
        run ([] (float y) { return y; });
        break;
    }
    v.y1 = y1;
    v.y2 = y2;
    v.y3 = y3;
    v.y4 = y4;
    v.x_prev = x_prev;
    v.gain_sm = gain_sm;
}

int Squeezer::process_piece (const piapi::ProcInfo& proc)
{
    const int n_total = proc.nbr_spl;
    const int nbr_chn = std::min (nbr_chn_common (proc), 2);
    if (param_proc.is_jump())
    {
        drive_old = drive;
        gain_out_old = gain_out;
    }
    if (nbr_chn < 1)
    {
        for (int c = 0; c < proc.nbr_out_chn; ++c)
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + n_total, 0.0f);
        return proc.nbr_out_chn;
    }
    float* const os = buf_4x + _down_align_len;
    for (int pos = 0; pos < n_total; pos += _sub_block_len)
    {
        const int n = std::min (_sub_block_len, n_total - pos);
        // The ramps span the whole piece; this sub-block's share of them.
        const float a0 = float (pos) / float (n_total);
        const float a1 = float (pos + n) / float (n_total);
        const float d0 = drive_old + (drive - drive_old) * a0;
        const float d1 = drive_old + (drive - drive_old) * a1;
        const float g0 = gain_out_old + (gain_out - gain_out_old) * a0;
        const float g1 = gain_out_old + (gain_out - gain_out_old) * a1;
        for (int c = 0; c < nbr_chn; ++c)
        {
            Channel& chn = chn_arr[size_t (c)];
            const float* src = proc.in_buf_arr[c] + pos;
            float* dst = proc.out_buf_arr[c] + pos;
            const float step_d = (d1 - d0) / float (n);
            for (int i = 0; i < n; ++i)
                buf_1x[i] = squeezer_detail::limit_nan_safe (src[i] * (d0 + step_d * float (i + 1)), 2.0f);
            chn.us.process_block (os, buf_1x, n);
            run_variant (chn.var[size_t (fold_type)], fold_type, os, 4 * n);
            // Down-sample from the held samples on; keep the newest for the next sub-block.
            std::copy (std::begin (chn.down_align), std::end (chn.down_align), buf_4x);
            std::copy (os + 4 * n - _down_align_len, os + 4 * n, std::begin (chn.down_align));
            chn.ds.process_block (buf_1x, buf_4x, n);
            const float step_g = (g1 - g0) / float (n);
            for (int i = 0; i < n; ++i)
                dst[i] = buf_1x[i] * (g0 + step_g * float (i + 1));
        }
    }
    drive_old = drive;
    gain_out_old = gain_out;
    return nbr_chn;
}

} // namespace vad::pi::lpfs
