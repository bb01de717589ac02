// Damped feedback comb of the Freeverb-style reverb.
#pragma once

#include <vector>

namespace vad::dsp::spat::fv
{

// y = d (the ring sample written `delay` samples earlier); s = s damp + d (1 - damp) fb;
// the ring takes x + s.
class DelayComb
{
public:
    // Delay 1 with its ring sized.
    DelayComb() { set_delay(1); }
    // Sets the delay in samples (>= 1) and sizes the ring (set-up only; zeroes it).
    void set_delay(int dly);
    // Delay in samples.
    int get_delay() const { return _delay; }
    // Ring length in samples.
    int get_ring_len() const { return _len; }
    // Feedback gain.
    void set_feedback(float fb);
    // Damping of the loop low-pass (0: none).
    void set_damp(float damp);
    // Processes nbr_spl samples; dst may equal src.
    void process_block(float *dst, const float *src, int nbr_spl);
    // Zeroes the ring, the write position and the filter state.
    void clear_buffers();

private:
    void update_coefs() { _fb_damp = (1 - _damp) * _fb; }

    int _delay = 1;
    int _pos_w = 0;
    int _len = 0;
    int _mask = 0;
    std::vector<float> _ring;
    float _fb = 0;
    float _damp = 0;
    float _fb_damp = 0;
    float _state = 0;
};

} // namespace vad::dsp::spat::fv
