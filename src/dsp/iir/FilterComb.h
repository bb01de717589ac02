// Tuned feedback comb: 4-tap Lagrange fractional delay and a filter cascade in the loop.
#pragma once

#include "dsp/delay/DelayLineData.h"
#include "dsp/iir/Biquad.h"
#include "dsp/interp/InterpolatorInterface.h"
#include "dsp/shaper/LimiterRms.h"

namespace vad::dsp::iir
{

template <class IM, class LF, class OF>
class FilterComb
{
public:
    // Number of scratch samples.
    static constexpr int SCRATCH_LEN = 256;

    FilterComb();
    // Sets the sample rate: resizes and clears the ring.
    void set_sample_freq(float fs);
    // Sets the lowest tunable frequency: resizes and clears the ring.
    void set_min_freq(float fmin);
    // Sets the frequency reached at the end of the next block (never below the minimum).
    void set_freq(float f) { _freq = std::max(f, _min_freq); }
    // Sets the feedback gain reached at the end of the next block.
    void set_feedback(float g) { _fdbk_new = g; }
    // Clears the ring and the loop filters.
    void clear_buffers();
    // Takes the frequency and feedback set last as the current ones: the next block starts
    // there instead of gliding to them.
    void snap_to_target();
    // Processes nbr_spl samples; the delay and gain glide linearly to their new values. A block
    // whose delay and gain are unchanged reuses the weights of the previous block.
    void process_block(float *dst, const float *src, int nbr_spl);
    // The loop filters, for their owner to configure.
    LF &use_loop_filter() { return _loop_flt; }
    // Ring length (power of two).
    int get_ring_len() const { return _ring.get_len(); }
    // Largest delay in samples.
    int get_max_delay() const { return _max_dly; }
    // Current delay D in samples and its integer part N.
    float get_delay() const { return _dly; }
    int get_delay_int() const { return _dly_int; }
    // Current Lagrange taps.
    const float *get_taps() const { return _taps; }

private:
    void resize_and_clear();
    void update_taps(float dly);

    float _taps[4] = {};
    float _taps_g[4] = {};
    dly::DelayLineData<float> _ring;
    int _max_dly = 0;
    int _dly_int = 0;
    int _write_pos = 0;
    float _sample_freq = 44100;
    float _freq = 441;
    float _dly = 0;
    float _min_freq = 50;
    float _fdbk = 0.5f;
    float _fdbk_new = 0.5f;
    LF _loop_flt;
    OF _out_flt;
    float _scratch[SCRATCH_LEN] = {};
};

// The comb resonator's instantiation.
using FilterCombStd = FilterComb<
    rspl::InterpFirMakerLagrange4<float>,
    FilterCascade<Biquad, OnePole, dyn::LimiterRms, FilterBypass>,
    FilterBypass>;

template <class IM, class LF, class OF>
FilterComb<IM, LF, OF>::FilterComb()
{
    _ring.set_sample_freq(1);
    _ring.set_margins(0, 3);
    _ring.set_extra_len(3);
    resize_and_clear();
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::update_taps(float dly)
{
    _dly = dly;
    _dly_int = int(std::ceil(dly));
    const float f = float(_dly_int) - dly;
    IM::make_interpolator(_taps, f);
    for (int k = 0; k < 4; ++k)
    {
        _taps_g[k] = _taps[k] * _fdbk;
    }
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::resize_and_clear()
{
    _max_dly = int(std::ceil(_sample_freq / _min_freq)) + 2;
    _ring.set_max_delay_time(_max_dly);
    _ring.update_buffer_size();
    _ring.clear_buffers();
    _write_pos = 0;
    update_taps(_sample_freq / _freq + 1);
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::set_sample_freq(float fs)
{
    _sample_freq = fs;
    resize_and_clear();
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::set_min_freq(float fmin)
{
    _min_freq = fmin;
    _freq = std::max(_freq, _min_freq);
    resize_and_clear();
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::clear_buffers()
{
    _ring.clear_buffers();
    _write_pos = 0;
    _loop_flt.clear_buffers();
    _out_flt.clear_buffers();
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::snap_to_target()
{
    _fdbk = _fdbk_new;
    update_taps(std::min(_sample_freq / _freq + 1, float(_max_dly - 1)));
}

template <class IM, class LF, class OF>
void FilterComb<IM, LF, OF>::process_block(float *dst, const float *src, int nbr_spl)
{
    float *h = _ring.get_buffer();
    const int mask = _ring.get_mask();
    const float d_old = _dly;
    // The delay never exceeds what the ring was sized for.
    const float d_new = std::min(_sample_freq / _freq + 1, float(_max_dly - 1));
    const float g_old = _fdbk;
    const float g_new = _fdbk_new;
    if (d_new == d_old && g_new == g_old)
    {
        // Same period and feedback: the weights (feedback included) of the previous block.
        const float t0 = _taps_g[0];
        const float t1 = _taps_g[1];
        const float t2 = _taps_g[2];
        const float t3 = _taps_g[3];
        int w = _write_pos;
        int r = w - _dly_int;
        for (int i = 0; i < nbr_spl; ++i)
        {
            float v = t0 * h[r & mask] + t1 * h[(r + 1) & mask] + t2 * h[(r + 2) & mask] + t3 * h[(r + 3) & mask];
            v = _loop_flt.process_sample(v);
            const float y = v + src[i];
            h[w] = y;
            dst[i] = _out_flt.process_sample(y);
            w = (w + 1) & mask;
            ++r;
        }
        _write_pos = w;
        return;
    }
    const float inv_n = 1.0f / float(nbr_spl);
    const float d_step = (d_new - d_old) * inv_n;
    const float g_step = (g_new - g_old) * inv_n;
    int w = _write_pos;
    for (int i = 0; i < nbr_spl; ++i)
    {
        const float a = float(i + 1);
        const float d = d_old + d_step * a;
        const float g = g_old + g_step * a;
        // ceil(d) for the positive delay, without a library call.
        int n = int(d);
        n += (float(n) < d) ? 1 : 0;
        float tap[4];
        IM::make_interpolator(tap, float(n) - d);
        const int r = w - n;
        float v = g * (tap[0] * h[r & mask] + tap[1] * h[(r + 1) & mask]
                     + tap[2] * h[(r + 2) & mask] + tap[3] * h[(r + 3) & mask]);
        v = _loop_flt.process_sample(v);
        const float x = src[i];
        h[w] = v + x;
        dst[i] = _out_flt.process_sample(v + x);
        w = (w + 1) & mask;
    }
    _write_pos = w;
    _fdbk = g_new;
    update_taps(d_new);
}

} // namespace vad::dsp::iir
