/*
 * Tracks a smoothed mean square of the input and, where it exceeds the squared level, scales the
 * sample by level / RMS. Each sub-block takes two passes: the recursive mean square goes sample by
 * sample into the scratch buffer, then the gains are applied four at a time.
 */
#include "dsp/shaper/LimiterRms.h"

#include <algorithm>
#include <xmmintrin.h>

namespace vad::dsp::dyn
{

LimiterRms::LimiterRms() : _buf(SCRATCH_LEN, 0.0f)
{
    update_coef();
}

void LimiterRms::update_coef()
{
    // The cap matters for very short times: a time of 0 would give 1 / 0.501, about 2, and the
    // recursion would overshoot the square it follows.
    _coef = std::min(1.0f, 1.0f / (_sample_freq * _time + 0.501f));
}

void LimiterRms::set_sample_freq(float fs)
{
    _sample_freq = fs;
    update_coef();
}

void LimiterRms::set_time(float t)
{
    _time = t;
    update_coef();
}

void LimiterRms::set_level(float l)
{
    _level = l;
    _thr = l * l;
}

void LimiterRms::process_block(float *dst, const float *src, int len)
{
    float *ms_buf = _buf.data();
    const __m128 thr = _mm_set1_ps(_thr);
    const __m128 lvl = _mm_set1_ps(_level);
    for (int pos = 0; pos < len; pos += SCRATCH_LEN)
    {
        const int n = std::min(len - pos, SCRATCH_LEN);
        const float *s = src + pos;
        float *d = dst + pos;
        float ms = _ms;
        for (int i = 0; i < n; ++i)
        {
            ms += (s[i] * s[i] - ms) * _coef;
            ms_buf[i] = ms;
        }
        _ms = ms;
        const int n4 = n & ~3;
        for (int i = 0; i < n4; i += 4)
        {
            // Four-lane gain with the reciprocal square root estimate; a NaN mean square
            // fails the comparison and keeps the sample unchanged.
            const __m128 m = _mm_load_ps(ms_buf + i);
            // The audio buffers may start anywhere, unlike the scratch, which is 16-byte aligned.
            const __m128 x = _mm_loadu_ps(s + i);
            const __m128 over = _mm_cmpgt_ps(m, thr);
            const __m128 g = _mm_mul_ps(lvl, _mm_rsqrt_ps(m));
            const __m128 y = _mm_or_ps(_mm_and_ps(over, _mm_mul_ps(x, g)), _mm_andnot_ps(over, x));
            _mm_storeu_ps(d + i, y);
        }
        // Only the last sub-block can leave a remainder, since SCRATCH_LEN is a multiple of 4.
        for (int i = n4; i < n; ++i)
        {
            const float m = ms_buf[i];
            d[i] = (m > _thr) ? s[i] * _level / std::sqrt(m) : s[i];
        }
    }
}

} // namespace vad::dsp::dyn
