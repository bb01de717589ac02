/*
 * Resamples float channels at a fractional read position, using a four-point cubic in
 * InterpolatorHermite43 and a straight line between two samples in InterpolatorLerp. The block
 * methods keep an integer index and a 32-bit fraction, write a sample, advance by a rate that
 * itself changes by rate_step, and return the number of samples written. Position and rate come in
 * by value and are not handed back, so a caller that continues must work out the next position
 * itself.
 */
#include "dsp/interp/InterpolatorInterface.h"

#include <algorithm>
#include <cstdint>

namespace vad::dsp::rspl
{

namespace
{

// The curve passes through x[1] at t = 0 and x[2] at t = 1, while x[0] and x[3] shape the slopes.
// For x = 0, 1, 2, 3, c1 is 1 and c2 and c3 are 0, giving 1 + t.
inline float hermite43(const float *x, float t)
{
    const float c0 = x[1];
    const float c1 = 0.5f * (x[2] - x[0]);
    const float c3 = 0.5f * (x[3] - x[0]) + 1.5f * (x[1] - x[2]);
    const float c2 = x[0] - x[1] + c1 - c3;
    return ((c3 * t + c2) * t + c1) * t + c0;
}

// Maps a 32-bit fraction to 0..1, so 0x80000000 becomes 0.5.
constexpr float FRAC_SCALE = 1.0f / 4294967296.0f;

} // namespace

int InterpolatorHermite43::do_process_block(float *const *dest_arr, const float *const *src_arr,
                                            int pos_dest, vbase::FixedPoint pos_src, int end_dest,
                                            int beg_src, int end_src, vbase::FixedPoint rate,
                                            vbase::FixedPoint rate_step)
{
    int index = pos_src.get_int_val();
    uint32_t frac = pos_src.get_frac_val();
    int out = pos_dest;
    const int last = end_src - IMPULSE_LEN;
    if (_nbr_chn == 1 && rate.get_raw() == (int64_t(1) << 32) && rate_step.get_raw() == 0)
    {
        // A steady delay: one source sample per output and the same fraction throughout. The
        // general loop below gives the same samples and stops after the same count, at least
        // one: when the next index falls before beg_src, past last, or the output is full.
        int count = std::min(end_dest - pos_dest, last - index + 1);
        // With index 10, last 12 and room for 8 outputs, count is 3, for indices 10, 11 and 12.
        if (index + 1 < beg_src || count < 1)
        {
            count = 1;
        }
        const float t = float(frac) * FRAC_SCALE;
        const float *src = src_arr[0] + index;
        float *dst = dest_arr[0] + pos_dest;
        for (int i = 0; i < count; ++i)
        {
            dst[i] = hermite43(src + i, t);
        }
        return count;
    }
    for (;;)
    {
        const float t = float(frac) * FRAC_SCALE;
        for (int c = 0; c < _nbr_chn; ++c)
        {
            dest_arr[c][out] = hermite43(src_arr[c] + index, t);
        }
        // Integer advance = upper word of (rate + fraction), computed in 64 bits.
        const uint64_t sum = uint64_t(rate.get_raw()) + frac;
        // The signed cast lets a negative rate walk backwards: -0.5 with fraction 0.25 sums to
        // -0.25, so index drops by 1 and the fraction becomes 0.75.
        index += int32_t(sum >> 32);
        frac = uint32_t(sum);
        ++out;
        rate += rate_step;
        // Tested after the write, so the first read happens whatever the range says.
        if (index < beg_src || out >= end_dest || index > last)
        {
            break;
        }
    }
    return out - pos_dest;
}

float InterpolatorHermite43::do_process_sample(const float *src, vbase::FixedPoint pos_src,
                                               vbase::FixedPoint)
{
    return hermite43(src + pos_src.get_int_val(), pos_src.get_frac_val_flt());
}

int InterpolatorLerp::do_process_block(float *const *dest_arr, const float *const *src_arr,
                                       int pos_dest, vbase::FixedPoint pos_src, int end_dest,
                                       int beg_src, int end_src, vbase::FixedPoint rate,
                                       vbase::FixedPoint rate_step)
{
    const int nbr_chn = _nbr_chn <= 0 ? 1 : _nbr_chn;
    int count = 0;
    // Every channel restarts from the same position and rate. The first one finds the stop point,
    // which excludes end_src - 1 because src[index + 1] is read too.
    for (int c = 0; c < nbr_chn; ++c)
    {
        int index = pos_src.get_int_val();
        uint32_t frac = pos_src.get_frac_val();
        vbase::FixedPoint r = rate;
        int out = pos_dest;
        const float *src = src_arr[c];
        float *dst = dest_arr[c];
        for (;;)
        {
            const float t = float(frac) * FRAC_SCALE;
            const float x0 = src[index];
            const float x1 = src[index + 1];
            dst[out] = x0 + (x1 - x0) * t;
            const uint64_t sum = uint64_t(r.get_raw()) + frac;
            index += int32_t(sum >> 32);
            frac = uint32_t(sum);
            ++out;
            r += rate_step;
            if (c > 0)
            {
                // The other channels repeat exactly the first channel's count.
                if (out - pos_dest >= count)
                {
                    break;
                }
            }
            else if (index < beg_src || out >= end_dest || index >= end_src - 1)
            {
                break;
            }
        }
        if (c == 0)
        {
            count = out - pos_dest;
        }
    }
    return count;
}

// The result starts at src[i], one sample earlier than the Hermite version gives for the same
// pos_src.
float InterpolatorLerp::do_process_sample(const float *src, vbase::FixedPoint pos_src, vbase::FixedPoint)
{
    const int i = pos_src.get_int_val();
    const float t = pos_src.get_frac_val_flt();
    return src[i] + (src[i + 1] - src[i]) * t;
}

} // namespace vad::dsp::rspl
