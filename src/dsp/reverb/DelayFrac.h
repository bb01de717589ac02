// Fractional delay ring with delays in 1 / 2^PHASE_BITS samples, read through a shared
// table of Catmull-Rom weights (one set of four per phase).
#pragma once

#include "dsp/reverb/RingCopy.h"

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace vad::dsp::spat
{

template <typename T, int PHASE_BITS>
class DelayFrac
{
public:
    // Number of interpolation phases.
    static constexpr int NBR_PHASES = 1 << PHASE_BITS;
    // Four weights per phase: taps l - 2, l - 1, l, l + 1.
    using Table = std::array<std::array<T, 4>, NBR_PHASES>;

    // Sizes the ring for delays up to max_len samples (zeroed, write position 0).
    void set_max_len(int max_len)
    {
        _table = &use_table();
        int len = 1;
        while (len <= max_len + 62)
        {
            len <<= 1;
        }
        _ring.assign(size_t(len), T(0));
        _mask = len - 1;
        _max_len = max_len;
        _pos_w = 0;
    }
    // Ring length in samples.
    int get_ring_len() const { return _mask + 1; }
    // Sets the fixed delay in 1 / NBR_PHASES samples.
    void set_delay(int dly)
    {
        _dly_int = dly >> PHASE_BITS;
        _dly_phase = dly & (NBR_PHASES - 1);
    }
    // Integer part of the fixed delay.
    int get_delay_int() const { return _dly_int; }
    // Phase of the fixed delay.
    int get_delay_phase() const { return _dly_phase; }
    // Value dly / NBR_PHASES samples behind the sample to be written at write position + i.
    T read_at(int i, int dly) const
    {
        const int l = _pos_w + i - (dly >> PHASE_BITS);
        const auto &w = (*_table)[size_t(dly & (NBR_PHASES - 1))];
        return w[0] * _ring[size_t((l - 2) & _mask)] + w[1] * _ring[size_t((l - 1) & _mask)]
             + w[2] * _ring[size_t(l & _mask)] + w[3] * _ring[size_t((l + 1) & _mask)];
    }
    // read_at(i, dly_arr[i]) for i = 0 .. n - 1 into dst. Floats go four samples at a time: the
    // four taps of each sample are one load when they do not wrap, transposed so that every
    // lane sums its weighted taps in the order of read_at.
    void read_block_var(T *dst, const int *dly_arr, int n) const
    {
        int i = 0;
        if constexpr (std::is_same_v<T, float>)
        {
            const float *ring = _ring.data();
            const int last_start = _mask - 3;
            for (; i + 4 <= n; i += 4)
            {
                int start[4];
                bool linear = true;
                for (int k = 0; k < 4; ++k)
                {
                    start[k] = (_pos_w + i + k - (dly_arr[i + k] >> PHASE_BITS) - 2) & _mask;
                    linear = linear && (start[k] <= last_start);
                }
                if (!linear)
                {
                    for (int k = 0; k < 4; ++k)
                    {
                        dst[i + k] = read_at(i + k, dly_arr[i + k]);
                    }
                    continue;
                }
                __m128 t0 = _mm_loadu_ps(ring + start[0]);
                __m128 t1 = _mm_loadu_ps(ring + start[1]);
                __m128 t2 = _mm_loadu_ps(ring + start[2]);
                __m128 t3 = _mm_loadu_ps(ring + start[3]);
                _MM_TRANSPOSE4_PS(t0, t1, t2, t3);
                const int pmask = NBR_PHASES - 1;
                __m128 w0 = _mm_loadu_ps((*_table)[size_t(dly_arr[i] & pmask)].data());
                __m128 w1 = _mm_loadu_ps((*_table)[size_t(dly_arr[i + 1] & pmask)].data());
                __m128 w2 = _mm_loadu_ps((*_table)[size_t(dly_arr[i + 2] & pmask)].data());
                __m128 w3 = _mm_loadu_ps((*_table)[size_t(dly_arr[i + 3] & pmask)].data());
                _MM_TRANSPOSE4_PS(w0, w1, w2, w3);
                const __m128 v = _mm_add_ps(
                    _mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, t0), _mm_mul_ps(w1, t1)), _mm_mul_ps(w2, t2)),
                    _mm_mul_ps(w3, t3));
                _mm_storeu_ps(dst + i, v);
            }
        }
        for (; i < n; ++i)
        {
            dst[i] = read_at(i, dly_arr[i]);
        }
    }
    // Ring sample at write position + rel (rel < 0 reads the past), exactly, without interpolation.
    T read_ring(int rel) const { return _ring[size_t((_pos_w + rel) & _mask)]; }
    // Copies n (<= ring length) ring samples from write position + rel on into dst.
    void copy_ring(T *dst, int rel, int n) const
    {
        const int start = (_pos_w + rel) & _mask;
        const int first = std::min(n, _mask + 1 - start);
        copy_short(dst, _ring.data() + start, first);
        copy_short(dst + first, _ring.data(), n - first);
    }
    // Adds (SUB: subtracts) n ring samples from write position + rel on to dst, in one or two
    // pieces that do not wrap.
    template <bool SUB>
    void mix_ring(T *dst, int rel, int n) const
    {
        const int start = (_pos_w + rel) & _mask;
        const int first = std::min(n, _mask + 1 - start);
        mix_piece<SUB>(dst, _ring.data() + start, first);
        mix_piece<SUB>(dst + first, _ring.data(), n - first);
    }
    // Writes n samples at the write position and advances it.
    void write_block(const T *src, int n)
    {
        const int first = std::min(n, _mask + 1 - _pos_w);
        copy_short(_ring.data() + _pos_w, src, first);
        copy_short(_ring.data(), src + first, n - first);
        _pos_w = (_pos_w + n) & _mask;
    }
    // Zeroes the ring and the write position.
    void clear_buffers()
    {
        std::fill(_ring.begin(), _ring.end(), T(0));
        _pos_w = 0;
    }
    // The shared weight table, built once per process (thread-safe static initialisation).
    static const Table &use_table()
    {
        static const Table table = build_table();
        return table;
    }

    template <bool SUB>
    static void mix_piece(T *dst, const T *src, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            dst[i] = SUB ? dst[i] - src[i] : dst[i] + src[i];
        }
    }

