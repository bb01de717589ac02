// Power-of-two ring storage of one channel, with a mirror of its first samples behind its end.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace vad::dsp::dly
{

// Ring buffer whose margin after the ring mirrors the ring's first samples, so that an
// interpolator may read past the end without wrapping.
template <typename T>
class DelayLineData
{
public:
    // Sets the sample rate in Hz (call update_buffer_size afterwards).
    void set_sample_freq(double fs) { _sample_freq = fs; }
    // Sets the largest delay in seconds (call update_buffer_size afterwards).
    void set_max_delay_time(double t) { _max_dly_time = t; }
    // Sets the margins around the ring and the extra length added to the ring.
    void set_extra_len(int extra) { _extra_len = extra; }
    void set_margins(int before, int after) { _margin_before = before; _margin_after = after; }
    // Drops the ring geometry so that the next update_buffer_size resizes.
    void clear_ring_geometry() { _ring_ptr = nullptr; _len = 0; _mask = 0; }
    // Resizes the storage for the current rate, largest delay and margins.
    void update_buffer_size();
    // Zeroes the storage, mirror included.
    void clear_buffers() { std::fill(_buf.begin(), _buf.end(), T(0)); }

    // Ring start (after the margin before).
    T *get_buffer() { return _ring_ptr; }
    const T *get_buffer() const { return _ring_ptr; }
    // Ring length, a power of two (0 before the first sizing).
    int get_len() const { return _len; }
    // Ring length - 1.
    int get_mask() const { return _mask; }
    // Number of mirrored samples behind the ring.
    int get_margin_after() const { return _margin_after; }
    double get_sample_freq() const { return _sample_freq; }
    double get_max_delay_time() const { return _max_dly_time; }

private:
    std::vector<T> _buf;
    T *_ring_ptr = nullptr;
    double _sample_freq = 0;
    double _max_dly_time = 0;
    int _margin_before = 0;
    int _margin_after = 0;
    int _extra_len = 0;
    int _len = 0;
    int _mask = 0;
};

template <typename T>
void DelayLineData<T>::update_buffer_size()
{
    if (!(_max_dly_time > 0 && _sample_freq > 0))
    {
        return;
    }
    const double n_dbl = std::ceil(_max_dly_time * _sample_freq) - 1 + _extra_len;
    int len = 1;
    while (double(len) <= n_dbl)
    {
        len <<= 1;
    }
    const size_t total = size_t(_margin_before) + size_t(len) + size_t(_margin_after);
    if (total != _buf.size() || _len != len)
    {
        clear_ring_geometry();
        _buf.resize(total, T(0));
    }
    _ring_ptr = _buf.data() + _margin_before;
    _len = len;
    _mask = len - 1;
}

} // namespace vad::dsp::dly
