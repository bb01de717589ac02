/*
 * Connects the parameters, two LFOs and two photocell networks into the block process. Parameter
 * changes raise group flags, and update_param turns the raised groups into LFO settings and ramp
 * targets. process_piece then renders the wet signal in sub-blocks of up to 64 samples, with one
 * LFO tick per channel and sub-block, and blends crossmix, pan and dry signal over the whole block
 * in a second pass. Channel 1's LFO is placed relative to channel 0's only when the stereo
 * difference or the phase setting is applied.
 */
#include "units/zavod/ZavodEzud.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::zavod
{

namespace
{
/// LFO kinds of the Waveform entries.
constexpr dsp::ctrl::lfo::LfoModule::Type kZavodLfoTypes[kZavodNbrWaveforms] = {
    dsp::ctrl::lfo::LfoModule::Type_SINE,     dsp::ctrl::lfo::LfoModule::Type_TRI,
    dsp::ctrl::lfo::LfoModule::Type_SQUARE,   dsp::ctrl::lfo::LfoModule::Type_SAW,
    dsp::ctrl::lfo::LfoModule::Type_PARABOLA, dsp::ctrl::lfo::LfoModule::Type_BIPHASE,
    dsp::ctrl::lfo::LfoModule::Type_N_PHASE,  dsp::ctrl::lfo::LfoModule::Type_VARISLOPE,
    dsp::ctrl::lfo::LfoModule::Type_NOISE_FLT2,
};

/// A parameter value, or `dflt` when it is not a number.
float zavod_finite(double v, float dflt) noexcept
{
    // The comparison fails only for NaN.
    return (v == v) ? float(v) : dflt;
}
} // namespace

ZavodEzud::ZavodEzud(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(mix_flag, { Param_WIDTH, Param_DEPTH, Param_MIX, Param_FDBK, Param_XMIX, Param_PAN });
    observe_group(diff_flag, { Param_STEREO_DIFF });
    // Links each listed parameter to g and g to lfo_flag, so update_param can test lfo_flag once
    // before it looks at the five groups below it. A new LFO group has to be linked here and
    // handled inside that branch.
    auto sub = [this](vbase::util::NotificationFlagCascadeSingle& g, std::initializer_list<int> idx) {
        for (int i : idx)
            state_set.use_observable(i).add_observer(g);
        g.add_observer(lfo_flag);
    };
    sub(speed_flag, { Param_SPEED });
    sub(shape_flag, { Param_CHAOS, Param_PH_DIST_AMT, Param_PH_DIST_OFS });
    sub(phase_flag, { Param_PHASE_SET });
    sub(hold_flag, { Param_SNH, Param_SMOOTH, Param_SIGN, Param_POLARITY });
    sub(wave_flag, { Param_WAVEFORM, Param_VAR1, Param_VAR2 });
    lfo_flag.add_observer(param_change_flag);

    set_default_nat(Param_SPEED, 1.0);
    set_default_nat(Param_WIDTH, 0.5);
    set_default_nat(Param_DEPTH, 0.15);
    set_default_nat(Param_MIX, 0.5);
    set_default_nat(Param_FDBK, 0.0);
    set_default_nat(Param_STEREO_DIFF, 0.25);
    set_default_nat(Param_XMIX, 0.0);
    set_default_nat(Param_PAN, 0.0);
    set_default_nat(Param_WAVEFORM, 1.0);
    set_default_nat(Param_SNH, 0.0);
    set_default_nat(Param_SMOOTH, 0.0);
    set_default_nat(Param_CHAOS, 0.0);
    set_default_nat(Param_PH_DIST_AMT, 0.5);
    set_default_nat(Param_PH_DIST_OFS, 0.0);
    set_default_nat(Param_SIGN, 0.0);
    set_default_nat(Param_POLARITY, 0.0);
    set_default_nat(Param_VAR1, 0.0);
    set_default_nat(Param_VAR2, 0.0);
    set_default_nat(Param_PHASE_SET, 0.0);
    // These four are the ones update_param reads through param_nat_end; it reads the others
    // through param_nat_tgt or param_index.
    for (int i : { Param_MIX, Param_FDBK, Param_XMIX, Param_PAN })
        set_ramp(i, 0.01);
}

float ZavodEzud::drive_of(float u) noexcept
{
    u = std::min(std::max(u, 0.0f), 1.0f);
    // The coefficients sum to 1, so the end points stay fixed while the middle is lifted: u = 0.5
    // gives about 0.67.
    return ((0.453125f * u - 1.359375f) * u + 1.90625f) * u;
}

void ZavodEzud::pan_gains(float p, float& g0, float& g1) noexcept
{
    // The constants give unity on both channels at the centre (c - b = 1). At p = 1, g0 = (a - b)
    // * 8 + c falls to 0 and g1 rises to c, about 1.45; p = -1 mirrors this.
    const float a = 0.27272728f, b = 0.45454547f, c = 1.4545455f;
    const float p1 = p + 1.0f, m1 = 1.0f - p;
    g0 = (a * p - b) * p1 * p1 * p1 + c;
    g1 = (-b - a * p) * m1 * m1 * m1 + c;
}

float ZavodEzud::lfo_drive(const Channel& chn) const noexcept
{
    const float v = float(chn.lfo.get_val());
    // With width 0.5 and depth 0.15, an LFO value of 1 gives 0.25 + 0.15 = 0.4, while -1 gives
    // -0.1, which drive_of clips to 0.
    return drive_of(v * half_width + depth);
}

void ZavodEzud::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    // The rate constants come first because each network's reset reads them.
    rate.set_sample_freq(sample_freq);
    for (Channel& chn : chn_arr)
    {
        chn.lfo.set_sample_freq(sample_freq);
        chn.net.reset(rate);
    }
    for (auto* f : { &mix_flag, &diff_flag, &speed_flag, &shape_flag, &phase_flag, &hold_flag, &wave_flag })
        f->set();
    // The targets must be in place before clear_buffers, which snaps pan to its target and
    // computes the drive from depth and half_width.
    update_param(true);
    clear_buffers();
}