private:
    static Table build_table()
    {
        Table t{};
        for (int k = 0; k < NBR_PHASES; ++k)
        {
            const double b = 1 - double(k) / NBR_PHASES;
            const double b2 = b * b;
            const double b3 = b2 * b;
            t[size_t(k)][0] = T(-0.5 * b3 + b2 - 0.5 * b);
            t[size_t(k)][1] = T(1.5 * b3 - 2.5 * b2 + 1);
            t[size_t(k)][2] = T(-1.5 * b3 + 2 * b2 + 0.5 * b);
            t[size_t(k)][3] = T(0.5 * b3 - 0.5 * b2);
        }
        return t;
    }

    std::vector<T> _ring = std::vector<T>(64, T(0));
    int _mask = 63;
    int _max_len = 0;
    int _dly_int = 0;
    int _dly_phase = 0;
    int _pos_w = 0;
    const Table *_table = &use_table();
};

// All-pass around a DelayFrac: u = x - g v, y = v + g u, v the delayed u.
template <typename T, int PHASE_BITS>
class DelayAllPass
{
public:
    // Sizes the ring for delays up to max_len samples.
    void set_max_len(int max_len) { _delay.set_max_len(max_len); }
    // Fixed delay in 1 / 2^PHASE_BITS samples.
    void set_delay(int dly) { _delay.set_delay(dly); }
    // All-pass coefficient.
    void set_coef(T coef) { _coef = coef; }
    // Processes with the fixed delay; dst may equal src.
    void process_block(T *dst, const T *src, int nbr_spl)
    {
        const int dly = (_delay.get_delay_int() << PHASE_BITS) + _delay.get_delay_phase();
        process(dst, src, nullptr, dly, nbr_spl);
    }
    // Processes with one delay per sample (1 / 2^PHASE_BITS samples); dst may equal src.
    void process_block_var_dly(T *dst, const T *src, const int *dly_arr, int nbr_spl)
    {
        process(dst, src, dly_arr, 0, nbr_spl);
    }
    // Zeroes the ring.
    void clear_buffers() { _delay.clear_buffers(); }
    // The delay line holding the internal signal u (for output taps).
    const DelayFrac<T, PHASE_BITS> &use_line() const { return _delay; }

private:
    static constexpr int CHUNK = 128;

    void process(T *dst, const T *src, const int *dly_arr, int dly, int nbr_spl)
    {
        T v[CHUNK];
        T u[CHUNK];
        for (int pos = 0; pos < nbr_spl; pos += CHUNK)
        {
            const int n = std::min(CHUNK, nbr_spl - pos);
            // All reads of the chunk precede its writes.
            if (dly_arr != nullptr)
            {
                _delay.read_block_var(v, dly_arr + pos, n);
            }
            else
            {
                // A fixed delay reads one run of n + 3 ring samples: linear, the sums vectorise
                // (same weights and order as read_at).
                T lin[CHUNK + 3];
                _delay.copy_ring(lin, -(dly >> PHASE_BITS) - 2, n + 3);
                const auto &w = DelayFrac<T, PHASE_BITS>::use_table()[size_t(dly & ((1 << PHASE_BITS) - 1))];
                const T w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
                for (int i = 0; i < n; ++i)
                {
                    v[i] = w0 * lin[i] + w1 * lin[i + 1] + w2 * lin[i + 2] + w3 * lin[i + 3];
                }
            }
            for (int i = 0; i < n; ++i)
            {
                u[i] = src[pos + i] - _coef * v[i];
            }
            _delay.write_block(u, n);
            for (int i = 0; i < n; ++i)
            {
                dst[pos + i] = v[i] + _coef * u[i];
            }
        }
    }

    DelayFrac<T, PHASE_BITS> _delay;
    T _coef = 0;
};

} // namespace vad::dsp::spat
