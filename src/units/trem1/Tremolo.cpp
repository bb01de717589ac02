/*
 * Scales the input by a gain ramp whose two ends come from an oscillator value passed through a
 * saturating curve. update_param() has to run before each process_piece(): it moves the last
 * settings to the _beg fields, then reads new ones. The piece starts from the old settings and
 * phase and ends on the new ones, so successive ramps meet.
 */
#include "units/trem1/Tremolo.h"

#include "dsp/mix/Generic.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::trem1
{

Tremolo::Tremolo(piapi::HostInterface& host_ref)
    : UnitScheme(host_ref)
{
    observe_group(osc_flag, { Param_SPEED, Param_WAVEFORM });
    observe_group(gain_flag, { Param_AMOUNT, Param_GAIN_SAT, Param_BIAS });
    // Normalised defaults: speed 0.45 maps to 6.4 Hz and amount 0.31 to about 0.31, while bias 0.5
    // is the neutral 0.
    set_default_nrm(Param_SPEED, 0.45);
    set_default_nrm(Param_AMOUNT, 0.31);
    set_default_nrm(Param_WAVEFORM, 0.0);
    set_default_nrm(Param_GAIN_SAT, 0.75);
    set_default_nrm(Param_BIAS, 0.5);
    set_ramp(Param_AMOUNT, 0.01);
    set_ramp(Param_GAIN_SAT, 0.01);
    set_ramp(Param_BIAS, 0.01);
}

float Tremolo::waveform_value(int wf, float x) noexcept
{
    switch (wf)
    {
    case Waveform_SQUARE:
        return x >= 0.0f ? 1.0f : -1.0f;
    case Waveform_TRIANGLE:
        // Starts at 0 and rises like the sine: x = 0.25 gives 1 and x = -0.25 gives -1.
        return 1.0f - 4.0f * std::fabs(0.5f - std::fabs(x + 0.25f));
    case Waveform_SAW_UP:
        return 2.0f * x;
    case Waveform_SAW_DOWN:
        return -2.0f * x;
    default:
    {
        // Parabolic sine: within 0.001 of sin (2 pi x).
        const float b = 8.0f * x - 16.0f * x * std::fabs(x);
        return b + 0.224008f * (b * std::fabs(b) - b);
    }
    }
}

float Tremolo::gain_of(float w, float a, float b, float t) noexcept
{
    // The floor keeps deep modulation from inverting the signal: a = 10 with w = -1 and b = 0
    // would give -9.
    const float x = std::max(0.0f, 1.0f + a * (w + b));
    // At the saturation floor (0.0001) the curve is x itself: no saturation, unity stays unity.
    if (!(t > 0.0001f))
        return x;
    // y reaches 1 at x = 2 / t, where the gain settles at 1 / t. With t = 0.5 and x = 1, y is 0.25
    // and the gain 0.875.
    const float y = std::min(1.0f, x * t * 0.5f);
    // 1 - (1 - y)^2 as y (2 - y): the same curve without the cancellation that a small y suffers.
    return y * (2.0f - y) / t;
}

void Tremolo::reset_unit(int /*max_len*/, int& latency)
{
    latency = 0;
    // inc depends on the sample rate, so the speed has to be read again.
    osc_flag.set();
    phase = 0.0;
}

void Tremolo::update_param(bool force)
{
    // Copied ahead of the early return; otherwise a piece without changes would repeat the
    // previous ramp's start.
    amount_beg = amount;
    bias_beg = bias;
    sat_beg = sat;
    if (!take_master_flag(force))
        return;
    if (take_flag(gain_flag, force))
    {
        amount = float(param_nat_end(Param_AMOUNT));
        bias = float(param_nat_end(Param_BIAS));
        sat = float(param_nat_end(Param_GAIN_SAT));
        // A NaN forwarded from outside the range falls back to a neutral setting.
        if (!(amount == amount))
            amount = 0.0f;
        if (!(bias == bias))
            bias = 0.0f;
        if (!(sat == sat))
            sat = 0.0f;
    }
    if (take_flag(osc_flag, force))
    {
        waveform = param_index(Param_WAVEFORM, Waveform_NBR_ELT, Waveform_SINE);
        const double hz = param_nat_tgt(Param_SPEED);
        // Cycles per sample; a NaN speed stops the oscillator.
        inc = (hz == hz) ? hz / double(sample_freq) : 0.0;
    }
}

void Tremolo::clear_buffers()
{
    phase = 0.0;
}

int Tremolo::process_piece(const piapi::ProcInfo& p)
{
    const int n = p.nbr_spl;
    const float w0 = waveform_value(waveform, float(phase));
    phase += double(n) * inc;
    // Wraps into -0.5 up to but excluding 0.5: 0.6 becomes -0.4, and 0.5 becomes -0.5.
    if (phase >= 0.5)
        phase -= std::round(phase);
    const float w1 = waveform_value(waveform, float(phase));
    const float g0 = gain_of(w0, amount_beg, bias_beg, sat_beg);
    const float g1 = gain_of(w1, amount, bias, sat);

    // Tested after the phase has advanced, so the oscillator keeps time without channels.
    if (p.nbr_in_chn <= 0 || p.nbr_out_chn <= 0)
    {
        for (int c = 0; c < p.nbr_out_chn; ++c)
            std::fill(p.out_buf_arr[c], p.out_buf_arr[c] + n, 0.0f);
        return p.nbr_out_chn;
    }
    const float* in_l = p.in_buf_arr[0];
    // With a mono input this is channel 0 again, feeding both outputs.
    const float* in_r = p.in_buf_arr[p.nbr_in_chn - 1];
    if (p.nbr_out_chn >= 2)
    {
        dsp::mix::Generic::copy_2_2_vlrauto(p.out_buf_arr[0], p.out_buf_arr[1], in_l, in_r, n, g0, g1);
        return 2;
    }
    dsp::mix::Generic::copy_1_1_vlrauto(p.out_buf_arr[0], in_l, n, g0, g1);
    return 1;
}

} // namespace vad::pi::trem1
