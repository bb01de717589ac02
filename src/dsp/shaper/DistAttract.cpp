/*
 * Two waveshapers that carry their state from block to block. DistAttract makes two passes per
 * sub-block: the first turns the input into an RMS envelope, the second moves the output, either
 * pulled towards a blend of the input and an attractor or swinging under a speed limit taken from
 * that envelope. DistRandWalk follows a straight line and, at each segment's end, picks the next
 * slope and length with its own generator.
 */
#include "dsp/shaper/DistAttract.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vad::dsp::shape
{

namespace
{

// log2 estimate: e = 2^E * m with m in [1, 2), L = E + ((-m/3 + 2) m - 5/3).
inline float fast_log2(float e)
{
    uint32_t bits;
    std::memcpy(&bits, &e, 4);
    const int ex = int((bits >> 23) & 0xFF) - 127;
    bits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &bits, 4);
    // The quadratic is exact at both ends of the octave (0 for m = 1, 1 for m = 2), so the
    // estimate does not jump where the exponent steps.
    return float(ex) + ((-m * (1.0f / 3) + 2.0f) * m - 5.0f / 3);
}

// 2^b estimate with the power of two added to the exponent.
inline float fast_exp2(float b)
{
    const float f = std::floor(b);
    const float d = b - f;
    // Gives 1 at d = 0 and nears 2 as d nears 1, so neighbouring octaves join without a step.
    const float p = ((d * (1.0f / 3) + 2.0f / 3) * d + 1.0f);
    return std::ldexp(p, int(f));
}

} // namespace

void DistAttract::set_sample_freq(float fs)
{
    _sample_freq = fs;
    _speed_floor = 44100.0f / (256.0f * fs);
    _rate = 44100.0f / fs;
    _follower.sample_freq = fs;
    _follower.time = 1.0f;
    _follower.coef = std::min(1.0f, 1.0f / (fs * 1.0f + 0.501f));
}

void DistAttract::clear_buffers()
{
    _attracted = false;
    _val = 0;
    _follower.ms = 0;
}

void DistAttract::process_block(float *dst, const float *src, int len)
{
    float env[MAX_SUB_LEN];
    for (int pos = 0; pos < len; pos += MAX_SUB_LEN)
    {
        const int n = std::min(len - pos, MAX_SUB_LEN);
        const float *s = src + pos;
        float *d = dst + pos;
        float ms = _follower.ms;
        for (int i = 0; i < n; ++i)
        {
            ms += (s[i] * s[i] - ms) * _follower.coef;
            // The offset keeps the argument of fast_log2 above zero in silence.
            env[i] = std::sqrt(ms) + 0.00001f;
        }
        _follower.ms = ms;

        float y = _val;
        for (int i = 0; i < n; ++i)
        {
            const float x = s[i];
            if (_attracted)
            {
                const float a = (_thr * _dir - y >= 0) ? 0.0625f : -0.0625f;
                const float v = _speed + a * _rate;
                const float l = fast_log2(env[i]);
                // Up to an RMS of 16 the floor is the limit; at 32 the logarithm is 5 and the
                // second term 5 / 4 - 1 = 0.25.
                const float limit = std::max(_speed_floor, l * 0.25f - 1.0f);
                _speed = std::clamp(v, -limit, limit);
                y += _speed * _rate;
                if (_dir * y > _thr)
                {
                    _dir = -_dir;
                }
                if (std::fabs(y) > std::fabs(x) && std::fabs(y) < _thr)
                {
                    _attracted = false;
                }
            }
            else
            {
                const float ax = std::fabs(x);
                if (ax < 0.001f)
                {
                    y = x;
                }
                else
                {
                    // The attractor's share k grows with the input: x = 0.25 gives k = 0.5 and a
                    // target of 0.5 * 1 + 0.5 * 0.25 = 0.625, reached at once when _rate is 1.
                    const float k = 1.0f - 1.0f / (4.0f * ax + 1.0f);
                    const float t = (x < 0) ? _attractor[1] : _attractor[0];
                    y += _rate * ((t - y) * k + (x - y) * (1.0f - k));
                    if (ax >= _thr)
                    {
                        _attracted = true;
                        // The swing starts from rest, towards the threshold on the other side of
                        // zero.
                        _dir = (y < 0) ? 1.0f : -1.0f;
                        _speed = 0;
                    }
                }
            }
            d[i] = y;
        }
        _val = y;
    }
}

void DistRandWalk::set_sample_freq(float fs)
{
    _sample_freq = fs;
    _len_scale = fs / 2300.0f;
}

void DistRandWalk::clear_buffers()
{
    _sum = 0;
    _val = 0;
    _slope = 0;
    _pos = 0;
    _len = 1;
}

uint32_t DistRandWalk::draw()
{
    // MINSTD (48271, 2^31 - 1) by Schrage's method: 2^31 - 1 = 48271 * 44488 + 3399.
    const int32_t s = int32_t(_rnd_state);
    int32_t t = 48271 * (s % 44488) - 3399 * (s / 44488);
    if (t <= 0)
    {
        t += 2147483647;
    }
    _rnd_state = uint32_t(t);
    return _rnd_state;
}

void DistRandWalk::process_block(float *dst, const float *src, int len)
{
    for (int i = 0; i < len; ++i)
    {
        _sum += src[i];
        _val += _slope;
        ++_pos;
        if (_pos >= _len)
        {
            const uint32_t r1 = draw();
            const uint32_t r2 = draw();
            const uint32_t r3 = draw();
            const uint32_t r4 = draw();
            const int32_t sum = int32_t((r1 >> 15) + (r2 >> 15) + (r3 >> 15) + (r4 >> 15));
            const float b = float(sum - _offset) * _scale;
            // The four 16-bit draws add up to 0..262140, so b runs from -2 to just under 2 and the
            // length from 1/4 to 4 times _len_scale: 5 to 77 samples at 44100 Hz.
            const float p = fast_exp2(b);
            const int32_t new_len = std::max(int32_t(std::ceil(p * _len_scale)), int32_t(1));
            // Divides by the length of the segment just ended, so _len must change after this. The
            // slope brings _val to that mean on the new segment's last sample.
            _slope = (_sum / float(_len) - _val) / float(new_len);
            _sum = 0;
            _pos = 0;
            _len = new_len;
        }
        dst[i] = _val;
    }
}

} // namespace vad::dsp::shape
