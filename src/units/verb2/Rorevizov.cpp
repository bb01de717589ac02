#include "units/verb2/Rorevizov.h"

#include "dsp/reverb/RingCopy.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::verb2
{

namespace
{

// Natural defaults, in parameter order.
constexpr double rorevizov_default_arr[Param_NBR_ELT] = {
    1.0,   0.31622776601683794, 0.1,  0.025, 16, 0.25, 0.1, 1.0, 80.0, 20480.0,
    1.0,   0.5,                 1.0,  0.0,   1,  2.5,  40960.0, 1.0, 0, 0,
};

int rorevizov_round(float x)
{
    return int(std::lround(x));
}

} // namespace

Rorevizov::Rorevizov(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(flag_lvl, { Param_LVL_DRY, Param_LVL_EARLY, Param_LVL_DIFFUSE });
    observe_group(flag_er, { Param_PREDELAY, Param_ER_NBR_TAPS, Param_ER_DURATION, Param_ER_DECAY, Param_ER_STEREO });
    observe_group(flag_out, { Param_IN_LOW_CUT, Param_IN_HIGH_CUT, Param_IN_DIFFUSION });
    observe_group(flag_shape, { Param_DECAY, Param_ROOM_SIZE, Param_PITCH, Param_PITCH_MODE });
    observe_group(flag_tflt, { Param_TANK_LOW_CUT, Param_TANK_HIGH_CUT, Param_TANK_DIFFUSION });
    observe_group(flag_frz, { Param_FREEZE, Param_FLUSH });
    for (int i = 0; i < Param_NBR_ELT; ++i)
        set_default_nat(i, rorevizov_default_arr[i]);
    for (int i : { Param_LVL_DRY, Param_LVL_EARLY, Param_LVL_DIFFUSE })
        set_ramp(i, 0.01);
    ramp_arr[0] = { 1, 1, 1 };
    spec_out.f_lo = spec_out.f_hi = 0;
    spec_tank.f_lo = spec_tank.f_hi = 0;
}

float Rorevizov::nat_of(int index, bool block_end) const
{
    const double v = block_end ? param_nat_end(index) : param_nat_tgt(index);
    // A value that is not a number (forwarded from outside) counts as the default.
    return float(v == v ? v : rorevizov_default_arr[index]);
}

void Rorevizov::reset_unit(int max_len, int& latency)
{
    latency = 0;
    const double fs = double(sample_freq);
    tank.set_sample_freq(fs);
    // Room for the longest predelay plus the longest reflection and a sub-block.
    const int max_dly = 2 * int(std::ceil(fs / 2));
    int ring_len = 64;
    while (ring_len <= max_dly + 63)
        ring_len <<= 1;
    const size_t buf_len = size_t((max_len + 3) & ~3);
    // Resizing to the sizes in place allocates nothing (a re-activation resets on the audio thread).
    const double g = std::tan(3.14159265358979323846 * double(dc_corner) / fs);
    const double e = 1 / std::sqrt(g * g + 2 * std::sqrt(2.0) * g + 1);
    for (Channel& chn : chn_arr)
    {
        chn.early_ref.set_sample_freq(fs);
        chn.ring.resize(size_t(ring_len), 0.0f);
        chn.ring_mask = ring_len - 1;
        chn.ring_pos &= chn.ring_mask;
        chn.buf_feed.resize(buf_len, 0.0f);
        chn.buf_refl.resize(buf_len, 0.0f);
        chn.buf_diff.resize(buf_len, 0.0f);
        chn.dc_b = float(e * e);
        chn.dc_d = float(2 * std::sqrt(2.0) * e);
        chn.dc_c = float(2 * g * e);
    }
    buf_zero.assign(buf_len, 0.0f);
    for (auto* f : { &flag_lvl, &flag_er, &flag_out, &flag_shape, &flag_tflt, &flag_frz })
        f->set();
    update_param(true);
    empty_audio_state();
}

void Rorevizov::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    if (take_flag(flag_lvl, force))
        update_levels();
    if (take_flag(flag_er, force))
        update_early_ref();
    if (take_flag(flag_out, force))
        update_output_stage();
    if (take_flag(flag_tflt, force))
        update_tank_filter();
    if (take_flag(flag_shape, force))
        update_tank_shape();
    if (take_flag(flag_frz, force))
        update_freeze();
}

