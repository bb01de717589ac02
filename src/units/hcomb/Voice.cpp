/*
 * Turns a voice's note, duration, polarity and filter settings into comb settings, and runs one
 * comb per channel on gain-scaled input. The note, duration and polarity setters only mark the
 * period dirty; the work is done at the next update_period, which process_channel and
 * clear_buffers both call. The previous-block values move on in end_block, after all channels have
 * run.
 */
#include "units/hcomb/Voice.h"

#include "dsp/mix/Fpu.h"
#include "units/scheme/SchemeMath.h"

#include <algorithm>
#include <cmath>

namespace vad::pi::hcomb
{

LoopFilterCoefs LoopFilterCoefs::design(float freq, float reso, float damp, float sample_freq) noexcept
{
    LoopFilterCoefs c;
    // At low rates the filter frequency stays below the Nyquist frequency.
    const float f = std::min(freq, 0.49f * sample_freq);
    const float d = f / sample_freq;
    const float k = scheme::prewarp_cot(d);
    // The resonance narrows the denominator's middle term, w = 2^(-2 reso^2). At reso 0, w is 1,
    // numerator and denominator match, and the biquad is a plain gain u. At reso 1, w is 0.25 and
    // the peak at f is u / w.
    const float w = scheme::pow2_quick(-2.0f * reso * reso);
    const float d2 = damp * damp;
    const float v = 1.0f - d2 * d2;
    const float u = std::min(std::sqrt(std::sqrt(2.0f / (v * v + 1.0f)) * w), 1.0f);
    const float k2 = k * k;
    const float n = scheme::rcp_refined(k2 + w * k + 1.0f);
    c.b0 = u * (k2 + k + 1.0f) * n;
    c.b1 = 2.0f * u * (1.0f - k2) * n;
    c.b2 = u * (k2 - k + 1.0f) * n;
    c.a1 = 2.0f * (1.0f - k2) * n;
    c.a2 = (k2 - w * k + 1.0f) * n;
    const float m = scheme::rcp_refined(k + 1.0f);
    // The shelf has gain 1 at DC and v at Nyquist; damping 0.5 gives v = 0.9375.
    c.s_b0 = (k * v + 1.0f) * m;
    c.s_b1 = (1.0f - k * v) * m;
    c.s_a1 = (1.0f - k) * m;
    return c;
}

void Voice::reset(double sample_freq, int max_block_len, float* buf_ptr)
{
    _sample_freq = float(sample_freq);
    _inv_fs = 1.0f / _sample_freq;
    _max_block_len = max_block_len;
    _buf_ptr = buf_ptr;
    for (Comb& comb : _comb_arr)
    {
        comb.set_sample_freq(_sample_freq);
        comb.set_min_freq(_min_freq);
        auto& lim = comb.use_loop_filter().get<2>();
        lim.set_sample_freq(_sample_freq);
        lim.set_time(_limiter_time);
        lim.set_level(_limiter_level);
    }
    // The frequency limit depends on the rate, so the period is recomputed even if no setter was
    // called.
    _dirty_period = true;
    update_period();
    update_filter();
    clear_buffers();
}

// This leaves the combs on their old coefficients until set_filter_coefs or update_filter runs.
void Voice::set_filter(float freq, float reso, float damp) noexcept
{
    _flt_freq = freq;
    _flt_reso = reso;
    _flt_damp = damp;
}

void Voice::set_filter_coefs(const LoopFilterCoefs& c) noexcept
{
    for (Comb& comb : _comb_arr)
    {
        auto& bq = comb.use_loop_filter().get<0>();
        bq.b0 = c.b0;
        bq.b1 = c.b1;
        bq.b2 = c.b2;
        bq.a1 = c.a1;
        bq.a2 = c.a2;
        auto& sh = comb.use_loop_filter().get<1>();
        sh.b0 = c.s_b0;
        sh.b1 = c.s_b1;
        sh.a1 = c.s_a1;
    }
    // Coefficients given from outside count as current, so process_channel does not replace them
    // with the voice's own design.
    _dirty_filter = false;
}

void Voice::update_filter() noexcept
{
    set_filter_coefs(LoopFilterCoefs::design(_flt_freq, _flt_reso, _flt_damp, _sample_freq));
}

void Voice::update_period() noexcept
{
    if (!_dirty_period)
        return;
    _dirty_period = false;
    float f = 440.0f * scheme::pow2_quick((_note - 69.0f) * (1.0f / 12.0f));
    // A comb with negative feedback rings at odd multiples of half its delay frequency. Note 57
    // (220 Hz) takes the delay of 440 Hz and rings at 220, 660 and so on.
    if (_neg)
        f *= 2.0f;
    // Within the delay line, and at low rates with the read at least 3 samples behind the write.
    const float f_max = std::min(_max_freq, 0.49f * _sample_freq);
    _freq = (f > _min_freq) ? std::min(f, f_max) : _min_freq;
    // The ring makes duration x frequency passes, so this gain per pass leaves 2^-10 at the end: 1
    // s at 220 Hz gives about 0.969. The outer limit covers durations shorter than one period.
    const float g = scheme::pow2_quick(std::max(-10.0f / (_duration * _freq), -10.0f));
    _fdbk = _neg ? -g : g;
    const float c = std::sqrt(std::max(1.0f - g * g, 0.0f));
    // Long rings get less input, down to a floor of 0.09375: g = 0.8 gives c = 0.6 and a gain of
    // 0.6375.
    _gain_in = (1.0f - c) * 0.09375f + c;
    for (Comb& comb : _comb_arr)
    {
        comb.set_freq(_freq);
        comb.set_feedback(_fdbk);
    }
}

void Voice::clear_buffers() noexcept
{
    // Pending settings first, so that the next block starts on them rather than gliding there.
    update_period();
    for (Comb& comb : _comb_arr)
    {
        comb.clear_buffers();
        comb.snap_to_target();
    }
    _gain_in_old = _gain_in;
    _fdbk_old = _fdbk;
    _freq_old = _freq;
}

void Voice::process_channel(int c, float* dst, const float* src, int nbr_spl) noexcept
{
    if (_dirty_filter)
        update_filter();
    update_period();
    // Both channels share this work buffer, so they must run one after the other, with nbr_spl
    // within its length.
    dsp::mix::Fpu::copy_1_1_vlrauto(_buf_ptr, src, nbr_spl, _gain_in_old, _gain_in);
    _comb_arr[size_t(c)].process_block(dst, _buf_ptr, nbr_spl);
}

void Voice::end_block() noexcept
{
    // Doing this in process_channel would leave the second channel without its gain ramp.
    _gain_in_old = _gain_in;
    _freq_old = _freq;
    _fdbk_old = _fdbk;
}

} // namespace vad::pi::hcomb
