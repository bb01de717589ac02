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

// What the passes of one transform share: the per-distance twiddle levels (distances up to
// 1024), the oscillators of the longer distances and their scratch.
struct PassCtx
{
    long len = 0;
    int nbr_bits = 0;
    const int64_t *br_table = nullptr;
    // Level of distance d from index 2 (d - 2): d cosines cos(j pi / (2 d)), then the sines
    // sin(j pi / (2 d)) = cos((d - j) pi / (2 d)), j < d.
    const float *lvl_table = nullptr;
    // Distances above 1024: d cosines then d sines from index 2 (d - 2048), the pairs
    // oscillator log2(d) - 11 (stepping by pi / (2d)) gives from angle 0.
    const float *osc_table = nullptr;

    passes::Twiddle twiddle(long d) const
    {
        passes::Twiddle tw;
        if (d <= 1024)
        {
            tw.cos_arr = lvl_table + 2 * (d - 2);
            tw.sin_arr = tw.cos_arr + d;
            tw.sin_rev = false;
        }
        else
        {
            tw.cos_arr = osc_table + 2 * (d - 2048);
            tw.sin_arr = tw.cos_arr + d;
            tw.sin_rev = false;
        }
        return tw;
    }
};

// Forward passes 1..P: passes 1..P-1 with dest and src swapped, then pass P into dest.
template <int P>
struct RealFftPassDirect
{
    static void process(const PassCtx &ctx, float *dest, float *src, const float *x)
    {
        RealFftPassDirect<P - 1>::process(ctx, src, dest, x);
        const long d = long(1) << (P - 1);
        passes::forward_pass(dest, src, ctx.len, d, ctx.twiddle(d));
    }
};

template <>
struct RealFftPassDirect<1>
{
    static void process(const PassCtx &ctx, float *dest, float *, const float *x)
    {
        if (ctx.nbr_bits >= 13)
        {
            // Cache-friendly reordering first, then the two stages on contiguous data.
            passes::bit_reverse_copy(dest, x, ctx.nbr_bits);
            passes::forward_first_inplace(dest, ctx.len);
        }
        else
        {
            passes::forward_first(dest, x, ctx.len, ctx.br_table, 1);
        }
    }
};

// Inverse pass P from src into dest, then passes P-1 .. 1 and the bit reversal, swapped.
template <int P>
struct RealFftPassInverse
{
    static void process_rec(const PassCtx &ctx, float *dest, float *src)
    {
        const long d = long(1) << (P - 1);
        passes::inverse_pass(dest, src, ctx.len, d, ctx.twiddle(d));
        RealFftPassInverse<P - 1>::process_rec(ctx, src, dest);
    }
};

template <>
struct RealFftPassInverse<1>
{
    static void process_rec(const PassCtx &ctx, float *dest, float *src)
    {
        if (ctx.nbr_bits >= 13)
        {
            // src is a work buffer here: the stages run in place, then the reordering.
            passes::inverse_last_inplace(src, ctx.len);
            passes::bit_reverse_copy(dest, src, ctx.nbr_bits);
        }
        else
        {
            passes::inverse_last(dest, src, ctx.len, ctx.br_table, 1);
        }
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
    PassCtx make_ctx();

    std::vector<float> _buffer;
    std::vector<int64_t> _br;
    std::vector<float> _cos;
    std::vector<float> _lvl;
    std::vector<OscSinCos<float>> _osc;
    std::vector<float> _osc_table;
};

template <int L>
RealFftTransform<L>::RealFftTransform()
    : _buffer(size_t(N), 0.0f), _br(size_t(N / 4)), _cos(size_t(T)),
      _osc(size_t(std::max(L - 12, 1))),
      _osc_table(size_t((N / 4 > 1024) ? 2 * (N / 2 - 2048) : 0))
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
    // The oscillator pairs of the long passes, as the oscillators give them in every group.
    for (long d = 2048, j = 0; d <= N / 4; d *= 2, ++j)
    {
        float *c = _osc_table.data() + 2 * (d - 2048);
        passes::fill_osc_twiddles(_osc[size_t(j)], d, c, c + d);
    }
    // Contiguous copies of the table entries each pass reads: c_j = tab[j T / d], s_j = tab[(d - j) T / d].
    for (long d = 2; d <= std::min(N / 4, long(1024)); d *= 2)
    {
        for (long j = 0; j < d; ++j)
        {
            _lvl.push_back(_cos[size_t(j * (T / d))]);
        }
        _lvl.push_back(0.0f);
        for (long j = 1; j < d; ++j)
        {
            _lvl.push_back(_cos[size_t((d - j) * (T / d))]);
        }
    }
}

template <int L>
PassCtx RealFftTransform<L>::make_ctx()
{
    PassCtx ctx;
    ctx.len = N;
    ctx.br_table = _br.data();
    ctx.lvl_table = _lvl.data();
    ctx.nbr_bits = L;
    ctx.osc_table = _osc_table.data();
    return ctx;
}

template <int L>
void RealFftTransform<L>::do_fft(float f[], const float x[])
{
    RealFftPassDirect<L - 1>::process(make_ctx(), f, _buffer.data(), x);
}

template <int L>
void RealFftTransform<L>::do_ifft(const float f[], float x[])
{
    // The first inverse pass reads f; the chain then alternates between x and the work
    // buffer so that the bit reversal writes x.
    const PassCtx ctx = make_ctx();
    float *first = ((L & 1) == 0) ? x : _buffer.data();
    float *other = ((L & 1) == 0) ? _buffer.data() : x;
    passes::inverse_pass(first, f, N, N / 4, ctx.twiddle(N / 4));
    RealFftPassInverse<L - 2>::process_rec(ctx, other, first);
}

} // namespace rfft
