/*
 * Runs the all-pass over a power-of-two ring, cutting each block into contiguous pieces that can
 * be handled four samples at a time. Ring and write position carry over between calls, so a signal
 * may arrive in blocks of any size.
 */
#include "dsp/reverb/DelayAllPassSimd.h"

#include <xmmintrin.h>

#include <algorithm>

namespace vad::dsp::spat::fv
{

void DelayAllPassSimd::set_delay(int dly)
{
    _delay = std::max(dly, 1);
    int len = 4;
    // The ring stays longer than the delay, so read and write positions never coincide: a delay of
    // 4 takes 8 samples.
    while (len <= _delay)
    {
        len <<= 1;
    }
    _len = len;
    _mask = len - 1;
    _ring.assign(size_t(len), 0.0f);
    _pos_w = 0;
}

void DelayAllPassSimd::clear_buffers()
{
    std::fill(_ring.begin(), _ring.end(), 0.0f);
    _pos_w = 0;
}

void DelayAllPassSimd::process_block(float *dst, const float *src, int nbr_spl)
{
    const __m128 fb = _mm_set1_ps(_fb);
    int pos = 0;
    while (pos < nbr_spl)
    {
        // A piece never exceeds the delay (its reads precede its writes) and crosses
        // neither end of the ring.
        const int pos_r = (_pos_w - _delay) & _mask;
        // n is at least 1, since the delay is and both positions lie below _len, so the loop
        // advances. A delay of 3 leaves all work to the scalar loop.
        const int n = std::min({nbr_spl - pos, _delay, _len - _pos_w, _len - pos_r});
        float *ring = _ring.data();
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const __m128 x = _mm_loadu_ps(src + pos + i);
            const __m128 b = _mm_loadu_ps(ring + pos_r + i);
            _mm_storeu_ps(dst + pos + i, _mm_sub_ps(b, x));
            _mm_storeu_ps(ring + _pos_w + i, _mm_add_ps(x, _mm_mul_ps(b, fb)));
        }
        for (; i < n; ++i)
        {
            const float x = src[pos + i];
            const float b = ring[pos_r + i];
            dst[pos + i] = b - x;
            ring[_pos_w + i] = x + b * _fb;
        }
        _pos_w = (_pos_w + n) & _mask;
        pos += n;
    }
}

} // namespace vad::dsp::spat::fv
