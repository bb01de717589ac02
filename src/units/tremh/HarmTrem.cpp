/*
 * Splits the input into two complementary bands and ramps each between gains taken from one LFO,
 * then sums them. update_param() has to precede each process_piece(): it records the LFO value and
 * gain settings at the start of the piece before applying changes. process_piece() then ticks the
 * LFO to the end of the piece, and band_gains() turns both instants into per-band, per-channel
 * gains. The oscillator settings sit behind a two-level cascade of flags, so a change touches the
 * LFO setters of its own group.
 */
#include "units/tremh/HarmTrem.h"

#include "dsp/mix/Generic.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::tremh
{

namespace
{
/// LFO kinds of the Waveform entries.
constexpr dsp::ctrl::lfo::LfoModule::Type kHarmTremLfoTypes[kHarmTremNbrWaveforms] = {
    dsp::ctrl::lfo::LfoModule::Type_SINE,     dsp::ctrl::lfo::LfoModule::Type_TRI,
    dsp::ctrl::lfo::LfoModule::Type_SQUARE,   dsp::ctrl::lfo::LfoModule::Type_SAW,
    dsp::ctrl::lfo::LfoModule::Type_PARABOLA, dsp::ctrl::lfo::LfoModule::Type_BIPHASE,
    dsp::ctrl::lfo::LfoModule::Type_N_PHASE,  dsp::ctrl::lfo::LfoModule::Type_VARISLOPE,
    dsp::ctrl::lfo::LfoModule::Type_NOISE_FLT2,
};

/// A value read from a parameter, or `dflt` when it is not a number.
float tremh_finite(double v, float dflt) noexcept
{
    // NaN is the one value that differs from itself, so the comparison filters it out.
    return (v == v) ? float(v) : dflt;
}
} // namespace

void HarmTremCrossover::design(float f, float inv_fs) noexcept
{
    const float d = f * inv_fs;
    // Bilinear form of 1 / (1 + s) with k = cot (pi f / rate). The gain at DC is 1 for any k. A
    // crossover at a quarter of the rate gives k = 1, hence b0 = b1 = 0.5 and a1 = 0.
    const float k = scheme::prewarp_cot(d);
    const float q = scheme::rcp_refined(1.0f + k);
    b0 = q;
    b1 = q;
    a1 = (1.0f - k) * q;
}

void HarmTremCrossover::process_block(float* dst, const float* src, int n) noexcept
{
    // The state runs in locals and is stored back after the loop, so the filter continues across
    // blocks. Each src sample is read before dst is written, which allows both to be the same
    // buffer.
    float xp = x1, yp = y1;
    for (int i = 0; i < n; ++i)
    {
        const float x = src[i];
        const float y = b0 * x + b1 * xp - a1 * yp;
        dst[i] = y;
        xp = x;
        yp = y;
    }
    x1 = xp;
    y1 = yp;
}

HarmTrem::HarmTrem(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(gain_flag, { Param_AMOUNT, Param_GAIN_SAT, Param_BIAS });
    observe_group(band_flag, { Param_BASS, Param_TREBLE, Param_CUT, Param_TONE, Param_STEREO });
    // The oscillator flag is itself fed by its five groups.
    auto sub = [this](vbase::util::NotificationFlagCascadeSingle& g, std::initializer_list<int> idx) {
        for (int i : idx)
            state_set.use_observable(i).add_observer(g);
        // A parameter raises its group's flag, which raises osc_flag in turn. update_param() can
        // thus skip all five groups with one test.
        g.add_observer(osc_flag);
    };
    sub(speed_flag, { Param_SPEED });
    sub(shape_flag, { Param_CHAOS, Param_PH_DIST_AMT, Param_PH_DIST_OFS });
    sub(phase_flag, { Param_PHASE_SET });
    sub(hold_flag, { Param_SNH, Param_SMOOTH, Param_SIGN, Param_POLARITY });
    sub(wave_flag, { Param_WAVEFORM, Param_VAR1, Param_VAR2 });
    osc_flag.add_observer(param_change_flag);

    set_default_nat(Param_SPEED, 5.0);
    set_default_nat(Param_AMOUNT, 1.0);
    set_default_nat(Param_BASS, 1.0);
    set_default_nat(Param_TREBLE, -1.0);
    set_default_nat(Param_CUT, 1500.0);
    set_default_nat(Param_GAIN_SAT, 0.75);
    set_default_nat(Param_BIAS, 0.0);
    set_default_nat(Param_TONE, 0.0);
    set_default_nat(Param_STEREO, 0.0);
    set_default_nat(Param_WAVEFORM, 0.0);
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
    for (int i : { Param_AMOUNT, Param_BASS, Param_TREBLE, Param_GAIN_SAT, Param_BIAS, Param_TONE, Param_STEREO })
        set_ramp(i, 0.01);
}

float HarmTrem::gain_of(float v, float a, float b, float t) noexcept
{
    // The floor avoids a division by zero when saturation is 0; the curve is then almost x itself.
    const float s = std::max(t, 0.0001f);
    const float x = std::max(0.0f, 1.0f + a * (v + b));
    // With a = 1, b = 0 and t = 0.75, v = 1 gives x = 2, y = 0.75 and a gain of 1.25, while v = -1
    // gives 0.
    const float y = std::min(1.0f, x * s * 0.5f);
    const float u = 1.0f - y;
    return (1.0f - u * u) / s;
}

HarmTremGains HarmTrem::band_gains(float l, const HarmTremShape& s) noexcept
{
    // p follows the LFO and m its inverse. Negating the LFO value before the curve keeps the bias
    // and saturation the same for both.
    const float p = gain_of(l, s.amount, s.bias, s.sat);
    const float m = gain_of(-l, s.amount, s.bias, s.sat);
    // Channel 0 ignores the stereo setting. Channel 1 crossfades toward the opposite phase and has
    // p and m fully exchanged at stereo = 1.
    const float pc[2] = { p, p + s.stereo * (m - p) };
    const float mc[2] = { m, m + s.stereo * (p - m) };
    // The sign picks the phase and the size sets the depth: at most one of bp and bm is above
    // zero, and 1 - bp - bm is the unmodulated share. The defaults, bass 1 and treble -1, give p
    // to the lows and m to the highs, so the bands alternate.
    const float bp = std::max(s.bass, 0.0f), bm = std::max(-s.bass, 0.0f);
    const float tp = std::max(s.treble, 0.0f), tm = std::max(-s.treble, 0.0f);
    // Smooth fade with flat ends: 1 at u = 0, 0.5 at u = 0.5 and 0 at u = 1. Positive tone dims
    // the lows and negative tone the highs.
    auto fade = [](float u) { return 1.0f - u * u * (3.0f - 2.0f * u); };
    const float wl = fade(std::max(s.tone, 0.0f));
    const float wh = fade(std::max(-s.tone, 0.0f));
    HarmTremGains g;
    for (int c = 0; c < 2; ++c)
    {
        g.lo[c] = ((1.0f - bp - bm) + bp * pc[c] + bm * mc[c]) * wl;
        g.hi[c] = ((1.0f - tp - tm) + tp * pc[c] + tm * mc[c]) * wh;
    }
    return g;
}

void HarmTrem::reset_unit(int max_len, int& latency)
{
    latency = 0;
    lfo.set_sample_freq(sample_freq);
    for (auto& x : xover)
        x.design(freq, inv_fs);
    // Rounded up to a multiple of 4, so 61 becomes 64. process_piece() writes a whole piece into
    // these buffers, so its length must not exceed max_len.
    const size_t len = size_t((max_len + 3) & ~3);
    buf_lo.assign(len, 0.0f);
    buf_hi.assign(len, 0.0f);
    for (auto* f : { &gain_flag, &band_flag, &speed_flag, &shape_flag, &phase_flag, &hold_flag, &wave_flag })
        f->set();
    // Settings are applied first, so that restart_osc() clears the LFO and the crossovers with the
    // new configuration in place.
    update_param(true);
    restart_osc();
}

void HarmTrem::restart_osc()
{
    lfo.clear_buffers();
    for (auto& x : xover)
        x.clear_buffers();
}

void HarmTrem::update_param(bool force)
{
    // Read before the setters below and before the tick in process_piece(), so it is the value at
    // which the last piece ended.
    lfo_beg = float(lfo.get_val());
    // Copied ahead of the early return, or an unchanged piece would start from outdated settings.
    shape_beg = shape;
    if (!take_master_flag(force))
        return;
    if (take_flag(gain_flag, force))
    {
        shape.amount = tremh_finite(param_nat_end(Param_AMOUNT), 0.0f);
        shape.sat = tremh_finite(param_nat_end(Param_GAIN_SAT), 0.0f);
        shape.bias = tremh_finite(param_nat_end(Param_BIAS), 0.0f);
    }
    if (take_flag(band_flag, force))
    {
        shape.bass = tremh_finite(param_nat_end(Param_BASS), 0.0f);
        shape.treble = tremh_finite(param_nat_end(Param_TREBLE), 0.0f);
        freq = tremh_finite(param_nat_end(Param_CUT), 1500.0f);
        shape.tone = tremh_finite(param_nat_end(Param_TONE), 0.0f);
        shape.stereo = tremh_finite(param_nat_end(Param_STEREO), 0.0f);
        // Rates below 6 kHz would put the top of the range past Nyquist.
        const float f = std::min(freq, 0.49f * sample_freq);
        // Redesigning replaces the coefficients but keeps x1 and y1, so the crossover can move
        // without restarting the filter.
        for (auto& x : xover)
            x.design(f, inv_fs);
    }
    if (!take_flag(osc_flag, force))
        return;
    // The LFO takes a period in seconds: 5 Hz becomes 0.2.
    if (take_flag(speed_flag, force))
        lfo.set_period(1.0 / double(tremh_finite(param_nat_tgt(Param_SPEED), 5.0f)));
    if (take_flag(shape_flag, force))
    {
        lfo.set_chaos(tremh_finite(param_nat_tgt(Param_CHAOS), 0.0f));
        lfo.set_phase_dist(tremh_finite(param_nat_tgt(Param_PH_DIST_AMT), 0.5f));
        lfo.set_phase_dist_offset(tremh_finite(param_nat_tgt(Param_PH_DIST_OFS), 0.0f));
    }
    // Kept in its own group so that changing another setting does not make the LFO jump back to
    // this phase.
    if (take_flag(phase_flag, force))
    {
        float ph = tremh_finite(param_nat_tgt(Param_PHASE_SET), 0.0f);
        // The phase is cyclic, so a full turn is the same point as 0.
        if (ph >= 1.0f)
            ph = 0.0f;
        lfo.set_phase(ph);
    }
    if (take_flag(hold_flag, force))
    {
        lfo.set_snh(tremh_finite(param_nat_tgt(Param_SNH), 0.0f));
        lfo.set_smooth(tremh_finite(param_nat_tgt(Param_SMOOTH), 0.0f));
        lfo.set_sign(tremh_finite(param_nat_tgt(Param_SIGN), 0.0f) >= 0.5f);
        lfo.set_polarity(tremh_finite(param_nat_tgt(Param_POLARITY), 0.0f) >= 0.5f);
    }
    if (take_flag(wave_flag, force))
    {
        const int wf = param_index(Param_WAVEFORM, kHarmTremNbrWaveforms, 0);
        // The index selects from the table above, whose order has to follow the entries of the
        // Waveform parameter.
        lfo.set_type(kHarmTremLfoTypes[wf]);
        lfo.set_variation(0, tremh_finite(param_nat_tgt(Param_VAR1), 0.0f));
        lfo.set_variation(1, tremh_finite(param_nat_tgt(Param_VAR2), 0.0f));
    }
}

void HarmTrem::clear_buffers()
{
    restart_osc();
}

int HarmTrem::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    // Moves the LFO to the end of the piece; lfo_beg still holds its start.
    lfo.tick(n);
    const float lfo_end = float(lfo.get_val());
    const HarmTremGains g0 = band_gains(lfo_beg, shape_beg);
    const HarmTremGains g1 = band_gains(lfo_end, shape);

    // Gains and crossovers exist for two channels, which caps both counts.
    const int nin = std::min(p.nbr_in_chn, 2);
    const int nout = std::min(p.nbr_out_chn, 2);
    // Comes after the tick, so the LFO keeps running while there is no input.
    if (nin <= 0)
    {
        for (int c = 0; c < p.nbr_out_chn; ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return p.nbr_out_chn;
    }
    // Both channels share this scratch space, so a split has to be rendered before the next one
    // overwrites it.
    float* lo = buf_lo.data();
    float* hi = buf_hi.data();
    auto split = [&](int c) {
        xover[size_t(c)].process_block(lo, p.in_buf_arr[c], n);
        // Taking the high band as the remainder makes the two bands add up to the input, so equal
        // gains leave the spectrum unchanged.
        for (int i = 0; i < n; ++i)
            hi[i] = p.in_buf_arr[c][i] - lo[i];
    };
    auto render = [&](int c) {
        float* out = p.out_buf_arr[c];
        // The low band overwrites the output and the high band is added to it, so these two calls
        // cannot be swapped.
        dsp::mix::Generic::copy_1_1_vlrauto(out, lo, n, g0.lo[c], g1.lo[c]);
        dsp::mix::Generic::mix_1_1_vlrauto(out, hi, n, g0.hi[c], g1.hi[c]);
    };
    if (nout <= nin)
    {
        for (int c = 0; c < nout; ++c)
        {
            split(c);
            render(c);
        }
    }
    else
    {
        // A mono input is split once, before any output is written. Both outputs reuse the bands
        // and differ only through the stereo gains.
        split(0);
        for (int c = 0; c < nout; ++c)
            render(c);
    }
    return nout;
}

} // namespace vad::pi::tremh
