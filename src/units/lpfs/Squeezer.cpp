/*
 * Processes each piece in sub-blocks: the input is driven and limited, oversampled by four,
 * filtered with both channels side by side in SSE lanes, brought back down and scaled by the
 * output gain. Each channel holds one variant per foldback type, with its own coefficients and
 * states, and only the selected one is updated and run. update_param must therefore refill a
 * variant when the type changes. Drive and output gain belong to the whole unit and ramp across a
 * piece from the values kept from the previous one.
 */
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
    // The order of the operands matters: a comparison with NaN is false, so the first line picks
    // -lim.
    x = (x > -lim) ? x : -lim;
    return (x < lim) ? x : lim;
}
} // namespace squeezer_detail

void Squeezer::Variant::clear_buffers() noexcept
{
    y1 = y2 = y3 = y4 = x_prev = 0;
    // The smoothed gain starts on its target, so a cleared filter does not fade in from an old
    // gain.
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
    // The weights convert the delays to host samples: a sample at 4x lasts a quarter of a host
    // sample, one at 2x a half.
    const double g = 0.25 * scheme::halfband_path_group_delay (c42, _nbr_coef_42, w4)
                     + 0.5 * scheme::halfband_path_group_delay (c21, _nbr_coef_21, w2);
    // Doubled because the signal passes through the half-band stages on the way up and again on
    // the way down.
    const float lat = float (2 * g);
    // A result that is not finite is reported as 0, since lrint has no defined value for it.
    return std::isfinite (lat) ? int (std::lrint (lat)) : 0;
}

void Squeezer::reset_unit (int /*max_block_len*/, int& latency)
{
    double c42[_nbr_coef_42];
    double c21[_nbr_coef_21];
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c42, _nbr_coef_42, _tbw_42);
    halfband::HalfbandDesigner::compute_coefs_spec_order_tbw (c21, _nbr_coef_21, _tbw_21);
    const float fs4 = 4 * sample_freq;
    us.set_coefs (c42, c21);
    ds.set_coefs (c42, c21);
    for (Channel& chn : chn_arr)
    {
        // All variants get the rate here, not just the selected one, because the later updates
        // write to the selected variant only. This must come before update_param, as update_filter
        // divides by fs4.
        for (Variant& v : chn.var)
        {
            v.fs4 = fs4;
            // Dividing by the rate keeps the smoothing time the same in seconds: 1378.125 / 176400
            // = 1/128 at 44.1 kHz, and half of that at 88.2 kHz.
            v.gain_coef = squeezer_detail::_gain_coef_num / fs4;
        }
    }
    update_param (true);
    // Called after the forced update, so that the smoothed gains snap to the new targets and not
    // to the old ones.
    clear_buffers();
    drive_old = drive;
    gain_out_old = gain_out;
    latency = compute_latency (sample_freq);
}

void Squeezer::clear_buffers() noexcept
{
    us.clear_buffers();
    ds.clear_buffers();
    for (Channel& chn : chn_arr)
        for (Variant& v : chn.var)
            v.clear_buffers();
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
        // The feedback gain falls as the cutoff rises. At full resonance it goes from 5.5 near u =
        // 0 to about 1.55 at u = 0.49; 5120 Hz at 44.1 kHz with resonance 0.25 gives u = 0.029 and
        // k = 1.26.
        v.k = 11 * reso / (((8 * u + 5) * u + 6) * u + 2);
        const float tv = float (std::tan (squeezer_detail::_pi * double (u)));
        const float inv_tv = 1 / tv;
        // These are the weights of a bilinear one-pole low-pass, y = w (x + x1) - m y1, with w =
        // tv / (1 + tv) and m = (tv - 1) / (tv + 1). Since 2 w = 1 + m, each stage has unity gain
        // at DC below saturation.
        v.w = 1 / (inv_tv + 1);
        v.m = v.w * (1 - inv_tv);
        const float du = u - 0.25f;
        // Blends from 1 without resonance to a parabola in u at full resonance: 2 near u = 0, down
        // to 0.5 at u = 0.25, then up again. With u = 0.029 and resonance 0.25 the target is about
        // 1.17.
        v.gain_tgt = (24 * du * du + 0.5f) * reso + (1 - reso);
        if (fold_type != SqueezerDesc::Fold_NONE)
        {
            // With colour and resonance in 0 .. 1 the threshold stays at 0.125 or above, so its
            // inverse is finite. Colour 0.75 and resonance 0.25 give 0.46875. The same formula
            // stands in update_colour, and the two must stay alike.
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
        // The lower limit keeps the inverse finite when the colour is 0.
        v.q_step = std::max (colour, 1.0f / 1024);
        v.q_inv = 1 / v.q_step;
        // Goes from 0 at colour 0, where the feedback is not quantised, to 1.5 at colour 1. Above
        // 1 the mix overshoots the quantised value; colour 0.75 already gives about 1.477.
        v.q_mix = 1.5f * (1 - inv * inv * inv);
        if (fold_type != SqueezerDesc::Fold_NONE)
        {
            // Uses the resonance last stored in this variant; after a change of foldback type,
            // update_filter follows and computes the threshold again with the current one.
            v.fold_thr = 1.25f - colour - 0.125f * v.reso;
            v.fold_inv = 1 / v.fold_thr;
            v.fold_2thr = 2 * v.fold_thr;
        }
    }
}

