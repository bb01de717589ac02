/*
 * Runs a flanger/chorus on one or two outputs, each with its own voice processor and resamplers.
 * Parameter groups raise flags, and update_param passes the changed groups on to both channels.
 * process_piece then cuts the block into short chunks, optionally upsamples them by four, has the
 * channel make the wet signal, blends it with the dry signal at the same rate and downsamples the
 * result. The channels share their work buffers, so they must run one after the other. A reset
 * must apply the parameters before it clears the buffers, because clearing places the delay
 * readers at the current settings.
 */
#include "units/flancho/Flancho.h"

#include "dsp/halfband/HalfbandDesigner.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vad::pi::flancho
{

namespace flancho_detail
{
// The 2x/4x stage manages with three coefficients because its signal already fills only the lower
// half of the band, leaving room for a wide transition. The 1x/2x stage needs eight for its much
// narrower one.
struct Coefs
{
    std::array<double, Flancho::nbr_coef_42> c42 {};
    std::array<double, Flancho::nbr_coef_21> c21 {};
    Coefs()
    {
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c42.data(), Flancho::nbr_coef_42, 0.225513);
        halfband::HalfbandDesigner::compute_coefs_spec_order_tbw(c21.data(), Flancho::nbr_coef_21, 0.0159287);
    }
};

// Built once, on first use, under the language's thread-safe initialisation of statics.
inline const Coefs& use_coefs()
{
    static const Coefs coefs;
    return coefs;
}

// The self-comparison fails just for NaN, which is replaced by dflt; an infinity passes through.
inline float finite_or(double v, float dflt) noexcept
{
    return v == v ? float(v) : dflt;
}
} // namespace flancho_detail

const double* Flancho::use_coef_42()
{
    return flancho_detail::use_coefs().c42.data();
}

const double* Flancho::use_coef_21()
{
    return flancho_detail::use_coefs().c21.data();
}

Flancho::Flancho(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref), buf_read(buf_len, 0.0f), buf_voice(buf_len, 0.0f)
{
    observe_group(param_change_flag_depth_fdbk, { Param_DEPTH, Param_FDBK });
    observe_group(param_change_flag_wf, { Param_WF_TYPE, Param_WF_SHAPE });
    observe_group(param_change_flag_speed, { Param_SPEED });
    observe_group(param_change_flag_delay, { Param_DELAY });
    observe_group(param_change_flag_voices, { Param_NBR_VOICES });
    observe_group(param_change_flag_phase_set, { Param_PHASE_SET });
    observe_group(param_change_flag_mix, { Param_MIX, Param_MIX_MODE });
    observe_group(param_change_flag_ovrspl, { Param_OVRSPL });
    set_default_nat(Param_SPEED, 0.5);
    set_default_nat(Param_DEPTH, 0.5);
    set_default_nat(Param_DELAY, 0.004);
    set_default_nat(Param_FDBK, 0.0);
    set_default_nat(Param_WF_TYPE, 0.0);
    set_default_nat(Param_WF_SHAPE, 0.0);
    set_default_nat(Param_NBR_VOICES, 1.0);
    set_default_nat(Param_MIX, 0.5);
    set_default_nat(Param_MIX_MODE, 0.0);
    set_default_nat(Param_PHASE_SET, 0.0);
    set_default_nat(Param_OVRSPL, 0.0);
    // The channels store raw pointers to buf_read and buf_voice, so these vectors must not be
    // resized after this point.
    for (ChannelRecord& r : chn_arr)
    {
        r.chn = std::make_shared<FlanchoChn>(interp_1x, buf_read.data(), buf_len, buf_voice.data(), buf_len);
        r.chn->set_chn_phase(0.0);
        r.up.set_coefs(use_coef_42(), use_coef_21());
        r.down.set_coefs(use_coef_42(), use_coef_21());
    }
}