void ZavodEzud::resync_channel_1() noexcept
{
    // One wrap is enough, since the difference stays within half a cycle: 0.9 + 0.25 becomes 0.15,
    // and 0.1 - 0.25 becomes 0.85.
    double ph = chn_arr[0].lfo.get_phase() + double(stereo_diff);
    if (ph >= 1.0)
        ph -= 1.0;
    else if (ph < 0.0)
        ph += 1.0;
    chn_arr[1].lfo.set_phase(ph);
}

void ZavodEzud::update_param(bool force)
{
    if (!take_master_flag(force))
        return;
    // The resync waits until the end so that it runs once and sees channel 0's new phase, even
    // when the difference and the phase change together.
    bool resync = false;
    if (take_flag(mix_flag, force))
    {
        // Width and depth need no ramp of their own: they act only through the lamp drive, which
        // the lamp's lag smooths.
        half_width = 0.5f * zavod_finite(param_nat_tgt(Param_WIDTH), 0.0f);
        depth = zavod_finite(param_nat_tgt(Param_DEPTH), 0.0f);
        mix.retarget(zavod_finite(param_nat_end(Param_MIX), 0.0f));
        xmix.retarget(zavod_finite(param_nat_end(Param_XMIX), 0.0f));
        fdbk.retarget(zavod_finite(param_nat_end(Param_FDBK), 0.0f));
        float g0 = 1.0f, g1 = 1.0f;
        pan_gains(zavod_finite(param_nat_end(Param_PAN), 0.0f), g0, g1);
        chn_arr[0].pan.retarget(g0);
        chn_arr[1].pan.retarget(g1);
    }
    if (take_flag(diff_flag, force))
    {
        stereo_diff = zavod_finite(param_nat_tgt(Param_STEREO_DIFF), 0.0f);
        resync = true;
    }
    if (take_flag(lfo_flag, force))
    {
        if (take_flag(speed_flag, force))
        {
            // The LFO takes a period in seconds, so 0.01 Hz becomes 100 s.
            const double period = 1.0 / double(zavod_finite(param_nat_tgt(Param_SPEED), 1.0f));
            for (Channel& chn : chn_arr)
                chn.lfo.set_period(period);
        }
        if (take_flag(shape_flag, force))
        {
            const double chaos = zavod_finite(param_nat_tgt(Param_CHAOS), 0.0f);
            const double pda = zavod_finite(param_nat_tgt(Param_PH_DIST_AMT), 0.5f);
            const double pdo = zavod_finite(param_nat_tgt(Param_PH_DIST_OFS), 0.0f);
            for (Channel& chn : chn_arr)
            {
                chn.lfo.set_chaos(chaos);
                chn.lfo.set_phase_dist(pda);
                chn.lfo.set_phase_dist_offset(pdo);
            }
        }
        if (take_flag(phase_flag, force))
        {
            float h = zavod_finite(param_nat_tgt(Param_PHASE_SET), 0.0f);
            // A full turn is the same phase as 0, so 1.0 (360 degrees) is folded back.
            if (h >= 1.0f)
                h = 0.0f;
            chn_arr[0].lfo.set_phase(h);
            resync = true;
        }
        if (take_flag(hold_flag, force))
        {
            const double snh = zavod_finite(param_nat_tgt(Param_SNH), 0.0f);
            const double smooth = zavod_finite(param_nat_tgt(Param_SMOOTH), 0.0f);
            const bool inv = zavod_finite(param_nat_tgt(Param_SIGN), 0.0f) >= 0.5f;
            const bool uni = zavod_finite(param_nat_tgt(Param_POLARITY), 0.0f) >= 0.5f;
            for (Channel& chn : chn_arr)
            {
                chn.lfo.set_snh(snh);
                chn.lfo.set_smooth(smooth);
                chn.lfo.set_sign(inv);
                chn.lfo.set_polarity(uni);
            }
        }
        if (take_flag(wave_flag, force))
        {
            // k indexes kZavodLfoTypes, so the table must keep the order of the Waveform labels in
            // the descriptor.
            const int k = param_index(Param_WAVEFORM, kZavodNbrWaveforms, 1);
            const double v1 = zavod_finite(param_nat_tgt(Param_VAR1), 0.0f);
            const double v2 = zavod_finite(param_nat_tgt(Param_VAR2), 0.0f);
            for (Channel& chn : chn_arr)
            {
                chn.lfo.set_type(kZavodLfoTypes[k]);
                chn.lfo.set_variation(0, v1);
                chn.lfo.set_variation(1, v2);
            }
        }
    }
    if (resync)
        resync_channel_1();
}