void Squeezer::update_drive()
{
    drive = float (param_nat_end (SqueezerDesc::Param_DRIVE));
    // The output gain undoes the drive only between 1 and 4: drive 4 gives 0.25, drive 8 still
    // gives 0.25, and drive 0.5 gives 1.
    gain_out = std::min (std::max (1 / drive, 0.25f), 1.0f);
}

void Squeezer::update_param (bool force)
{
    if (!take_master_flag (force))
        return;
    bool flt = take_flag (param_change_flag_flt, force);
    bool col = take_flag (param_change_flag_colour, force);
    // The newly selected variant may hold settings from the last time it was in use, so both
    // groups are recomputed for it even if their own parameters did not move.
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

void Squeezer::run_variant_lanes (Variant& v0, Variant& v1, int fold, __m128* buf, int len) noexcept
{
    using namespace squeezer_detail;
    // Channel 0 goes to lane 0 and channel 1 to lane 1; the two upper lanes are zero and are not
    // written back.
    const auto pair = [] (float a, float b) { return _mm_setr_ps (a, b, 0, 0); };
    __m128 y1 = pair (v0.y1, v1.y1), y2 = pair (v0.y2, v1.y2), y3 = pair (v0.y3, v1.y3), y4 = pair (v0.y4, v1.y4);
    __m128 x_prev = pair (v0.x_prev, v1.x_prev);
    __m128 gain_sm = pair (v0.gain_sm, v1.gain_sm);
    const __m128 gain_tgt = pair (v0.gain_tgt, v1.gain_tgt), gain_coef = pair (v0.gain_coef, v1.gain_coef);
    const __m128 k = pair (v0.k, v1.k), w = pair (v0.w, v1.w), m = pair (v0.m, v1.m);
    const __m128 q_step = pair (v0.q_step, v1.q_step), q_inv = pair (v0.q_inv, v1.q_inv), q_mix = pair (v0.q_mix, v1.q_mix);
    const __m128 fold_thr = pair (v0.fold_thr, v1.fold_thr), fold_inv = pair (v0.fold_inv, v1.fold_inv);
    const __m128 fold_2thr = pair (v0.fold_2thr, v1.fold_2thr);
    // The lanes do what the one-channel expressions do, operation for operation: max (x, lo)
    // is _mm_max_ps (lo, x) and min (x, hi) _mm_min_ps (hi, x), NaN included.
    const __m128 sign = _mm_set1_ps (-0.0f);
    const __m128 one = _mm_set1_ps (1.0f), m_one = _mm_set1_ps (-1.0f);
    const __m128 two = _mm_set1_ps (2.0f), m_two = _mm_set1_ps (-2.0f);
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 e_ofs = _mm_set1_ps (0.125f), fb_ofs = _mm_set1_ps (0.138671875f);
    const auto abs4 = [sign] (__m128 x) { return _mm_andnot_ps (sign, x); };
    // Leaves -1 .. 1 unchanged, then bends smoothly to a flat 1.5 at an input of 2: s = 1.5 gives
    // d = -0.5 and 1.5 - 0.125 = 1.375.
    const auto sat = [=] (__m128 s) {
        s = _mm_min_ps (two, _mm_max_ps (m_two, s));
        const __m128 d = _mm_sub_ps (_mm_min_ps (one, _mm_max_ps (m_one, s)), s);
        return _mm_add_ps (s, _mm_mul_ps (_mm_mul_ps (half, d), abs4 (d)));
    };
    // The fold is passed in as a callable, so the choice of type is made once per call and not for
    // each sample.
    const auto run = [&] (auto fold_fnc) {
        for (int i = 0; i < len; ++i)
        {
            gain_sm = _mm_add_ps (gain_sm, _mm_mul_ps (_mm_sub_ps (gain_tgt, gain_sm), gain_coef));
            // The offset of 0.125 makes the feedback curve asymmetric. At y4 = 0 the curve gives
            // (0.125 - 0.015625) x 0.125 + 0.125 = 0.138671875, exactly what fb_ofs takes off, so
            // silence feeds back nothing. y4 is still the previous sample's output, which puts one
            // oversampled sample of delay in the loop.
            const __m128 e = _mm_min_ps (one, _mm_max_ps (m_one, _mm_add_ps (y4, e_ofs)));
            const __m128 fb = _mm_mul_ps (
                _mm_sub_ps (_mm_add_ps (_mm_mul_ps (_mm_sub_ps (abs4 (e), _mm_mul_ps (e, e)), e), e), fb_ofs), k);
            // Truncation towards zero, the sign of a zero result kept; |fb q_inv| stays far
            // below 2^31.
            const __m128 fs = _mm_mul_ps (fb, q_inv);
            const __m128 ft = _mm_or_ps (_mm_cvtepi32_ps (_mm_cvttps_epi32 (fs)), _mm_and_ps (sign, fs));
            const __m128 fq = _mm_mul_ps (ft, q_step);
            // Moves the feedback towards its quantised value by q_mix. With a step of 0.75 and a
            // mix of 1.477, fb = 1 quantises to 0.75 and 1 - 0.25 x 1.477 = 0.631 is subtracted
            // from the input.
            const __m128 t = _mm_sub_ps (buf[i], _mm_add_ps (fb, _mm_mul_ps (_mm_sub_ps (fq, fb), q_mix)));
            // The fold acts on the stored state before it is saturated, so the folded value
            // reaches both the third stage's own feedback and the fourth stage's input.
            y3 = fold_fnc (y3);
            // All four old states are saturated before any stage is updated, because each one
            // serves twice: as its own stage's feedback and as the next stage's previous input.
            const __m128 s1 = sat (y1), s2 = sat (y2), s3 = sat (y3), s4 = sat (y4);
            y1 = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (x_prev, t), w), _mm_mul_ps (m, s1));
            y2 = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (y1, s1), w), _mm_mul_ps (m, s2));
            y3 = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (y2, s2), w), _mm_mul_ps (m, s3));
            y4 = _mm_sub_ps (_mm_mul_ps (_mm_add_ps (y3, s3), w), _mm_mul_ps (m, s4));
            x_prev = t;
            // The gain is applied to the output only; the resonance loop keeps working on the
            // unscaled y4.
            buf[i] = _mm_mul_ps (y4, gain_sm);
        }
    };
    switch (fold)
    {
    case SqueezerDesc::Fold_HARD:
        // Flips the sign bit where the magnitude exceeds the threshold: with 0.46875, 0.5 becomes
        // -0.5 and 0.4 passes.
        run ([=] (__m128 y) { return _mm_xor_ps (y, _mm_and_ps (_mm_cmpgt_ps (abs4 (y), fold_thr), sign)); });
        break;
    case SqueezerDesc::Fold_SOFT:
        // Both branches are computed and the mask picks one per lane. Well inside the threshold
        // f^8 vanishes and 2 thr f - y is just y, so small signals pass unchanged.
        run ([=] (__m128 y) {
            const __m128 out = _mm_cmpgt_ps (abs4 (y), fold_thr);
            const __m128 f = _mm_mul_ps (y, fold_inv);
            const __m128 f2 = _mm_mul_ps (f, f);
            const __m128 f4 = _mm_mul_ps (f2, f2);
            const __m128 in = _mm_sub_ps (_mm_mul_ps (_mm_mul_ps (_mm_sub_ps (one, _mm_mul_ps (f4, f4)), fold_2thr), f), y);
            return _mm_or_ps (_mm_and_ps (out, _mm_xor_ps (y, sign)), _mm_andnot_ps (out, in));
        });
        break;
    default:
        run ([] (__m128 y) { return y; });
        break;
    }
    // One row per state and one column per lane, read back below in the same order as stored.
    alignas (16) float l[6][4];
    _mm_store_ps (l[0], y1);
    _mm_store_ps (l[1], y2);
    _mm_store_ps (l[2], y3);
    _mm_store_ps (l[3], y4);
    _mm_store_ps (l[4], x_prev);
    _mm_store_ps (l[5], gain_sm);
    Variant* v[2] = { &v0, &v1 };
    for (int c = 0; c < 2; ++c)
    {
        v[c]->y1 = l[0][c];
        v[c]->y2 = l[1][c];
        v[c]->y3 = l[2][c];
        v[c]->y4 = l[3][c];
        v[c]->x_prev = l[4][c];
        v[c]->gain_sm = l[5][c];
    }
}