void Flancho::reset_unit(int max_len, int& latency)
{
    latency = 0;
    // Four times the block length holds a whole block at x4, so nbr_spl in process_piece must not
    // exceed max_len.
    buf_up.assign(size_t(4 * max_len), 0.0f);
    buf_ovr.assign(size_t(4 * max_len), 0.0f);
    for (auto* f : { &param_change_flag_depth_fdbk, &param_change_flag_wf, &param_change_flag_speed,
                     &param_change_flag_delay, &param_change_flag_voices, &param_change_flag_phase_set })
        f->set();
    for (ChannelRecord& r : chn_arr)
    {
        // Sized for the largest rate first: a later switch to x4 allocates nothing.
        r.chn->set_sample_freq(4.0 * double(sample_freq), true, interp_4x);
        r.chn->set_sample_freq(double(sample_freq), false, interp_1x);
    }
    // These values match the x1 rate just set. If oversampling is on, the forced update below sees
    // a difference and makes the switch. Zero output channels makes the first block set the
    // channel phases again.
    ovrspl_flag = false;
    ovrspl_ratio = 1;
    nbr_chn_in = 0;
    nbr_chn_out = 0;
    update_param(true);
    // Starting the glide at its goal keeps the first block from fading in from an old mix.
    mix_prev = mix;
    clear_buffers();
}

void Flancho::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    using flancho_detail::finite_or;
    if (take_flag(param_change_flag_ovrspl, force))
    {
        const bool os = param_nat_tgt(Param_OVRSPL) >= 0.5;
        // Acting on a real change only matters because set_sample_freq clears the feedback
        // high-pass, which would disturb a running loop.
        if (os != ovrspl_flag)
        {
            ovrspl_flag = os;
            ovrspl_ratio = os ? 4 : 1;
            const double r = double(float(ovrspl_ratio) * sample_freq);
            for (ChannelRecord& rec : chn_arr)
            {
                // At x4 the audio sits low in the band, where linear interpolation is accurate
                // enough; x1 uses the Hermite interpolator instead.
                if (os)
                    rec.chn->set_sample_freq(r, true, interp_4x);
                else
                    rec.chn->set_sample_freq(r, true, interp_1x);
            }
        }
    }
    if (take_flag(param_change_flag_speed, force))
    {
        // The LFOs take a period in seconds: 0.5 Hz becomes 2 s, which is also the fallback for
        // NaN.
        const double period = 1.0 / double(finite_or(param_nat_end(Param_SPEED), 0.5f));
        for (ChannelRecord& r : chn_arr)
            r.chn->set_period(period);
    }
    if (take_flag(param_change_flag_delay, force))
        for (ChannelRecord& r : chn_arr)
            r.chn->set_delay(finite_or(param_nat_end(Param_DELAY), 0.004f));
    if (take_flag(param_change_flag_depth_fdbk, force))
    {
        const double depth = finite_or(param_nat_end(Param_DEPTH), 0.5f);
        chn_arr[0].chn->set_depth(depth);
        // The second channel sweeps three quarters as far, so a depth of 0.8 gives it 0.6 and the
        // two sides move differently.
        chn_arr[1].chn->set_depth(0.75 * depth);
        const double fdbk = finite_or(param_nat_end(Param_FDBK), 0.0f);
        for (ChannelRecord& r : chn_arr)
            r.chn->set_fdbk(fdbk);
    }
    if (take_flag(param_change_flag_wf, force))
    {
        const int wf = param_index(Param_WF_TYPE, WfType_NBR_ELT, WfType_SINE);
        const double shape = finite_or(param_nat_end(Param_WF_SHAPE), 0.0f);
        for (ChannelRecord& r : chn_arr)
        {
            r.chn->set_wf_type(wf);
            r.chn->set_shape(shape);
        }
    }
    if (take_flag(param_change_flag_voices, force))
    {
        const int nbr = param_index(Param_NBR_VOICES, 5, 1);
        for (ChannelRecord& r : chn_arr)
            r.chn->set_nbr_voices(std::max(nbr, 1));
    }
    if (take_flag(param_change_flag_phase_set, force))
    {
        // The phase stays within one turn: a setting of 1 becomes 0.999 and does not wrap to the
        // start of the cycle.
        const double p = std::min(double(finite_or(param_nat_tgt(Param_PHASE_SET), 0.0f)), 0.999);
        for (ChannelRecord& r : chn_arr)
            r.chn->set_phase_set(std::max(p, 0.0));
    }
    if (take_flag(param_change_flag_mix, force))
    {
        // The new mix is not heard at once, since process_piece glides to it from mix_prev.
        mix = finite_or(param_nat_tgt(Param_MIX), 0.5f);
        mix_sub = param_nat_tgt(Param_MIX_MODE) >= 0.5;
        for (ChannelRecord& r : chn_arr)
            r.chn->set_mix_sub(mix_sub);
    }
}

