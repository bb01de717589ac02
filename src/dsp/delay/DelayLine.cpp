/*
 * Stores a signal in a power-of-two ring and reads it back at fractional, possibly gliding delays
 * through an interpolator. push_block writes at _write_pos and keeps the mirror behind the ring up
 * to date; do_read_block turns a delay in seconds into a fixed-point ring position and lets the
 * interpolator run into that mirror. The interpolator, sample rate and largest delay must be set
 * before reading, and each change of them resizes the ring and brings _write_pos back into range.
 */
#include "dsp/delay/DelayLine.h"

#include <algorithm>
#include <cmath>

namespace vad::dsp::dly
{

void DelayLine::set_sample_freq(double fs, int ovrspl_l2)
{
    _sample_freq = fs;
    _ovrspl_l2 = ovrspl_l2;
    update_after_geometry_change();
}

void DelayLine::set_max_delay_time(double t)
{
    _max_dly_time = t;
    update_after_geometry_change();
}

void DelayLine::update_after_geometry_change()
{
    _data.set_sample_freq(_sample_freq);
    _data.set_max_delay_time(_max_dly_time);
    _data.update_buffer_size();
    if (_interp != nullptr)
    {
        _interp->set_ovrspl_l2(_ovrspl_l2);
        update_min_delay();
    }
    if (_sample_freq > 0 && _max_dly_time > 0 && _max_dly_time >= _min_dly_time)
    {
        // A smaller ring may leave the position outside: 700 in a ring cut to 512 samples becomes
        // 188.
        _write_pos &= _data.get_mask();
    }
}

void DelayLine::update_min_delay()
{
    // An impulse of 64 samples with a group delay of 32 gives 33 samples, about 0.75 ms at 44100
    // Hz.
    _min_dly_time = (_imp_len - _group_dly.get_val_dbl() + 1) / _sample_freq;
}

// Keeps only a pointer, so the interpolator must outlive its use here. The impulse length sizes
// both the mirror and the extra ring length, so the longest delay still leaves room for the
// impulse.
void DelayLine::set_interpolator(rspl::InterpolatorInterface &interp)
{
    _interp = &interp;
    interp.set_ovrspl_l2(_ovrspl_l2);
    _imp_len = interp.get_impulse_len();
    _group_dly = interp.get_group_delay();
    _data.set_margins(0, _imp_len);
    _data.set_extra_len(_imp_len);
    _data.clear_ring_geometry();
    _data.update_buffer_size();
    if (_sample_freq > 0 && _max_dly_time > 0 && _max_dly_time >= _min_dly_time)
    {
        _write_pos &= _data.get_mask();
    }
    update_min_delay();
    interp.start(1);
}

// Splits the block at the ring end: with 1024 samples and position 1000, a block of 100 is written
// as 24 and then 76. The ring must be sized first, since a piece of length 0 would never advance
// the loop.
void DelayLine::push_block(const float *src_ptr, int nbr_spl)
{
    float *ring = _data.get_buffer();
    const int len = _data.get_len();
    const int mask = _data.get_mask();
    const int margin = _data.get_margin_after();
    while (nbr_spl > 0)
    {
        const int piece = std::min(nbr_spl, len - _write_pos);
        std::copy(src_ptr, src_ptr + piece, ring + _write_pos);
        if (_write_pos < margin)
        {
            // Keep the mirror behind the ring equal to the ring's first samples.
            const int mirror = std::min(piece, margin - _write_pos);
            std::copy(src_ptr, src_ptr + mirror, ring + len + _write_pos);
        }
        _write_pos = (_write_pos + piece) & mask;
        src_ptr += piece;
        nbr_spl -= piece;
    }
}

void DelayLine::clear_buffers()
{
    _data.clear_buffers();
    _write_pos = 0;
}

int DelayLine::do_estimate_max_one_shot_proc_w_feedback(double min_dly_time) const
{
    // A delay of 441 samples with an impulse of 64 and a group delay of 32 allows 409; very short
    // delays give zero or less.
    return int(std::floor(min_dly_time * _sample_freq - (_imp_len - _group_dly.get_val_dbl())));
}

void DelayLine::do_read_block(float *dst_ptr, int nbr_spl, double dly_beg, double dly_end,
                              int pos_in_block) const
{
    const double rate = _sample_freq;
    const vbase::FixedPoint one_spl = vbase::FixedPoint::from_raw(int64_t(1) << (32 - _ovrspl_l2));
    // A constant delay steps by one sample. A delay that shrinks by 10 samples over a block of 100
    // steps by 1.1, one that grows as much by 0.9. The division needs nbr_spl above 0.
    const vbase::FixedPoint step =
        one_spl + vbase::FixedPoint::from_double((dly_beg - dly_end) * rate / nbr_spl);
    vbase::FixedPoint pos = vbase::FixedPoint::from_parts(_write_pos, 0)
                          + one_spl * pos_in_block
                          - vbase::FixedPoint::from_double(dly_beg * rate)
                          - _group_dly;
    const float *ring = _data.get_buffer();
    const int mask = _data.get_mask();
    const int end_src = _data.get_len() + _data.get_margin_after();
    float *const dst_arr[1] = {dst_ptr};
    const float *const src_arr[1] = {ring};
    int done = 0;
    for (;;)
    {
        // The position can be negative or past the end; in a ring of 1024, -90 wraps to 934. The
        // interpolator may stop early at end_src, so the loop wraps again and continues from the
        // samples already produced.
        pos.mask_int(mask);
        const int produced = _interp->process_block(dst_arr, src_arr, done, pos, nbr_spl, 0, end_src,
                                                    step, vbase::FixedPoint());
        done += produced;
        if (done >= nbr_spl)
        {
            break;
        }
        pos += step * produced;
    }
}

float DelayLine::do_read_sample(float dly) const
{
    float v = 0;
    do_read_block(&v, 1, dly, dly, 0);
    return v;
}

} // namespace vad::dsp::dly
