/*
 * Computes the transform by radix-2 decimation in time: the first two passes are merged into one
 * step on bit-reversed input, then each further pass joins pairs of half-complex spectra into ones
 * twice as long. The constructor prepares the reversal and twiddle tables, and the pass functions
 * do the arithmetic. do_fft writes to a mutable work buffer, so one object must not run two
 * transforms at once.
 */
#include "units/rfft/RealFft.h"

#include "units/rfft/RealFftPasses.h"

#include <cmath>

RealFft::RealFft(long length)
{
    // Rounds to nearest, as the quotient of logarithms may fall just below the whole number.
    _nbr_bits = int(std::floor(std::log(double(length)) / std::log(2.0) + 0.5));
    _len = length;
    const long n = long(1) << _nbr_bits;
    _br.resize(size_t(n));
    for (long i = 0; i < n; ++i)
    {
        long v = i, r = 0;
        for (int b = 0; b < _nbr_bits; ++b)
        {
            r = (r << 1) | (v & 1);
            v >>= 1;
        }
        _br[size_t(i)] = r;
    }
    if (_nbr_bits >= 4)
    {
        // Level k (3 .. B-1), d = 2^(k-1), from index 2 (d - 4): d cosines cos(j pi / 2^k),
        // then the sines s_j = cos((d - j) pi / 2^k), j < d (s_0 = 0).
        _cos.resize(size_t(2 * ((long(1) << (_nbr_bits - 1)) - 4)));
        const double pi = 3.14159265358979323846;
        for (int k = 3; k < _nbr_bits; ++k)
        {
            const long run = long(1) << (k - 1);
            float *c = _cos.data() + 2 * (run - 4);
            for (long j = 0; j < run; ++j)
            {
                c[j] = float(std::cos(double(j) * pi / double(long(1) << k)));
            }
            c[run] = 0;
            for (long j = 1; j < run; ++j)
            {
                c[run + j] = c[run - j];
            }
        }
    }
    if (_nbr_bits > 2)
    {
        _buffer.resize(size_t(n));
    }
}

void RealFft::do_fft(float *f, const float *x) const
{
    const int b = _nbr_bits;
    if (b == 0)
    {
        f[0] = x[0];
        return;
    }
    if (b == 1)
    {
        f[0] = x[0] + x[1];
        f[1] = x[0] - x[1];
        return;
    }
    if (b == 2)
    {
        f[1] = x[0] - x[2];
        // Bin 1 is (x0 - x2) - j (x1 - x3); the layout stores its imaginary part negated.
        f[3] = x[1] - x[3];
        f[0] = (x[0] + x[2]) + (x[1] + x[3]);
        f[2] = (x[0] + x[2]) - (x[1] + x[3]);
        return;
    }
    const long n = long(1) << b;
    // Passes alternate between the work buffer and f so that the last one ends in f.
    float *dst = (b & 1) ? _buffer.data() : f;
    // N = 8 has one pass after the first step, so it starts in the buffer; N = 16 has two and
    // starts in f.
    float *other = (b & 1) ? f : _buffer.data();
    if (b >= 13)
    {
        rfft::passes::bit_reverse_copy(dst, x, b);
        rfft::passes::forward_first_inplace(dst, n);
    }
    else
    {
        // Stride 4 picks the reversal of each group's first index from the full table.
        rfft::passes::forward_first(dst, x, n, _br.data(), 4);
    }
    for (int k = 2; k < b; ++k)
    {
        const long d = long(1) << (k - 1);
        rfft::passes::Twiddle tw;
        // Pass 2: c_1 = s_1 = sqrt(2) / 2.
        static const float pass2_cos[2] = {1.0f, 0.70710677f};
        static const float pass2_sin[2] = {0.0f, 0.70710677f};
        tw.cos_arr = (k == 2) ? pass2_cos : _cos.data() + 2 * (d - 4);
        tw.sin_arr = (k == 2) ? pass2_sin : tw.cos_arr + d;
        tw.sin_rev = false;
        rfft::passes::forward_pass(other, dst, n, d, tw);
        std::swap(dst, other);
    }
}
