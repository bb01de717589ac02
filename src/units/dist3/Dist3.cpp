/*
 * Connects the unit's parameters to the signal path in proc. The constructor ties groups of
 * parameters to change flags, update_param takes those flags and hands the current values to the
 * setters of proc, and process_piece runs the audio through it. reset_unit sets the rate and then
 * forces a full update, so that every setter has been called before the first block.
 */
#include "units/dist3/Dist3.h"

#include "units/cdsp/DistShapes.h"
#include "units/cdsp/ShaperBag.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::dist3
{

Dist3::Dist3(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    using D = Dist3Desc;
    // Each group must list the same parameters that update_param reads under its flag. One left
    // out would not raise the flag by itself, and its new value would wait until a neighbour
    // changed or an update was forced.
    observe_group(param_change_flag_in, { D::Param_HPF_FREQ, D::Param_SLEW_IN });
    observe_group(param_change_flag_out, { D::Param_SLEW_OUT, D::Param_LPF_FREQ });
    observe_group(param_change_flag_bias,
                  { D::Param_BIAS_STATIC, D::Param_BIAS_DYN, D::Param_BIAS_LPF_FREQ, D::Param_BIAS_SRC });
    observe_group(param_change_flag_psu, { D::Param_PSU_OVRL, D::Param_PSU_LOAD, D::Param_PSU_FREQ });
    observe_group(param_change_flag_dist, { D::Param_GAIN, D::Param_CLASS_AB, D::Param_DIST_TYPE });

    // Natural values, not normalised ones. The fallbacks in update_param repeat these numbers and
    // have to be changed together with them.
    set_default_nat(D::Param_HPF_FREQ, 30);
    set_default_nat(D::Param_GAIN, 1);
    set_default_nat(D::Param_SLEW_IN, 64000);
    set_default_nat(D::Param_CLASS_AB, 0);
    set_default_nat(D::Param_BIAS_STATIC, 0);
    set_default_nat(D::Param_BIAS_DYN, 0);
    set_default_nat(D::Param_BIAS_LPF_FREQ, 512);
    set_default_nat(D::Param_BIAS_SRC, 0);
    set_default_nat(D::Param_DIST_TYPE, 0);
    set_default_nat(D::Param_SLEW_OUT, 16000);
    set_default_nat(D::Param_PSU_OVRL, 0);
    set_default_nat(D::Param_PSU_LOAD, 1);
    set_default_nat(D::Param_PSU_FREQ, 55);
    set_default_nat(D::Param_LPF_FREQ, 20480);

    // Continuous parameters glide over 10 ms; the switches and the type jump.
    for (int index : { D::Param_HPF_FREQ, D::Param_GAIN, D::Param_SLEW_IN, D::Param_BIAS_STATIC, D::Param_BIAS_DYN,
                       D::Param_BIAS_LPF_FREQ, D::Param_SLEW_OUT, D::Param_PSU_LOAD, D::Param_PSU_FREQ,
                       D::Param_LPF_FREQ })
        set_ramp(index, 0.01);
}

void Dist3::prepare_tables()
{
    // The returned references are dropped; the calls only serve to have the tables built.
    cdsp::ShaperBag::use();
    cdsp::Halfband4xCoefs::use();
}

int Dist3::compute_latency(double fs)
{
    const float s = float(cdsp::Halfband4xCoefs::use().compute_latency(fs));
    // Rounds to the nearest whole sample, since the sampler delay can be a fraction. The finite
    // check matters because lrint has no defined result for infinity or NaN.
    return std::isfinite(s) ? int(std::lrint(s)) : 0;
}

void Dist3::reset_unit(int max_len, int& latency)
{
    proc->set_sample_freq(sample_freq, max_len);
    proc->clear_buffers();
    param_change_flag_in.set();
    param_change_flag_out.set();
    param_change_flag_bias.set();
    param_change_flag_psu.set();
    param_change_flag_dist.set();
    // Forced, so all five groups are applied whatever their flags say.
    update_param(true);
    // Clears once more after the setters have run, so the first block starts from cleared state
    // under the final settings.
    proc->clear_buffers();
    latency = compute_latency(sample_freq);
}

void Dist3::update_param(bool force)
{
    using D = Dist3Desc;
    // Without a pending change or force, this leaves before any group is looked at, which keeps
    // the call cheap when made often.
    if (!take_master_flag(force))
        return;
    auto nat = [this](int index) { return float(param_nat_end(index)); };
    // A NaN natural value (never from the descriptors) falls back to the parameter's default.
    auto nat_or = [this](int index, float dflt) {
        const float v = float(param_nat_end(index));
        // Only NaN differs from itself.
        return (v == v) ? v : dflt;
    };

    if (take_flag(param_change_flag_in, force))
    {
        proc->set_hpf_freq(nat_or(D::Param_HPF_FREQ, 30));
        proc->set_slew_in(nat_or(D::Param_SLEW_IN, 64000));
    }
    if (take_flag(param_change_flag_out, force))
    {
        proc->set_lpf_freq(nat_or(D::Param_LPF_FREQ, 20480));
        proc->set_slew_out(nat_or(D::Param_SLEW_OUT, 16000));
    }
    if (take_flag(param_change_flag_bias, force))
    {
        proc->set_bias_static(nat_or(D::Param_BIAS_STATIC, 0));
        proc->set_bias_dyn(nat_or(D::Param_BIAS_DYN, 0));
        proc->set_bias_lpf_freq(nat_or(D::Param_BIAS_LPF_FREQ, 512));
        // Source 1 selects the fed-back bias, which also changes how process_piece cuts its
        // blocks.
        proc->set_bias_feedback(clamp_index(nat(D::Param_BIAS_SRC), 2, 0) == 1);
    }
    if (take_flag(param_change_flag_psu, force))
    {
        // A NaN fails this comparison and leaves the switch off, so no fallback is needed.
        proc->set_psu_on(nat(D::Param_PSU_OVRL) >= 0.5f);
        proc->set_psu(nat_or(D::Param_PSU_LOAD, 1), nat_or(D::Param_PSU_FREQ, 55));
    }
    if (take_flag(param_change_flag_dist, force))
    {
        proc->set_gain(nat_or(D::Param_GAIN, 1));
        proc->set_class_b(clamp_index(nat(D::Param_CLASS_AB), 2, 0) == 1);
        proc->set_dist_type(clamp_index(nat(D::Param_DIST_TYPE), Shaper::nbr_types, 0));
    }
}

int Dist3::process_piece(const piapi::ProcInfo& p)
{
    const int nbr_chn = std::min(nbr_chn_common(p), 2);
    // Returns 0 with the outputs untouched when there is no common channel.
    if (nbr_chn < 1)
        return 0;
    const int n = p.nbr_spl;
    if (!proc->is_bias_feedback())
    {
        // Nothing depends on earlier output here, so the whole piece goes through in one call.
        proc->process_sub_block(p.out_buf_arr, p.in_buf_arr, n, nbr_chn);
        return nbr_chn;
    }
    // The fed-back bias reads the output of 16 samples before: pieces of at most 16.
    for (int pos = 0; pos < n; pos += Dist3Proc::fdbk_delay)
    {
        // A piece of 40 samples is run as 16, 16 and 8. No piece exceeds the delay, so the output
        // it reads back was finished by earlier calls.
        const int len = std::min(int(Dist3Proc::fdbk_delay), n - pos);
        // In mono, nbr_chn - 1 is 0 and both entries point to channel 0, so a second buffer
        // pointer that may not exist is not read.
        float* dst[2] = { p.out_buf_arr[0] + pos, p.out_buf_arr[nbr_chn - 1] + pos };
        const float* src[2] = { p.in_buf_arr[0] + pos, p.in_buf_arr[nbr_chn - 1] + pos };
        proc->process_sub_block(dst, src, len, nbr_chn);
    }
    return nbr_chn;
}

} // namespace vad::pi::dist3
