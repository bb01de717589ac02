/*
 * Splits up to two channels into a low and a high band, sends the high band through a low-pass, a
 * transient-driven gain, two distortion stages in series, a DC blocker and a level compensation,
 * then crossfades it with the low band. reset_unit has to come before process_piece: it sizes the
 * buffers and sets the rate that update_param's filter designs need. The two mixes and the
 * compensation gain ramp from the previous block's values, which process_piece stores at its end.
 * buf_main is reworked in place, so the order of the steps matters.
 */
#include "units/dist2/Disto2x.h"

#include "units/cdsp/DistShapes.h"
#include "units/cdsp/ShaperBag.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::dist2
{

namespace disto2x_detail
{
// Highest share of its rate a designed filter frequency may reach.
constexpr float max_freq_ratio = 0.49f;
constexpr float sqrt2 = 1.41421354f;
// Corner of the output DC blocker, Hz.
constexpr float dc_freq = 30;
// Cutoff of the stages' envelope low-pass, Hz.
constexpr float env_lpf_freq = 500;

// With i in 0 .. n-1 a block starts exactly on g_beg and stops one step short of g_end: 0 to 1
// over n = 4 gives 0, 0.25, 0.5, 0.75. The next block starts on the 1.
inline float ramp_at(float g_beg, float g_end, int i, int n) noexcept
{
    return g_beg + (g_end - g_beg) * (float(i) / float(n));
}

// Mean square over the channels plus 1e-30 (never 0, so its root can be inverted).
inline void mean_square(float* dst, const Disto2x::Proc& p, int nbr_chn, int n) noexcept
{
    const float* a = p.chn_arr[0].buf_main.data();
    if (nbr_chn >= 2)
    {
        const float* b = p.chn_arr[1].buf_main.data();
        for (int i = 0; i < n; ++i)
            dst[i] = (a[i] * a[i] + b[i] * b[i] + 1e-30f) * 0.5f;
    }
    else
        for (int i = 0; i < n; ++i)
            dst[i] = a[i] * a[i] + 1e-30f;
}
} // namespace disto2x_detail

void Disto2x::LevelFollower::set_sample_freq(float fs) noexcept
{
    sample_freq = fs;
    coef_atk = scheme::one_pole_coef(time_atk, fs);
    coef_rls = scheme::one_pole_coef(time_rls, fs);
}

// A one-pole smoother that picks its coefficient per sample: coef_atk while the input is at or
// above the state, coef_rls while below. Only the level at the block's end is returned, hence one
// compensation gain per block.
float Disto2x::LevelFollower::process_block(const float* v, int n) noexcept
{
    float s = state;
    for (int i = 0; i < n; ++i)
    {
        const float d = v[i] - s;
        s += d * ((d < 0) ? coef_rls : coef_atk);
    }
    state = s;
    return s;
}

Disto2x::Disto2x(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    using D = Disto2xDesc;
    // The three lists cover indices 0 to 17 once each and must agree with what update_stage and
    // update_param read: a parameter listed in the wrong group would change without its settings
    // being refreshed.
    observe_group(param_change_flag_s1, { 4, 5, 6, 7, 8 });
    observe_group(param_change_flag_s2, { 9, 10, 11, 12, 13 });
    observe_group(param_change_flag_main, { 0, 1, 2, 3, 14, 15, 16, 17 });

    set_default_nat(D::Param_XOVER_FREQ, 30);
    set_default_nat(D::Param_LPF_IN_FREQ, 20480);
    set_default_nat(D::Param_ATK_GAIN, 1);
    set_default_nat(D::Param_SUS_GAIN, 1);
    set_default_nat(D::Param_STAGE_MIX, 1);
    set_default_nat(D::Param_LOW_MIX, 0);
    set_default_nat(D::Param_DENSITY, 1);
    set_default_nat(D::Param_THRESHOLD, 0);
    for (int base : { int(D::Param_S1_HPF_FREQ), int(D::Param_S2_HPF_FREQ) })
    {
        set_default_nat(base + D::StageParam_HPF_FREQ, 30);
        set_default_nat(base + D::StageParam_BIAS, 0);
        set_default_nat(base + D::StageParam_DIST_TYPE, 0);
        set_default_nat(base + D::StageParam_GAIN, 1);
        set_default_nat(base + D::StageParam_LPF_FREQ, 20480);
    }
    for (int index : { 2, 3, 5, 7, 10, 12, 14, 15, 16, 17 })
        set_ramp(index, 0.01);
    lvl_env_in.set_sample_freq(44100);
    lvl_env_out.set_sample_freq(44100);
}

void Disto2x::prepare_tables()
{
    cdsp::ShaperBag::use();
    cdsp::Halfband4xCoefs::use();
}

void Disto2x::reset_unit(int max_len, int& latency)
{
    using namespace disto2x_detail;
    inv_fs = float(1.0 / double(sample_freq));
    // Rounded up to a multiple of 4: 61 gives 64, and 64 stays 64.
    const size_t m = size_t((max_len + 3) & ~3);
    buf_atk.assign(m, 0.0f);
    buf_sus.assign(m, 0.0f);
    buf_lvl_in.assign(m, 0.0f);
    buf_lvl_out.assign(m, 0.0f);

    // First-order high-pass at 30 Hz.
    const float k = scheme::prewarp_cot(std::min(dc_freq * inv_fs, max_freq_ratio));
    const float r = scheme::rcp_refined(k + 1);
    for (Proc::Channel& chn : proc->chn_arr)
    {
        // b0 + b1 is 0, so a constant input decays to nothing, while at half the rate the gain is
        // (b0 - b1) / (1 - a1) = 1.
        chn.dc_b0 = k * r;
        chn.dc_b1 = -k * r;
        chn.dc_a1 = (1 - k) * r;
        for (BufAlign* b : { &chn.buf_low, &chn.buf_main, &chn.buf_s1, &chn.buf_s2 })
            b->assign(m, 0.0f);
    }

    proc->ta.set_sample_freq(sample_freq, max_len);
    for (Crossover& x : proc->xover_arr)
        x.set_sample_freq(sample_freq);

    double lat_arr[2] = { 0, 0 };
    for (int s = 0; s < 2; ++s)
    {
        proc->stage_arr[s].reset(double(sample_freq), max_len, lat_arr[s]);
        proc->stage_arr[s].set_env_lpf_freq(env_lpf_freq);
    }
    lvl_env_in.set_sample_freq(sample_freq);
    lvl_env_out.set_sample_freq(sample_freq);

    stage_mix = 1;
    low_mix = 1;
    comp_gain = 1;
    // Needs inv_fs and the new rates set above, and reads every group because nothing has been
    // designed for this rate yet. Copying the results into the old values below makes the first
    // block start without a ramp.
    update_param(true);
    clear_buffers();
    stage_mix_old = stage_mix;
    low_mix_old = low_mix;
    comp_gain_old = comp_gain;

    // The stage delays are summed before rounding: 4.4 + 4.4 reports 9, where rounding each first
    // would give 8. A non-finite sum reports 0.
    const float lat = float(lat_arr[0] + lat_arr[1]);
    latency = std::isfinite(lat) ? int(std::lrint(lat)) : 0;
}

void Disto2x::clear_buffers()
{
    for (Proc::Channel& chn : proc->chn_arr)
    {
        chn.lpf_in.clear_buffers();
        chn.dc_x1 = 0;
        chn.dc_y1 = 0;
    }
    proc->ta.clear_buffers();
    for (Crossover& x : proc->xover_arr)
        x.clear_buffers();
    for (DistoStage& s : proc->stage_arr)
        s.clear_buffers();
    lvl_env_in.state = 0;
    lvl_env_out.state = 0;
}

void Disto2x::update_stage(int stage_idx, int index_base, bool force,
                           vbase::util::NotificationFlagCascadeSingle& flag)
{
    using D = Disto2xDesc;
    if (!take_flag(flag, force))
        return;
    // Only a NaN fails v == v, and it is replaced by the default.
    auto nat_or = [this](int index, float dflt) {
        const float v = float(param_nat_end(index));
        return (v == v) ? v : dflt;
    };
    DistoStage& st = proc->stage_arr[stage_idx];
    st.set_hpf_freq(nat_or(index_base + D::StageParam_HPF_FREQ, 30));
    st.set_bias(nat_or(index_base + D::StageParam_BIAS, 0));
    st.set_dist_type(clamp_index(param_nat_end(index_base + D::StageParam_DIST_TYPE), DistoStage::nbr_types, 0));
    st.set_gain(nat_or(index_base + D::StageParam_GAIN, 1));
    st.set_lpf_freq(nat_or(index_base + D::StageParam_LPF_FREQ, 20480));
}

void Disto2x::update_param(bool force)
{
    using namespace disto2x_detail;
    using D = Disto2xDesc;
    if (!take_master_flag(force))
        return;
    auto nat_or = [this](int index, float dflt) {
        const float v = float(param_nat_end(index));
        return (v == v) ? v : dflt;
    };

    if (take_flag(param_change_flag_main, force))
    {
        const float xover = nat_or(D::Param_XOVER_FREQ, 30);
        for (Crossover& x : proc->xover_arr)
            x.set_freq(xover);

        // Second-order Butterworth low-pass, as the stages' own.
        lpf_in_freq = nat_or(D::Param_LPF_IN_FREQ, 20480);
        // Keeps the design below half the rate: 20480 Hz at a rate of 32000 is a ratio of 0.64 and
        // is held at 0.49. The floor avoids the cotangent of 0.
        const float k = scheme::prewarp_cot(std::max(std::min(lpf_in_freq * inv_fs, max_freq_ratio), 1e-7f));
        const float k2 = k * k;
        const float r = scheme::rcp_refined(k2 + sqrt2 * k + 1);
        for (Proc::Channel& chn : proc->chn_arr)
        {
            chn.lpf_in.b0 = r;
            chn.lpf_in.b1 = 2 * r;
            chn.lpf_in.b2 = r;
            chn.lpf_in.a1 = 2 * (1 - k2) * r;
            chn.lpf_in.a2 = (k2 - sqrt2 * k + 1) * r;
        }

        atk_gain = nat_or(D::Param_ATK_GAIN, 1);
        // Gains become octaves: 1 gives about 0, which leaves the signal alone, and 4 gives about
        // 2. Zero or less is replaced by 1e-8, as it has no logarithm. The strength limit below
        // stays at 3 up to a gain of 8, then follows the octaves.
        atk_gain_l2 = scheme::log2_quick((atk_gain > 0) ? atk_gain : 1e-8f);
        atk_lim = std::max(3.0f, atk_gain_l2);
        sus_gain = nat_or(D::Param_SUS_GAIN, 1);
        sus_gain_l2 = scheme::log2_quick((sus_gain > 0) ? sus_gain : 1e-8f);
        sus_lim = std::max(3.0f, sus_gain_l2);
        stage_mix = nat_or(D::Param_STAGE_MIX, 1);
        low_mix = nat_or(D::Param_LOW_MIX, 0);
        density = nat_or(D::Param_DENSITY, 1);
        threshold = nat_or(D::Param_THRESHOLD, 0);
    }
    update_stage(0, D::Param_S1_HPF_FREQ, force, param_change_flag_s1);
    update_stage(1, D::Param_S2_HPF_FREQ, force, param_change_flag_s2);
}

int Disto2x::process_piece(const piapi::ProcInfo& p)
{
    using disto2x_detail::ramp_at;
    const int nc = std::min({ int(p.nbr_in_chn), int(p.nbr_out_chn), 2 });
    const int n = p.nbr_spl;
    if (nc < 1 || n < 1)
        return 0;
    const bool jump = param_proc.is_jump();
    if (param_proc.is_clear() || jump)
    {
        stage_mix_old = stage_mix;
        low_mix_old = low_mix;
        comp_gain_old = comp_gain;
    }
    Proc& pr = *proc;

    // Analyser: attack and sustain strengths from the pre-emphasised input.
    pr.ta.process_block(buf_atk.data(), buf_sus.data(), p.in_buf_arr, nc, n);

    // Band split.
    for (int c = 0; c < nc; ++c)
        pr.xover_arr[c].process_block(pr.chn_arr[c].buf_low.data(), pr.chn_arr[c].buf_main.data(), p.in_buf_arr[c], n);

    // Input level of the high band (only used for Density below 1).
    float e_in = 1;
    if (density < 1)
    {
        // Has to run here, while buf_main still holds the plain high band; the low-pass and the
        // transient gain below overwrite it. The follower's state stands still while density is 1
        // or more.
        disto2x_detail::mean_square(buf_lvl_in.data(), pr, nc, n);
        e_in = lvl_env_in.process_block(buf_lvl_in.data(), n);
    }

    // Transient shaping: a strength of s octaves gives the gain modifier to the power s.
    for (int c = 0; c < nc; ++c)
    {
        float* m = pr.chn_arr[c].buf_main.data();
        pr.chn_arr[c].lpf_in.process_block(m, m, n);
        for (int i = 0; i < n; ++i)
        {
            // Strengths are capped from above only. An attack strength of 2 with an attack gain of
            // 2 and a sustain gain of 1 gives e = 2, so the sample is multiplied by about 4.
            const float e = std::min(buf_atk[size_t(i)], atk_lim) * atk_gain_l2
                            + std::min(buf_sus[size_t(i)], sus_lim) * sus_gain_l2;
            m[i] *= scheme::pow2_quick(e);
        }
    }

    float* main_arr[2] = { pr.chn_arr[0].buf_main.data(), pr.chn_arr[1].buf_main.data() };
    float* s1_arr[2] = { pr.chn_arr[0].buf_s1.data(), pr.chn_arr[1].buf_s1.data() };
    float* s2_arr[2] = { pr.chn_arr[0].buf_s2.data(), pr.chn_arr[1].buf_s2.data() };
    pr.stage_arr[0].process_block(s1_arr, main_arr, n, nc);
    pr.stage_arr[1].process_block(s2_arr, s1_arr, n, nc);

    for (int c = 0; c < nc; ++c)
    {
        Proc::Channel& chn = pr.chn_arr[c];
        float* m = chn.buf_main.data();
        const float* s1 = chn.buf_s1.data();
        const float* s2 = chn.buf_s2.data();
        float x1 = chn.dc_x1;
        float y1 = chn.dc_y1;
        for (int i = 0; i < n; ++i)
        {
            // A mix of 0 takes the first stage alone, 1 the signal that went through both.
            const float x = s1[i] + (s2[i] - s1[i]) * ramp_at(stage_mix_old, stage_mix, i, n);
            const float y = chn.dc_b0 * x + chn.dc_b1 * x1 - chn.dc_a1 * y1;
            x1 = x;
            y1 = y;
            m[i] = y;
        }
        chn.dc_x1 = x1;
        chn.dc_y1 = y1;
    }

    // Level compensation towards the high band's input level.
    comp_gain = 1;
    if (density < 1)
    {
        disto2x_detail::mean_square(buf_lvl_out.data(), pr, nc, n);
        const float e_out = lvl_env_out.process_block(buf_lvl_out.data(), n);
        // The gain never exceeds 1. With an input RMS of 0.1, an output RMS of 0.4, threshold 0
        // and density 0.5, base is 0.25 and g is 0.5. An input below threshold counts as
        // threshold, so quiet passages are pulled down less. The 2 * r_out term holds the
        // compensated RMS to 2 at most.
        if (e_out > 0)
        {
            const float r_out = 1.0f / std::sqrt(e_out);
            const float base = std::min(1.0f, std::max(threshold, std::sqrt(e_in)) * r_out);
            const float g = float(std::pow(double(base), double(1 - density)));
            comp_gain = std::min(2 * r_out, g);
        }
    }
    // At the top of the piece comp_gain was still the previous block's value, so the ramp start
    // has to be set again now that the new gain is known.
    if (jump)
        comp_gain_old = comp_gain;
    // Testing the old gain too lets the compensation fade out: going from 0.5 to 1 still needs a
    // ramp, or the level would jump.
    if (comp_gain != 1 || comp_gain_old != 1)
        for (int c = 0; c < nc; ++c)
        {
            float* m = pr.chn_arr[c].buf_main.data();
            for (int i = 0; i < n; ++i)
                m[i] *= ramp_at(comp_gain_old, comp_gain, i, n);
        }

    for (int c = 0; c < nc; ++c)
    {
        float* m = pr.chn_arr[c].buf_main.data();
        const float* lo = pr.chn_arr[c].buf_low.data();
        float* out = p.out_buf_arr[c];
        // A mix of 0 gives the processed high band alone, 1 the low band alone. The input is no
        // longer read at this point.
        for (int i = 0; i < n; ++i)
            out[i] = m[i] + (lo[i] - m[i]) * ramp_at(low_mix_old, low_mix, i, n);
    }

    stage_mix_old = stage_mix;
    low_mix_old = low_mix;
    comp_gain_old = comp_gain;
    return nc;
}

} // namespace vad::pi::dist2
