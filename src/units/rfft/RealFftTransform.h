// Fixed-length real FFT (N = 2^L) in half-complex layout: f[0..N/2] real parts of bins
// 0..N/2, f[N/2 + k] the negated imaginary part of bin k (1 <= k < N/2). Unscaled both ways.
#pragma once

#include "units/rfft/RealFftPasses.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace rfft
{

template <int L>
class RealFftTransform;

// Forward passes 1..P: passes 1..P-1 with dest and src swapped, then pass P into dest.
template <int P>
struct RealFftPassDirect
{
    static void process(long len, float *dest, float *src, const float *x, const float *cos_table,
                        long cos_len, const int64_t *br_table, OscSinCos<float> *osc_list)
    {
        RealFftPassDirect<P - 1>::process(len, src, dest, x, cos_table, cos_len, br_table, osc_list);
        const long d = long(1) << (P - 1);
        passes::Twiddle tw;
        if (d <= 1024)
        {
            tw.tab = cos_table;
            tw.q = cos_len / d;
        }
        else
        {
            // Oscillator number log2(d) - 11 steps by pi / (2d).
            int j = 0;
            while ((long(2048) << j) < d)
            {
                ++j;
            }
            tw.osc = osc_list + j;
        }
        passes::forward_pass(dest, src, len, d, tw);
    }
};

template <>
struct RealFftPassDirect<1>
{
    static void process(long len, float *dest, float *, const float *x, const float *, long,
                        const int64_t *br_table, OscSinCos<float> *)
    {
        passes::forward_first(dest, x, len, br_table, 1);
    }
};

// Inverse pass P from src into dest, then passes P-1 .. 1 and the bit reversal, swapped.
template <int P>
struct RealFftPassInverse
{
    static void process_rec(long len, float *dest, float *src, const float *cos_table, long cos_len,
                            const int64_t *br_table, OscSinCos<float> *osc_list)
    {
        const long d = long(1) << (P - 1);
        passes::Twiddle tw;
        if (d <= 1024)
        {
            tw.tab = cos_table;
            tw.q = cos_len / d;
        }
        else
        {
            int j = 0;
            while ((long(2048) << j) < d)
            {
                ++j;
            }
            tw.osc = osc_list + j;
        }
        passes::inverse_pass(dest, src, len, d, tw);
        RealFftPassInverse<P - 1>::process_rec(len, src, dest, cos_table, cos_len, br_table, osc_list);
    }
};

template <>
struct RealFftPassInverse<1>
{
    static void process_rec(long len, float *dest, float *src, const float *, long,
                            const int64_t *br_table, OscSinCos<float> *)
    {
        passes::inverse_last(dest, src, len, br_table, 1);
    }
};

template <int L>
class RealFftTransform
{
    static_assert(L >= 3 && L <= 24, "length exponent out of range");

public:
    // Number of points.
    static constexpr long N = long(1) << L;
    // Cosine table length.
    static constexpr long T = long(1) << (std::min(L, 12) - 2);

    RealFftTransform();
    // Forward transform of N samples x into N spectrum values f (distinct arrays).
    void do_fft(float f[], const float x[]);
    // Inverse transform of the spectrum f into N samples x; yields N times the signal.
    void do_ifft(const float f[], float x[]);
    // Number of points.
    static constexpr long get_length() { return N; }

private:
    std::vector<float> _buffer;
    std::vector<int64_t> _br;
    std::vector<float> _cos;
    std::vector<OscSinCos<float>> _osc;
};

template <int L>
RealFftTransform<L>::RealFftTransform()
    : _buffer(size_t(N), 0.0f), _br(size_t(N / 4)), _cos(size_t(T)),
      _osc(size_t(std::max(L - 12, 1)))
{
    for (long j = 0; j < N / 4; ++j)
    {
        // Reverse 4j over L bits.
        long v = 4 * j, r = 0;
        for (int b = 0; b < L; ++b)
        {
            r = (r << 1) | (v & 1);
            v >>= 1;
        }
        _br[size_t(j)] = r;
    }
    const double pi = 3.14159265358979323846;
    for (long j = 0; j < T; ++j)
    {
        _cos[size_t(j)] = float(std::cos(double(j) * pi / (2.0 * double(T))));
    }
    for (size_t j = 0; j < _osc.size(); ++j)
    {
        const double d = double(long(2048) << j);
        _osc[j].set_step(pi / (2 * d));
    }
}

template <int L>
void RealFftTransform<L>::do_fft(float f[], const float x[])
{
    RealFftPassDirect<L - 1>::process(N, f, _buffer.data(), x, _cos.data(), T, _br.data(), _osc.data());
}

template <int L>
void RealFftTransform<L>::do_ifft(const float f[], float x[])
{
    // The first inverse pass reads f; the chain then alternates between x and the work
    // buffer so that the bit reversal writes x.
    const long d = N / 4;
    passes::Twiddle tw;
    if (d <= 1024)
    {
        tw.tab = _cos.data();
        tw.q = T / d;
    }
    else
    {
        tw.osc = _osc.data() + (L - 1 - 12);
    }
    float *first = ((L & 1) == 0) ? x : _buffer.data();
    float *other = ((L & 1) == 0) ? _buffer.data() : x;
    passes::inverse_pass(first, f, N, d, tw);
    RealFftPassInverse<L - 2>::process_rec(N, other, first, _cos.data(), T, _br.data(), _osc.data());
}

} // namespace rfft