void ZavodEzud::clear_buffers()
{
    for (Channel& chn : chn_arr)
    {
        chn.lfo.clear_buffers();
        // The LFO is cleared first because lfo_drive reads its value. Snapping then starts the
        // lamp drive at that value instead of gliding from an old one.
        chn.drive.tgt = lfo_drive(chn);
        chn.drive.snap();
        chn.pan.snap();
        chn.net.clear();
    }
}

int ZavodEzud::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const int nin = std::min(p.nbr_in_chn, 2);
    const int nout = std::min(p.nbr_out_chn, 2);
    // With no input or no output channel there is nothing to process, so the outputs present are
    // filled with silence.
    if (nin <= 0 || nout <= 0)
    {
        for (int c = 0; c < p.nbr_out_chn; ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return p.nbr_out_chn;
    }

    // update_param computed the steps with the earlier block length; set_length rescales a pending
    // ramp to n before it moves. These ramps cross the block in one advance, while fdbk only gets
    // its length here and advances per sub-block.
    for (ZavodRamp* r : { &chn_arr[0].pan, &chn_arr[1].pan, &xmix, &mix })
    {
        r->set_length(n);
        r->advance(n);
    }
    fdbk.set_length(n);

    for (int pos = 0; pos < n; pos += 64)
    {
        const int len = std::min(64, n - pos);
        fdbk.advance(len);
        const float y0 = fdbk.beg;
        const float dy = fdbk.step;
        for (int c = 0; c < nout; ++c)
        {
            Channel& chn = chn_arr[c];
            // A mono input feeds both channels.
            const float* src = p.in_buf_arr[std::min(c, nin - 1)] + pos;
            float* dst = p.out_buf_arr[c] + pos;
            chn.lfo.tick(len);
            const float d = lfo_drive(chn);
            chn.drive.set_length(len);
            chn.drive.retarget(d);
            chn.drive.advance(len);
            // beg is the drive reached by the previous sub-block. It is held for this whole
            // sub-block, and d takes over in the next one.
            const float x = chn.drive.beg;
            for (int j = 0; j < len; ++j)
                dst[j] = chn.net.process_sample(src[j], x, y0 + float(j) * dy, j, rate);
        }
    }

    // Crossmix, pan and the dry path, ramped straight from the block's start to its end values.
    const float inv_n = 1.0f / float(n);
    // The outputs now hold the wet signal and the inputs are read again as the dry one, so the
    // buffers must not overlap.
    if (nout >= 2)
    {
        float* o0 = p.out_buf_arr[0];
        float* o1 = p.out_buf_arr[1];
        const float* i0 = p.in_buf_arr[0];
        const float* i1 = p.in_buf_arr[std::min(1, nin - 1)];
        for (int i = 0; i < n; ++i)
        {
            const float t = float(i) * inv_n;
            const float m = mix.beg + (mix.cur - mix.beg) * t;
            const float c = xmix.beg + (xmix.cur - xmix.beg) * t;
            const float p0 = chn_arr[0].pan.beg + (chn_arr[0].pan.cur - chn_arr[0].pan.beg) * t;
            const float p1 = chn_arr[1].pan.beg + (chn_arr[1].pan.cur - chn_arr[1].pan.beg) * t;
            // The straight share shrinks as the crossed share grows, and a negative c inverts the
            // crossed signal: c = -0.25 gives 0.75 w0 - 0.25 w1 on channel 0.
            const float ac = 1.0f - std::fabs(c);
            // Both wet samples are saved first because the next line overwrites o0[i], which
            // channel 1 still needs.
            const float w0 = o0[i], w1 = o1[i];
            o0[i] = m * p0 * (ac * w0 + c * w1) + (1.0f - m) * i0[i];
            o1[i] = m * p1 * (c * w0 + ac * w1) + (1.0f - m) * i1[i];
        }
        return 2;
    }
    // With one output, crossmix and pan are not applied; only the dry/wet blend remains.
    float* o0 = p.out_buf_arr[0];
    const float* i0 = p.in_buf_arr[0];
    for (int i = 0; i < n; ++i)
    {
        const float m = mix.beg + (mix.cur - mix.beg) * float(i) * inv_n;
        o0[i] = m * o0[i] + (1.0f - m) * i0[i];
    }
    return 1;
}

} // namespace vad::pi::zavod