void Rorevizov::update_levels()
{
    // Block-end values, so the parameters' 10 ms ramps reach the gains.
    for (int k = 0; k < 3; ++k)
        ramp_arr[size_t(k)].tgt = nat_of(Param_LVL_DRY + k, true);
}

void Rorevizov::update_early_ref()
{
    const int n = clamp_index(nat_of(Param_ER_NBR_TAPS, false), 51, 16);
    const float duration = nat_of(Param_ER_DURATION, false);
    const float decay = nat_of(Param_ER_DECAY, false);
    const float depth = nat_of(Param_ER_STEREO, false);
    const int predelay = rorevizov_round(sample_freq * nat_of(Param_PREDELAY, false));
    for (int c = 0; c < 2; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        chn.early_ref.generate_taps(unsigned(c), n, duration, decay, 0.0f);
        chn.nbr_taps = chn.early_ref.get_nbr_taps();
        for (int i = 0; i < chn.nbr_taps; ++i)
        {
            chn.tap_dly[size_t(i)] = chn.early_ref.get_tap_pos(i);
            chn.tap_gain[size_t(i)] = chn.early_ref.get_tap_gain(i);
        }
        chn.predelay = predelay;
    }
    // Stereo depth: 1 keeps the channels apart, 0 makes channel 1 a copy of channel 0.
    Channel& c0 = chn_arr[0];
    Channel& c1 = chn_arr[1];
    const float mix = 1 - depth;
    for (int i = 0; i < c1.nbr_taps; ++i)
    {
        if (i < c0.nbr_taps)
        {
            const float d1 = float(c1.tap_dly[size_t(i)]);
            c1.tap_dly[size_t(i)] = rorevizov_round(d1 + (float(c0.tap_dly[size_t(i)]) - d1) * mix);
            c1.tap_gain[size_t(i)] += (c0.tap_gain[size_t(i)] - c1.tap_gain[size_t(i)]) * mix;
        }
        else
            c1.tap_gain[size_t(i)] *= depth;
    }
    c1.nbr_taps = std::max(c0.nbr_taps, c1.nbr_taps);
}

void Rorevizov::update_output_stage()
{
    // Both edges below 0.4999 x rate, like the tank filter: at rates under 40960 Hz a high cut of
    // 20480 Hz would otherwise design a filter that is not a number.
    const float f_max = 0.4999f * sample_freq;
    spec_out.f_lo = std::min(f_max, nat_of(Param_IN_LOW_CUT, false));
    spec_out.f_hi = std::min(f_max, nat_of(Param_IN_HIGH_CUT, false));
    if (spec_out.f_hi > 0)
    {
        tank.compute_filter_coef(spec_out);
        tank.set_filter_out(spec_out);
    }
    tank.set_diffusion_out(nat_of(Param_IN_DIFFUSION, false));
}

void Rorevizov::update_tank_filter()
{
    const float f_max = 0.4999f * sample_freq;
    spec_tank.f_lo = std::min(f_max, nat_of(Param_TANK_LOW_CUT, false));
    spec_tank.f_hi = std::min(f_max, nat_of(Param_TANK_HIGH_CUT, false));
    if (spec_tank.f_hi > 0)
    {
        tank.compute_filter_coef(spec_tank);
        // While frozen the damping stays bypassed; the new set waits for the thaw.
        if (clamp_index(nat_of(Param_FREEZE, false), 2, 0) == 0)
            tank.set_filter_tank(spec_tank);
    }
    tank.set_diffusion_tank(nat_of(Param_TANK_DIFFUSION, false));
}

void Rorevizov::update_tank_shape()
{
    tank.set_decay(nat_of(Param_DECAY, false));
    tank.set_room_size(nat_of(Param_ROOM_SIZE, false));
    const bool multi = clamp_index(nat_of(Param_PITCH_MODE, false), PitchMode_NBR_ELT, PitchMode_MULTI) != 0;
    tank.set_pitch(nat_of(Param_PITCH, false), multi);
}

void Rorevizov::update_freeze()
{
    freeze_flag = clamp_index(nat_of(Param_FREEZE, false), 2, 0) != 0;
    const bool flush = clamp_index(nat_of(Param_FLUSH, false), 2, 0) != 0;
    tank.set_freeze(freeze_flag);
    if (freeze_flag)
    {
        dsp::spat::ReverbDattorro::FilterSpec pass;
        pass.g0 = pass.g1 = pass.g2 = 0;
        pass.m0 = 1;
        pass.m1 = pass.m2 = 0;
        tank.set_filter_tank(pass);
    }
    else
        tank.set_filter_tank(spec_tank);
    if (flush && !flush_prev)
        tank.flush_tank();
    flush_prev = flush;
}

