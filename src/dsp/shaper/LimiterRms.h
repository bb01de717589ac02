// RMS limiter: scales samples down so that the smoothed RMS does not exceed a level.
#pragma once

#include "dsp/shaper/AlignedVector.h"

#include <cmath>

namespace vad::dsp::dyn
{

class LimiterRms
{
public:
    // Size of the mean-square scratch, and so of the sub-blocks.
    static constexpr int SCRATCH_LEN = 256;

    LimiterRms();
    // Sets the sample rate in Hz and recomputes the smoothing coefficient.
    void set_sample_freq(float fs);
    // Sets the smoothing time constant in seconds.
    void set_time(float t);
    // Sets the RMS level; the threshold on the mean square is level squared.
    void set_level(float l);
    // Zeroes the mean square.
    void clear_buffers() { _ms = 0; }
    // Processes len >= 1 samples; dst may equal src.
    void process_block(float *dst, const float *src, int len);
    // One sample, as used inside feedback loops.
    float process_sample(float x)
    {
        _ms += (x * x - _ms) * _coef;
        return (_ms > _thr) ? x * _level / std::sqrt(_ms) : x;
    }
    // Smoothing coefficient per sample.
    float get_coef() const { return _coef; }
    // Current mean square.
    float get_mean_square() const { return _ms; }

private:
    void update_coef();

    float _sample_freq = 44100;
    float _time = 0.001f;
    float _ms = 0;
    float _coef = 0;
    blocks_detail::AlignedVector<float> _buf;
    float _level = 1;
    float _thr = 1;
};

} // namespace vad::dsp::dyn
