/*
 * Runs two delay lines with feedback, cutting each block twice: into segments of at most 64
 * samples while parameters change, then into chunks short enough for the feedback loop.
 * update_param turns parameter changes into filter designs, delay times and smoother targets, and
 * process_chunk moves the smoothers it uses once per chunk. Within a chunk the lines are read
 * first, then fed, and the outputs are written after the inputs have been used, since both may
 * share a buffer. The two sides share one scratch buffer, so they are fed one after the other.
 */
#include "units/dly1/Delay.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::dly1
{

void DelaySmoother::set_sample_freq(double fs)
{
    // step is a change per sample, so it needs the old rate before ramp_fs is overwritten: going
    // from 44100 to 88200 Hz halves it, and the rest of the glide takes twice the samples but the
    // same time.
    step *= ramp_fs / fs;
    ramp_fs = fs;
    ramp_inv = 1.0 / (ramp_time * ramp_fs);
}

// Takes the step that covers the remaining distance in ramp_time, unless a faster step in the same
// direction is running. At 44100 Hz a move from 0 to 1 steps by 1 / 55.125, about 0.018; sending 1
// again at 0.5 would give about 0.009, so the old step stays and the glide ends on time instead of
// stretching.
void DelaySmoother::set_val(double v)
{
    if (ramp_time == 0.0)
    {
        val_beg = val_tgt = val_cur = v;
        step = 0.0;
        return;
    }
    const double s = (v - val_cur) * ramp_inv;
    if (val_tgt == val_beg || s * step <= 0.0 || std::fabs(step) < std::fabs(s))
        step = s;
    val_beg = val_cur;
    val_tgt = v;
}

void DelaySmoother::advance(int c)
{
    if (step == 0.0)
        return;
    val_cur += step * double(c);
    // The product is zero or positive once the target is reached or passed, in either direction. A
    // full move lasts 55.125 samples at 44100 Hz, so a 64-sample advance overshoots and is pulled
    // back here. Making val_beg equal val_tgt marks the smoother as idle for set_val.
    if ((val_cur - val_tgt) * step >= 0.0)
    {
        val_cur = val_beg = val_tgt;
        step = 0.0;
    }
}

void DelaySmoother::snap()
{
    val_beg = val_cur = val_tgt;
    step = 0.0;
}

namespace delay_detail
{
// Gain of sample i of a chunk of c samples gliding from g0 to g1.
struct Ramp
{
    float g0;
    float dg;
    float at(int i) const noexcept { return g0 + float(i) * dg; }
};

// Moves the smoother by the whole chunk and returns the straight line between its old and new
// values. at(c - 1) stops one increment short of g1, where the next chunk begins, so the gain has
// no jump. c must be at least 1 because of the division.
inline Ramp advance_ramp(DelaySmoother& s, int c)
{
    const float g0 = float(s.val_cur);
    s.advance(c);
    const float g1 = float(s.val_cur);
    return { g0, (g1 - g0) / float(c) };
}
} // namespace delay_detail

Delay::Delay(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
    , buf_fb(DelayChn::buf_len, 0.0f)
    , buf_dly_l(DelayChn::buf_len, 0.0f)
    , buf_dly_r(DelayChn::buf_len, 0.0f)
{
    observe_group(param_change_flag_filter, { Param_FILTER_L, Param_FILTER_R });
    observe_group(param_change_flag_mix, { Param_DRY_LEVEL, Param_DLY_LEVEL, Param_FDBK_L, Param_FDBK_R, Param_PINGPONG });
    observe_group(param_change_flag_time, { Param_TIME_L, Param_TIME_R });
    observe_group(param_change_flag_link, { Param_LINK });
    set_default_nat(Param_DRY_LEVEL, 1.0);
    set_default_nat(Param_DLY_LEVEL, 0.5);
    set_default_nat(Param_TIME_L, 0.375);
    set_default_nat(Param_FDBK_L, 0.5);
    set_default_nat(Param_FILTER_L, 0.0);
    set_default_nat(Param_LINK, 1.0);
    set_default_nat(Param_TIME_R, 0.375);
    set_default_nat(Param_FDBK_R, 0.5);
    set_default_nat(Param_FILTER_R, 0.0);
    set_default_nat(Param_PINGPONG, 0.0);
    for (auto& c : chn_arr)
    {
        c = std::make_shared<DelayChn>();
        // Each side keeps the pointer to buf_fb as its reader's temporary buffer, so the vector
        // must not be resized after this.
        c->init(interp, buf_fb.data());
    }
}

void Delay::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    const double fs = double(sample_freq);
    for (DelaySmoother* s : { &fdbk_l_smooth, &fdbk_r_smooth, &pingpong_smooth, &dry_smooth, &wet_smooth })
        s->set_sample_freq(fs);
    for (auto& c : chn_arr)
        c->set_sample_freq(fs);
    // The rate must be set before this, as filters and delay times are computed from it. Snapping
    // then drops the glides just started, and clearing comes last because it places each reader at
    // the delay time set here.
    update_param(true);
    snap_smoothers();
    clear_sides();
}

// The link is handled first because a change of it raises the other three flags, which the tests
// below then pick up in the same pass.
void Delay::update_param(bool force)
{
    if (take_flag(param_change_flag_link, force))
    {
        const double v = param_nat_tgt(Param_LINK);
        const bool link_new = (v >= 0.5);
        // A link event that keeps the state (its value moved within one half) changes no side.
        if (link_new != link)
        {
            link = link_new;
            param_change_flag_filter.set();
            param_change_flag_mix.set();
            param_change_flag_time.set();
        }
    }
    if (take_flag(param_change_flag_filter, force))
    {
        // The left design comes first, since a linked right side copies its coefficients.
        chn_arr[0]->set_filter(float(param_nat_end(Param_FILTER_L)));
        if (link)
            chn_arr[1]->copy_filter_design(*chn_arr[0]);
        else
            chn_arr[1]->set_filter(float(param_nat_end(Param_FILTER_R)));
    }
    if (take_flag(param_change_flag_mix, force))
    {
        dry_smooth.set_val(float(param_nat_end(Param_DRY_LEVEL)));
        wet_smooth.set_val(float(param_nat_end(Param_DLY_LEVEL)));
        fdbk_l_smooth.set_val(float(param_nat_end(Param_FDBK_L)));
        fdbk_r_smooth.set_val(float(param_nat_end(link ? Param_FDBK_L : Param_FDBK_R)));
        pingpong_smooth.set_val(float(param_nat_end(Param_PINGPONG)));
    }
    if (take_flag(param_change_flag_time, force))
    {
        time_l = float(param_nat_end(Param_TIME_L));
        time_r = float(param_nat_end(Param_TIME_R));
        // Raising the time flag without a new time is harmless: set_delay_time returns early for
        // the time it already has, so no cross-fade starts.
        chn_arr[0]->set_delay_time(time_l);
        chn_arr[1]->set_delay_time(link ? time_l : time_r);
    }
}

void Delay::snap_smoothers()
{
    for (DelaySmoother* s : { &fdbk_l_smooth, &fdbk_r_smooth, &pingpong_smooth, &dry_smooth, &wet_smooth })
        s->snap();
}

void Delay::clear_sides()
{
    for (auto& c : chn_arr)
        c->clear_buffers();
}

void Delay::clear_buffers()
{
    snap_smoothers();
    clear_sides();
}

int Delay::process_piece(const piapi::ProcInfo& /*p*/)
{
    // Not used: the unit runs its own block frame.
    return 0;
}

void Delay::do_process_block(piapi::ProcInfo& info)
{
    if (int(info.nbr_out_chn) != nbr_chn_out)
    {
        // The first block after construction skips the clear: the reset has just cleared.
        const bool first = (nbr_chn_out == 0);
        nbr_chn_out = int(info.nbr_out_chn);
        update_param(true);
        snap_smoothers();
        if (!first)
            clear_sides();
    }
    nbr_chn_in = int(info.nbr_in_chn);
    param_proc.handle_msg(info);
    bool clear = param_proc.is_clear();
    const int n = info.nbr_spl;
    // Without inputs, outputs or samples the loop body still runs once, so a requested clear is
    // carried out before the return. A pending parameter change keeps its flag for a later block.
    const bool runnable = (nbr_chn_in > 0 && nbr_chn_out > 0 && n > 0);
    int pos = 0;
    do
    {
        int len = n - pos;
        if (param_change_flag.get_state() && runnable)
        {
            // Reset before the update, so a change signalled during it is seen on the next pass.
            // For 200 samples with the flag up only once, the segments are 64 and 136.
            param_change_flag.reset();
            len = std::min(len, 64);
            state_set.process_block(len);
            update_param(false);
        }
        if (clear)
        {
            // At the block start, with or without a parameter change.
            clear_buffers();
            clear = false;
        }
        if (!runnable)
            return;
        const int end = pos + len;
        while (pos < end)
        {
            // A chunk is read in full before it is written back, so it can't be longer than the
            // delay allows. The limits are asked for again on each pass because reading updates
            // them; they stay at 1 or more, which keeps the loop moving.
            const int c = std::min({ end - pos, DelayChn::buf_len, chn_arr[0]->get_max_chunk(), chn_arr[1]->get_max_chunk() });
            process_chunk(info, pos, c);
            pos += c;
        }
    } while (pos < n);
}

void Delay::process_chunk(const piapi::ProcInfo& p, int pos, int c)
{
    using delay_detail::advance_ramp;
    const float* in0 = p.in_buf_arr[0] + pos;
    const float* in1 = (nbr_chn_in >= 2 ? p.in_buf_arr[1] : p.in_buf_arr[0]) + pos;
    float* out0 = p.out_buf_arr[0] + pos;
    float* fb = buf_fb.data();
    float* dl = buf_dly_l.data();
    float* dr = buf_dly_r.data();
    DelayChn& left = *chn_arr[0];
    DelayChn& right = *chn_arr[1];

    if (link && nbr_chn_out == 1)
    {
        const auto g_fb = advance_ramp(fdbk_l_smooth, c);
        const auto g_dry = advance_ramp(dry_smooth, c);
        const auto g_wet = advance_ramp(wet_smooth, c);
        left.read(dl, c);
        // The feed reads the input before the output (which may be the same buffer) is written.
        for (int i = 0; i < c; ++i)
            fb[i] = in0[i] + dl[i] * g_fb.at(i);
        for (int i = 0; i < c; ++i)
            out0[i] = in0[i] * g_dry.at(i) + dl[i] * (0.5f * g_wet.at(i));
        left.write(fb, c);
        return;
    }

    const auto g_fbl = advance_ramp(fdbk_l_smooth, c);
    const auto g_fbr = advance_ramp(fdbk_r_smooth, c);
    const auto g_pp = advance_ramp(pingpong_smooth, c);
    const auto g_dry = advance_ramp(dry_smooth, c);
    const auto g_wet = advance_ramp(wet_smooth, c);
    // Must come before fb is filled, as the readers use that same buffer for temporary data.
    DelayChn::read_pair(left, dl, right, dr, c);
    for (int i = 0; i < c; ++i)
    {
        const float pp = g_pp.at(i);
        const float l = dl[i];
        const float r = dr[i];
        // The mixed values go to both the feedback and the outputs. At pp = 0.25 the left gets
        // 0.75 l + 0.25 r, and at 1 the sides swap; l and r are saved first because dl is
        // overwritten in place.
        dl[i] = (1.0f - pp) * l + pp * r;
        dr[i] = (1.0f - pp) * r + pp * l;
    }
    for (int i = 0; i < c; ++i)
        fb[i] = in0[i] + dl[i] * g_fbl.at(i);
    // The left feed has to be written out before the loop below reuses fb for the right side.
    left.write(fb, c);
    for (int i = 0; i < c; ++i)
        fb[i] = in1[i] + dr[i] * g_fbr.at(i);
    right.write(fb, c);
    if (nbr_chn_out >= 2)
    {
        // Output 1 first: with one input it reads input 0, which output 0 may overwrite.
        float* out1 = p.out_buf_arr[1] + pos;
        for (int i = 0; i < c; ++i)
            out1[i] = in1[i] * g_dry.at(i) + dr[i] * g_wet.at(i);
        for (int i = 0; i < c; ++i)
            out0[i] = in0[i] * g_dry.at(i) + dl[i] * g_wet.at(i);
    }
    else
    {
        for (int i = 0; i < c; ++i)
            out0[i] = in0[i] * g_dry.at(i) + (dl[i] + dr[i]) * g_wet.at(i);
    }
}

} // namespace vad::pi::dly1