void Rorevizov::empty_audio_state()
{
    tank.flush_tank();
    tank.restart_modulation();
    for (Channel& chn : chn_arr)
    {
        std::fill(chn.ring.begin(), chn.ring.end(), 0.0f);
        chn.ring_pos = 0;
    }
    for (Ramp& r : ramp_arr)
        r.beg = r.end = r.tgt;
    flush_prev = false;
}

void Rorevizov::clear_buffers()
{
    // A clear (a preset load) must leave nothing of the old sound: beyond what a reset empties,
    // the DC blockers and the tank's random walks start from rest, so silence in gives exact
    // silence out.
    empty_audio_state();
    tank.reset_modulation();
    for (Channel& chn : chn_arr)
        chn.dc_s1 = chn.dc_s2 = 0.0f;
}

void Rorevizov::run_early_ref(Channel& chn, const float* src, int n)
{
    const int mask = chn.ring_mask;
    float* ring = chn.ring.data();
    for (int pos = 0; pos < n; pos += max_sub_block)
    {
        const int m = std::min(max_sub_block, n - pos);
        // The sub-block is written before its predelayed samples are read: a predelay of 0
        // passes the input through.
        const int w0 = chn.ring_pos;
        // Ring pieces that do not wrap (the ring holds more than a sub-block).
        const int w_first = std::min(m, mask + 1 - w0);
        dsp::spat::copy_short(ring + w0, src + pos, w_first);
        dsp::spat::copy_short(ring, src + pos + w_first, m - w_first);
        float* feed = chn.buf_feed.data() + pos;
        const int r0 = (w0 - chn.predelay) & mask;
        const int r_first = std::min(m, mask + 1 - r0);
        dsp::spat::copy_short(feed, ring + r0, r_first);
        dsp::spat::copy_short(feed + r_first, ring, m - r_first);
        chn.ring_pos = (w0 + m) & mask;
        float* refl = chn.buf_refl.data() + pos;
        std::fill(refl, refl + m, 0.0f);
        int t = 0;
        // Four taps per pass over the sub-block where none of them wraps: each sample still adds
        // its taps one after the other, in tap order.
        for (; t + 4 <= chn.nbr_taps; t += 4)
        {
            const float* rd[4];
            bool linear = true;
            for (int k = 0; k < 4; ++k)
            {
                const int start = (w0 - chn.tap_dly[size_t(t + k)] - chn.predelay) & mask;
                linear = linear && (start + m <= mask + 1);
                rd[k] = ring + start;
            }
            if (!linear)
                break;
            const float g0 = chn.tap_gain[size_t(t)];
            const float g1 = chn.tap_gain[size_t(t + 1)];
            const float g2 = chn.tap_gain[size_t(t + 2)];
            const float g3 = chn.tap_gain[size_t(t + 3)];
            const float* rd0 = rd[0];
            const float* rd1 = rd[1];
            const float* rd2 = rd[2];
            const float* rd3 = rd[3];
            for (int i = 0; i < m; ++i)
                refl[i] = (((refl[i] + g0 * rd0[i]) + g1 * rd1[i]) + g2 * rd2[i]) + g3 * rd3[i];
        }
        for (; t < chn.nbr_taps; ++t)
        {
            const float g = chn.tap_gain[size_t(t)];
            const int start = (w0 - chn.tap_dly[size_t(t)] - chn.predelay) & mask;
            // In one or two pieces that do not wrap, so the loops vectorise.
            const int first = std::min(m, mask + 1 - start);
            const float* rd = ring + start;
            for (int i = 0; i < first; ++i)
                refl[i] += g * rd[i];
            for (int i = first; i < m; ++i)
                refl[i] += g * ring[i - first];
        }
    }
}

