// All-pass delay of the Freeverb-style reverb: y = b - x, ring <- x + fb b, b the delayed ring.
#pragma once

#include <vector>

namespace vad::dsp::spat::fv
{

class DelayAllPassSimd
{
public:
    // Delay 1 with its ring sized.
    DelayAllPassSimd() { set_delay(1); }
    // Sets the delay in samples (>= 1) and sizes the ring (set-up only; zeroes it).
    void set_delay(int dly);
    // Feedback coefficient.
    void set_feedback(float fb) { _fb = fb; }
    // Processes nbr_spl samples; dst may equal src.
    void process_block(float *dst, const float *src, int nbr_spl);
    // Zeroes the ring and the write position.
    void clear_buffers();

private:
    int _delay = 1;
    int _pos_w = 0;
    int _len = 0;
    int _mask = 0;
    std::vector<float> _ring;
    float _fb = 0.5f;
};

} // namespace vad::dsp::spat::fv