void Flancho::clear_buffers()
{
    for (ChannelRecord& r : chn_arr)
    {
        r.chn->clear_buffers();
        r.up.clear_buffers();
        r.down.clear_buffers();
    }
}

int Flancho::process_piece(const piapi::ProcInfo& p)
{
    const int nbr_in = int(p.nbr_in_chn);
    const int nbr_out = std::min(int(p.nbr_out_chn), 2);
    if (nbr_in <= 0 || nbr_out <= 0)
        return 0;
    if (nbr_out != nbr_chn_out)
    {
        // With two outputs the second LFO set runs a quarter cycle ahead; a single output gets no
        // offset. This is redone only when the output count changes, including the first block
        // after a reset.
        const double spread = nbr_out >= 2 ? 0.25 / double(nbr_out - 1) : 0.0;
        for (int c = 0; c < nbr_out; ++c)
            chn_arr[size_t(c)].chn->set_chn_phase(double(c) * spread);
    }
    nbr_chn_in = nbr_in;
    nbr_chn_out = nbr_out;
    const int n = p.nbr_spl;
    for (int pos = 0; pos < n; pos += 64)
    {
        const int len = std::min(64, n - pos);
        int k = 0;
        for (int c = 0; c < nbr_out; ++c)
        {
            ChannelRecord& rec = chn_arr[size_t(c)];
            const float* in = p.in_buf_arr[k] + pos;
            float* out = p.out_buf_arr[c] + pos;
            const float* src = in;
            int m = len;
            if (ovrspl_flag)
            {
                // Each output upsamples its own input; a single input is upsampled once.
                if (nbr_in >= nbr_out || c == 0)
                    rec.up.process_block(buf_up.data(), in, len);
                // With one input and two outputs, the second channel reads what the first one left
                // here, so nothing may write to buf_up between the two. The blend below therefore
                // writes to dst.
                src = buf_up.data();
                m = 4 * len;
            }
            float* dst = buf_ovr.data();
            rec.chn->process_block(dst, src, m);
            // Dry/wet glide from the previous mix over the whole piece.
            const float x0 = mix_prev + (mix - mix_prev) * float(pos) / float(n);
            // The step is per sample at the working rate. For a glide from 0 to 1 over n = 128 at
            // x4, the second chunk starts at x0 = 0.5 and adds 0.5 / 256 per sample.
            const float dx = (mix - mix_prev) * float(len) / float(n) / float(m);
            if (ovrspl_flag)
            {
                for (int i = 0; i < m; ++i)
                    dst[i] = src[i] + (dst[i] - src[i]) * (x0 + dx * float(i));
                rec.down.process_block(out, dst, len);
            }
            else
            {
                // Wet into the work buffer first, so the output may be the input.
                for (int i = 0; i < m; ++i)
                    out[i] = src[i] + (dst[i] - src[i]) * (x0 + dx * float(i));
            }
            // Inputs are paired with outputs when there are enough of them; otherwise k stays at 0
            // and both outputs read the single input.
            if (nbr_in >= nbr_out)
                k = std::min(k + 1, nbr_in - 1);
        }
    }
    // Updated only after all chunks and channels, since each of them computes its part of the
    // glide from the same start value.
    mix_prev = mix;
    return nbr_out;
}

} // namespace vad::pi::flancho
