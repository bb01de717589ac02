// Reader that plays two alternating read heads (grains) of a delay line: cross-fades between
// delays and, in pitch mode, sweeping grains that shift the pitch.
#pragma once

#include "dsp/delay/DelayLine.h"

#include <algorithm>

namespace vad::dsp::dly
{

template <typename T>
class DelayLineReaderPitch
{
public:
    // Internal scratch used when the owner lends none, so that a fade always progresses.
    static constexpr int FALLBACK_SCRATCH_LEN = 64;

    // Sets the line to read (not owned); its delay range is read at the next use.
    void set_delay_line(const DelayLineReadInterface &line) { _line = &line; _dly_min = -1; }
    // Lends the buffer that holds the old grain during a fade (at least len values).
    void set_tmp_buf(T *buf, int len) { _tmp_buf = buf; _tmp_len = len; }
    // Speed ratios within which a delay change glides instead of cross-fading.
    void set_resampling_range(T rate_min, T rate_max) { _rate_min = rate_min; _rate_max = rate_max; }
    // Cross-fade length for delay changes and an optional table of its gains (mode 0).
    void set_crossfade_normal(int len, const T *shape_ptr) { _fade_len[0] = len; _fade_shape[0] = shape_ptr; }
    // Grain length in pitch mode and an optional table of the fade gains (mode 1).
    void set_crossfade_pitchshift(int len, const T *shape_ptr) { _fade_len[1] = len; _fade_shape[1] = shape_ptr; }
    // Pitch ratio of pitch mode (1: no shift).
    void set_pitch(T ratio) { _pitch = ratio; }
    // Turns pitch mode on or off.
    void set_pitch_mode(bool flag) { _pitch_mode = flag; }
    // Requests the delay dly (seconds), reached after transition_len samples.
    void set_delay_time(T dly, int transition_len)
    {
        _dly_req = dly;
        _req_len = std::max(transition_len, 0);
    }
    // Starts a glide or a new grain when a request or pitch mode asks for one.
    void check_and_start_transition();
    // Gives both modes the table `shape_ptr` of length len; a running fade keeps its relative
    // progress (converted in 64 bits, limited to the new table).
    void set_crossfades_keep_progress(int len, const T *shape_ptr, bool pitch_mode);
    // Drops the running fade and glides: grain 0 holds the requested (or current) delay.
    void jump();
    // Reads nbr_spl samples; called after the block has been written into the line.
    void read_data(T *dst_ptr, int nbr_spl);

    // Delay the reader aims at (seconds).
    T get_base_delay() const { return _dly_base; }
    // Current delay of the active grain (seconds).
    T get_delay_time() const { return _grain[_active].dly_cur; }
    // True while two grains are mixed.
    bool is_fading() const { return _fade_pos >= 0; }
    // Index (0 or 1) of the grain that writes the output.
    int get_active_grain() const { return _active; }

private:
    struct Grain
    {
        T dly_cur = 0;
        T dly_end = 0;
        T dly_step = 0;
        int glide_pos = -1;
        int glide_len = -1;

        bool is_gliding() const { return glide_len > 0 && glide_pos >= 0 && glide_pos < glide_len; }
        // Samples left in the glide.
        int glide_left() const { return glide_len - glide_pos; }
        void sweep(T from, T step, int len)
        {
            dly_cur = from;
            dly_step = step;
            dly_end = from + step * T(len);
            glide_pos = 0;
            glide_len = len;
        }
    };

    void update_range();
    void read_grain(Grain &g, T *dst, int len, int pos_in_block);

