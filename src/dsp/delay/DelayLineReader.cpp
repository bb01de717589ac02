/*
 * Reads a delay line while its delay time changes, either by gliding, which bends the pitch, or by
 * crossfading between two fixed delays. start_transition picks the way, read_data carries it out
 * in pieces, and a negative _trans_pos means that no change is running. A request that arrives
 * during a started fade waits in _dly_req until the fade ends. RingBufVectorizer is separate: it
 * cuts a block into runs in which no cursor crosses the ring end.
 */
#include "dsp/delay/DelayLineReader.h"

#include <algorithm>

namespace vad::dsp::dly
{

void DelayLineReader::start_transition(double dly, int transition_len)
{
    _dly_old = _dly_cur;
    _dly_new = dly;
    _trans_len = transition_len;
    _trans_pos = 0;
    _req_countdown = -1;
    const int m = transition_len >> _line->get_ovrspl_l2();
    _xfade_flag = true;
    if (m > 0)
    {
        // This is the reading speed of a glide: going from 20 ms to 10 ms at 44100 Hz over 4410
        // samples gives 441 / 4410 + 1 = 1.1. Outside the rate limits, or with m at 0, a crossfade
        // of _fade_len replaces the glide.
        const double r = (_dly_old - _dly_new) * _line->get_sample_freq() / m + 1;
        _xfade_flag = (r < _rate_min || r > _rate_max);
    }
    if (_xfade_flag)
    {
        _trans_len = _fade_len;
    }
    if (_trans_len <= 0)
    {
        // A zero-length fade ends at once.
        _trans_pos = -1;
        _dly_cur = _dly_old = _dly_new;
    }
}

void DelayLineReader::set_delay_time(double dly, int transition_len)
{
    // A fade in progress is finished first, as restarting it would make the mix jump; a later
    // request replaces the waiting one. At position 0 nothing has been faded yet, so it can still
    // be restarted.
    if (_trans_pos > 0 && _xfade_flag)
    {
        _dly_req = dly;
        // Clamped because a negative countdown means that no request waits.
        _req_countdown = std::max(transition_len, 0);
    }
    else
    {
        start_transition(dly, transition_len);
    }
}

void DelayLineReader::read_data(float *dst_ptr, int nbr_spl, int pos_in_block)
{
    float *tmp = _tmp_buf;
    int tmp_len = _tmp_len;
    if (tmp == nullptr || tmp_len <= 0)
    {
        tmp = _fallback_buf;
        tmp_len = FALLBACK_SCRATCH_LEN;
    }
    int done = 0;
    while (done < nbr_spl)
    {
        const int left = nbr_spl - done;
        int k = left;
        if (_trans_pos < 0)
        {
            _line->read_block(dst_ptr + done, k, _dly_cur, _dly_cur, pos_in_block + done);
        }
        else if (!_xfade_flag)
        {
            k = std::min(_trans_len - _trans_pos, left);
            // The end is computed from the whole transition, not added up piece by piece, so
            // rounding errors do not build up over many blocks.
            const double frac = double(_trans_pos + k) / _trans_len;
            const double dly_end = _dly_old + (_dly_new - _dly_old) * frac;
            _line->read_block(dst_ptr + done, k, _dly_cur, dly_end, pos_in_block + done);
            _dly_cur = dly_end;
        }
        else
        {
            // The old delay's samples go through the scratch buffer, so a piece cannot be longer
            // than it.
            k = std::min({_trans_len - _trans_pos, left, tmp_len});
            float *dst = dst_ptr + done;
            _line->read_block(tmp, k, _dly_old, _dly_old, pos_in_block + done);
            _line->read_block(dst, k, _dly_new, _dly_new, pos_in_block + done);
            const float inv_len = 1.0f / float(_trans_len);
            for (int i = 0; i < k; ++i)
            {
                const int p = _trans_pos + i;
                // The gain starts at 0 and stops one step short of 1: a linear fade of 4 gives 0,
                // 0.25, 0.5 and 0.75. A fade table needs at least _trans_len entries.
                const float g = (_fade_shape != nullptr) ? _fade_shape[p] : float(p) * inv_len;
                dst[i] = tmp[i] + (dst[i] - tmp[i]) * g;
            }
        }
        if (_trans_pos >= 0)
        {
            _trans_pos += k;
            if (_trans_pos >= _trans_len)
            {
                _trans_pos = -1;
                _dly_cur = _dly_old = _dly_new;
            }
        }
        if (_req_countdown >= 0)
        {
            // Waiting uses up the requested time: a change over 1000 samples that waits 300 starts
            // with 700 left. At 0 it becomes a crossfade.
            _req_countdown = std::max(_req_countdown - k, 0);
            if (_trans_pos < 0)
            {
                start_transition(_dly_req, _req_countdown);
            }
        }
        done += k;
    }
}

// Cursors must lie from 0 to ring_len - 1; those beyond MAX_NBR_CURS are ignored.
void RingBufVectorizer::start(int ring_len, int len, const int *curs_arr, int nbr_curs)
{
    _ring_len = ring_len;
    _rem = len;
    _nbr_curs = std::min(nbr_curs, MAX_NBR_CURS);
    for (int i = 0; i < _nbr_curs; ++i)
    {
        _curs[i] = curs_arr[i];
    }
    compute_seg();
}

void RingBufVectorizer::compute_seg()
{
    _seg = _rem;
    for (int i = 0; i < _nbr_curs; ++i)
    {
        // With a ring of 1024, cursors at 1000 and 500 and 100 samples to do, the runs are 24 and
        // then 76. A run of 0 means the block is finished.
        _seg = std::min(_seg, _ring_len - _curs[i]);
    }
}

void RingBufVectorizer::next()
{
    _rem -= _seg;
    for (int i = 0; i < _nbr_curs; ++i)
    {
        _curs[i] += _seg;
        // Testing for equality is enough, because a run never exceeds the distance from a cursor
        // to the ring end.
        if (_curs[i] == _ring_len)
        {
            _curs[i] = 0;
        }
    }
    compute_seg();
}

} // namespace vad::dsp::dly