int Squeezer::process_piece (const piapi::ProcInfo& proc)
{
    const int n_total = proc.nbr_spl;
    const int nbr_chn = std::min (nbr_chn_common (proc), 2);
    // After a jump there is nothing to glide from, so this piece runs at constant drive and gain.
    if (param_proc.is_jump())
    {
        drive_old = drive;
        gain_out_old = gain_out;
    }
    // Without a common input and output channel there is nothing to filter, and all outputs are
    // filled with silence.
    if (nbr_chn < 1)
    {
        for (int c = 0; c < proc.nbr_out_chn; ++c)
            std::fill (proc.out_buf_arr[c], proc.out_buf_arr[c] + n_total, 0.0f);
        return proc.nbr_out_chn;
    }
    // Channel 1's lanes run on silence in mono; its variant keeps its state then.
    Variant dummy = chn_arr[1].var[size_t (fold_type)];
    Variant& v1 = (nbr_chn > 1) ? chn_arr[1].var[size_t (fold_type)] : dummy;
    for (int pos = 0; pos < n_total; pos += _sub_block_len)
    {
        const int n = std::min (_sub_block_len, n_total - pos);
        // The ramps span the whole piece; this sub-block's share of them.
        const float a0 = float (pos) / float (n_total);
        const float a1 = float (pos + n) / float (n_total);
        // Both ends come from the position in the whole piece, so neighbouring sub-blocks meet at
        // the same value. A piece of 100 samples is split into 64 and 36, with the ramp at 0.64
        // where they join.
        const float d0 = drive_old + (drive - drive_old) * a0;
        const float d1 = drive_old + (drive - drive_old) * a1;
        const float g0 = gain_out_old + (gain_out - gain_out_old) * a0;
        const float g1 = gain_out_old + (gain_out - gain_out_old) * a1;
        const float step_d = (d1 - d0) / float (n);
        for (int c = 0; c < nbr_chn; ++c)
        {
            const float* src = proc.in_buf_arr[c] + pos;
            float* b = buf_1x[size_t (c)].data();
            // Limiting after the drive bounds what enters the filter, and also keeps a NaN out of
            // its states, where it would circulate. Both channels are read here before any output
            // of this sub-block is written.
            for (int i = 0; i < n; ++i)
                b[i] = squeezer_detail::limit_nan_safe (src[i] * (d0 + step_d * float (i)), 2.0f);
        }
        us.process_block (buf_4x, buf_1x[0].data(), (nbr_chn > 1) ? buf_1x[1].data() : nullptr, n);
        // The length counts oversampled samples, four per host sample, so the full buffer of 256
        // is used for a sub-block of 64.
        run_variant_lanes (chn_arr[0].var[size_t (fold_type)], v1, fold_type, buf_4x, 4 * n);
        ds.process_block (buf_1x[0].data(), (nbr_chn > 1) ? buf_1x[1].data() : nullptr, buf_4x, n);
        const float step_g = (g1 - g0) / float (n);
        for (int c = 0; c < nbr_chn; ++c)
        {
            const float* b = buf_1x[size_t (c)].data();
            float* dst = proc.out_buf_arr[c] + pos;
            for (int i = 0; i < n; ++i)
                dst[i] = b[i] * (g0 + step_g * float (i));
        }
    }
    // Stored only once the whole piece is done, since every sub-block interpolates from the old
    // values; the next piece then starts where this one ended.
    drive_old = drive;
    gain_out_old = gain_out;
    return nbr_chn;
}

} // namespace vad::pi::lpfs