    const DelayLineReadInterface *_line = nullptr;
    T _dly_min = -1;
    T _dly_max = 0;
    const T *_fade_shape[2] = {nullptr, nullptr};
    T *_tmp_buf = nullptr;
    int _tmp_len = 0;
    Grain _grain[2];
    T _pitch = 1;
    T _rate_min = -2;
    T _rate_max = 2;
    T _dly_base = 0;
    T _dly_req = 0;
    int _req_len = -1;
    int _fade_len[2] = {64, 1024};
    int _fade_pos = -1;
    int _active = 0;
    bool _pitch_mode = false;
    T _fallback_buf[FALLBACK_SCRATCH_LEN] = {};
};

template <typename T>
void DelayLineReaderPitch<T>::update_range()
{
    if (_dly_min < 0)
    {
        _dly_min = T(_line->get_min_delay_time());
        _dly_max = T(_line->get_max_delay_time());
    }
}

template <typename T>
void DelayLineReaderPitch<T>::check_and_start_transition()
{
    if (_line == nullptr || (_req_len < 0 && !_pitch_mode))
    {
        return;
    }
    update_range();
    const bool req_flag = (_req_len >= 0);
    const T d = req_flag ? _dly_req : _dly_base;
    const int c = req_flag ? _req_len : _fade_len[1];
    const int m = c >> _line->get_ovrspl_l2();
    const T fs = T(_line->get_sample_freq());
    bool new_grain = _pitch_mode;
    if (!new_grain)
    {
        if (m == 0)
        {
            new_grain = (d != _dly_base);
        }
        else
        {
            const T r = (_dly_base - d) * fs / T(m) + 1;
            new_grain = (r < _rate_min || r > _rate_max);
        }
    }

    if (!new_grain)
    {
        if (d == _dly_base)
        {
            return; // the request stays
        }
        Grain &g = _grain[_active];
        if (!g.is_gliding())
        {
            g.sweep(g.dly_cur, (d - g.dly_cur) / T(c), c);
            g.dly_end = d;
        }
        _dly_base = d;
        _req_len = -1;
        return;
    }

    if (_fade_pos >= 0)
    {
        return; // wait for the running fade
    }
    Grain &old_g = _grain[_active];
    _active = 1 - _active;
    Grain &new_g = _grain[_active];
    new_g.dly_cur = d;
    new_g.dly_end = d;
    new_g.dly_step = 0;
    new_g.glide_pos = -1;
    new_g.glide_len = -1;
    if (_pitch_mode)
    {
        const T step = (1 - _pitch) / fs;
        const int len = _fade_len[1];
        if (!old_g.is_gliding())
        {
            old_g.sweep(old_g.dly_cur, step, len);
        }
        new_g.sweep(d, step, len);
    }
    else if (old_g.dly_step != 0)
    {
        const int len = _fade_len[0];
        old_g.glide_len = len;
        old_g.glide_pos = std::min(old_g.glide_pos, len - 1);
    }
    // A fade of no length ends at once.
    _fade_pos = (_fade_len[_pitch_mode ? 1 : 0] > 0) ? 0 : -1;
    _dly_base = d;
    _req_len = -1;
}

template <typename T>
void DelayLineReaderPitch<T>::set_crossfades_keep_progress(int len, const T *shape_ptr, bool pitch_mode)
{
    const int old_len = _fade_len[_pitch_mode ? 1 : 0];
    if (_fade_pos >= 0 && old_len > 0 && len != old_len)
    {
        const long long p = (long long)_fade_pos * (long long)len / (long long)old_len;
        _fade_pos = int(std::clamp<long long>(p, 0, std::max(len - 1, 0)));
    }
    _fade_len[0] = _fade_len[1] = len;
    _fade_shape[0] = _fade_shape[1] = shape_ptr;
    _pitch_mode = pitch_mode;
}

template <typename T>
void DelayLineReaderPitch<T>::jump()
{
    if (_req_len >= 0)
    {
        _dly_base = _dly_req;
    }
    _req_len = -1;
    _fade_pos = -1;
    _active = 0;
    Grain &g = _grain[0];
    g.dly_cur = _dly_base;
    g.dly_end = _dly_base;
    g.dly_step = 0;
    g.glide_pos = -1;
    g.glide_len = -1;
}

template <typename T>
void DelayLineReaderPitch<T>::read_grain(Grain &g, T *dst, int len, int pos_in_block)
{
    const T beg = g.dly_cur;
    if (g.is_gliding())
    {
        g.dly_cur += g.dly_step * T(len);
        g.glide_pos += len;
        if (g.glide_pos >= g.glide_len)
        {
            g.glide_pos = -1;
            g.glide_len = -1;
            g.dly_cur = g.dly_end;
        }
    }
    const T end = g.dly_cur;
    _line->read_block(dst, len, std::clamp(beg, _dly_min, _dly_max), std::clamp(end, _dly_min, _dly_max),
                      pos_in_block);
}

template <typename T>
void DelayLineReaderPitch<T>::read_data(T *dst_ptr, int nbr_spl)
{
    if (_line == nullptr)
    {
        std::fill(dst_ptr, dst_ptr + std::max(nbr_spl, 0), T(0));
        return;
    }
    update_range();
    check_and_start_transition();
    T *tmp = _tmp_buf;
    int tmp_len = _tmp_len;
    if (tmp == nullptr || tmp_len <= 0)
    {
        tmp = _fallback_buf;
        tmp_len = FALLBACK_SCRATCH_LEN;
    }
    int pos = 0;
    while (pos < nbr_spl)
    {
        Grain &act = _grain[_active];
        Grain &old = _grain[1 - _active];
        const int mode = _pitch_mode ? 1 : 0;
        int len = nbr_spl - pos;
        if (act.is_gliding())
        {
            len = std::min(len, act.glide_left());
        }
        if (_fade_pos >= 0)
        {
            len = std::min({len, _fade_len[mode] - _fade_pos, tmp_len});
            if (old.is_gliding())
            {
                len = std::min(len, old.glide_left());
            }
        }
        len = std::max(len, 1);
        T *dst = dst_ptr + pos;
        read_grain(act, dst, len, pos - nbr_spl);
        if (_fade_pos >= 0)
        {
            read_grain(old, tmp, len, pos - nbr_spl);
            const T *shape = _fade_shape[mode];
            const T inv_len = T(1) / T(_fade_len[mode]);
            for (int i = 0; i < len; ++i)
            {
                const int p = _fade_pos + i;
                const T g = (shape != nullptr) ? shape[p] : T(p) * inv_len;
                dst[i] = tmp[i] + (dst[i] - tmp[i]) * g;
            }
            _fade_pos += len;
            if (_fade_pos >= _fade_len[mode])
            {
                _fade_pos = -1;
            }
        }
        pos += len;
        // The next grain starts as soon as the running fade has ended.
        if (pos < nbr_spl)
        {
            check_and_start_transition();
        }
    }
}

} // namespace vad::dsp::dly
