/*
 * Feeds a ring back into itself through a one-pole low-pass and outputs the delayed sample, so
 * input is heard only after the delay. The setters fold gain and damping into one factor for the
 * loop; ring, write position and filter state carry over between blocks.
 */
#include "dsp/reverb/DelayComb.h"

#include <algorithm>

namespace vad::dsp::spat::fv
{

void DelayComb::set_delay(int dly)
{
    _delay = std::max(dly, 1);
    int len = 4;
    while (len <= _delay)
    {
        len <<= 1;
    }
    _len = len;
    _mask = len - 1;
    _ring.assign(size_t(len), 0.0f);
    _pos_w = 0;
}

void DelayComb::set_feedback(float fb)
{
    _fb = fb;
    // With _fb 0.8 and _damp 0.25, _fb_damp becomes 0.6; the low-pass then settles at 0.6 / 0.75 =
    // 0.8 times a constant d, so damping keeps the gain at DC.
    update_coefs();
}

void DelayComb::set_damp(float damp)
{
    _damp = damp;
    update_coefs();
}

void DelayComb::clear_buffers()
{
    std::fill(_ring.begin(), _ring.end(), 0.0f);
    _pos_w = 0;
    _state = 0;
}

void DelayComb::process_block(float *dst, const float *src, int nbr_spl)
{
    float s = _state;
    int pos = 0;
    while (pos < nbr_spl)
    {
        // A run never exceeds the delay (its reads precede its writes) and crosses neither
        // end of the ring.
        const int pos_r = (_pos_w - _delay) & _mask;
        const int n = std::min({nbr_spl - pos, _delay, _len - _pos_w, _len - pos_r});
        const float *rd = _ring.data() + pos_r;
        float *wr = _ring.data() + _pos_w;
        for (int i = 0; i < n; ++i)
        {
            const float d = rd[i];
            // x is taken before dst[pos + i] is written, which keeps in-place calls correct.
            const float x = src[pos + i];
            s = s * _damp + d * _fb_damp;
            wr[i] = x + s;
            dst[pos + i] = d;
        }
        _pos_w = (_pos_w + n) & _mask;
        pos += n;
    }
    _state = s;
}

} // namespace vad::dsp::spat::fv