int Rorevizov::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nbr_in = int(p.nbr_in_chn);
    const int nbr_out = std::min(int(p.nbr_out_chn), 2);
    if (nbr_out <= 0)
        return 0;
    const float* in_arr[2];
    for (int c = 0; c < 2; ++c)
        in_arr[c] = (nbr_in > 0) ? p.in_buf_arr[std::min(c, nbr_in - 1)] : buf_zero.data();

    for (Ramp& r : ramp_arr)
    {
        r.beg = r.end;
        r.end = r.tgt;
    }
    // Both channels feed the tank, also with one output (channel 1 from input min(1, inputs - 1)).
    for (int c = 0; c < 2; ++c)
        run_early_ref(chn_arr[size_t(c)], in_arr[c], n);
    const float inv_n = 1.0f / float(n);
    const Ramp& r_er = ramp_arr[1];
    const float er_step = (r_er.end - r_er.beg) * inv_n;
    if (r_er.beg != 0 || r_er.end != 0)
        for (Channel& chn : chn_arr)
        {
            float* feed = chn.buf_feed.data();
            const float* refl = chn.buf_refl.data();
            for (int i = 0; i < n; ++i)
                feed[i] += refl[i] * (r_er.beg + er_step * float(i));
        }
    const Ramp& r_dry = ramp_arr[0];
    const Ramp& r_dif = ramp_arr[2];
    const float dry_step = (r_dry.end - r_dry.beg) * inv_n;
    const float dif_step = (r_dif.end - r_dif.beg) * inv_n;
    if (nbr_out == 2)
    {
        // The dry and reflection terms first, then the tank adds the diffuse term and runs the DC
        // blockers in its own filter loop. The terms are taken before any output is written: an
        // input may be an output buffer.
        dsp::spat::HighPassMix mix;
        for (int c = 0; c < 2; ++c)
        {
            Channel& chn = chn_arr[size_t(c)];
            const float* src = in_arr[c];
            const float* refl = chn.buf_refl.data();
            float* pre = chn.buf_diff.data();
            for (int i = 0; i < n; ++i)
            {
                const float fi = float(i);
                pre[i] = src[i] * (r_dry.beg + dry_step * fi) + refl[i] * (r_er.beg + er_step * fi);
            }
            mix.pre_arr[c] = pre;
            mix.b[c] = chn.dc_b;
            mix.d[c] = chn.dc_d;
            mix.c[c] = chn.dc_c;
            mix.s1[c] = chn.dc_s1;
            mix.s2[c] = chn.dc_s2;
        }
        mix.gain_beg = r_dif.beg;
        mix.gain_step = dif_step;
        tank.process_block(chn_arr[0].buf_feed.data(), chn_arr[1].buf_feed.data(), p.out_buf_arr[0],
                           p.out_buf_arr[1], n, &mix);
        for (int c = 0; c < 2; ++c)
        {
            chn_arr[size_t(c)].dc_s1 = mix.s1[c];
            chn_arr[size_t(c)].dc_s2 = mix.s2[c];
        }
        return nbr_out;
    }

    tank.process_block(chn_arr[0].buf_feed.data(), chn_arr[1].buf_feed.data(), chn_arr[0].buf_diff.data(),
                       chn_arr[1].buf_diff.data(), n);
    {
        const float* src = in_arr[0];
        const float* r0 = chn_arr[0].buf_refl.data();
        const float* r1 = chn_arr[1].buf_refl.data();
        const float* d0 = chn_arr[0].buf_diff.data();
        const float* d1 = chn_arr[1].buf_diff.data();
        float* dst = p.out_buf_arr[0];
        for (int i = 0; i < n; ++i)
        {
            const float fi = float(i);
            dst[i] = src[i] * (r_dry.beg + dry_step * fi) + (r0[i] + r1[i]) * (0.5f * (r_er.beg + er_step * fi))
                   + (d0[i] + d1[i]) * (0.5f * (r_dif.beg + dif_step * fi));
        }
    }
    for (int c = 0; c < nbr_out; ++c)
    {
        Channel& chn = chn_arr[size_t(c)];
        float* dst = p.out_buf_arr[c];
        float s1 = chn.dc_s1;
        float s2 = chn.dc_s2;
        for (int i = 0; i < n; ++i)
        {
            const float y = chn.dc_b * dst[i] - chn.dc_d * s1 - s2;
            s1 += chn.dc_c * y;
            s2 += chn.dc_c * s1;
            dst[i] = y;
        }
        chn.dc_s1 = s1;
        chn.dc_s2 = s2;
    }
    return nbr_out;
}

} // namespace vad::pi::verb2
