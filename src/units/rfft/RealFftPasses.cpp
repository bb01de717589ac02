/*
 * Holds the butterfly passes of the half-complex real FFT and of its inverse, mostly four floats
 * at a time with SSE. The forward direction goes from short to long: a first step does the 4-point
 * transforms, then forward_pass is run with d = 2, 4, up to N / 4. The inverse goes backwards,
 * from d = N / 4 down to 2, and ends with the 4-point step. Nothing is scaled down: each inverse
 * pass doubles the values and the last step multiplies by 4, so a round trip returns N times the
 * input.
 */
#include "units/rfft/RealFftPasses.h"

#include <xmmintrin.h>

#include <cmath>

namespace rfft
{

template <>
void OscSinCos<float>::set_step(double angle)
{
    cos_step = float(std::cos(angle));
    sin_step = float(std::sin(angle));
}

namespace passes
{

namespace
{

// Lanes in reverse order.
inline __m128 rev(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 1, 2, 3));
}

// With sin_rev set, the table holds the sines backwards, so a cosine table can serve: for d = 4,
// sine 1 is entry 3. Index 0 would read entry d, so callers start at i = 1.
inline float sin_at(const Twiddle &tw, long d, long i)
{
    return tw.sin_rev ? tw.sin_arr[d - i] : tw.sin_arr[i];
}

// For d = 8 and i = 4 with sin_rev set, it loads entries 1..4 and flips them to 4, 3, 2, 1.
inline __m128 sin_at4(const Twiddle &tw, long d, long i)
{
    return tw.sin_rev ? rev(_mm_loadu_ps(tw.sin_arr + d - i - 3)) : _mm_loadu_ps(tw.sin_arr + i);
}

// The scalar butterflies below and their four-lane twins perform the same operations in the
// same order (no fused multiply-add), so the lanes give the scalar results exactly.
inline void forward_bfly(float *tg, const float *sg, long d, long i, float c, float sn)
{
    // A group holds two spectra of 2d points, each with its real parts first and its negated
    // imaginary parts d further on. The second, times c - j sn, is added to the first for bin i
    // and subtracted for bin 2d + i, which for real input is the conjugate of bin 2d - i; hence
    // the mirrored writes. For d = 2, i = 1, slots 1, 3, 5 and 7 are read and written.
    const float re = sg[2 * d + i];
    const float im = sg[3 * d + i];
    const float u = re * c - im * sn;
    const float w = re * sn + im * c;
    const float si = sg[i];
    const float sdi = sg[d + i];
    tg[i] = si + u;
    tg[2 * d - i] = si - u;
    tg[2 * d + i] = w + sdi;
    tg[4 * d - i] = w - sdi;
}

inline void inverse_bfly(float *tg, const float *sg, long d, long i, float c, float sn)
{
    // Undoes forward_bfly without halving: a + b is twice si, e - h twice sdi, and vr, vi are
    // twice u, w, which the opposite rotation turns back into re and im, also doubled.
    const float a = sg[i];
    const float b = sg[2 * d - i];
    const float e = sg[2 * d + i];
    const float h = sg[4 * d - i];
    tg[i] = a + b;
    tg[d + i] = e - h;
    const float vr = a - b;
    const float vi = e + h;
    tg[2 * d + i] = vr * c + vi * sn;
    tg[3 * d + i] = vi * c - vr * sn;
}

// Passes with a short distance (d = 2, 4) run four groups at once: lane k holds group k,
// so every lane performs the scalar butterflies with the same twiddles.
template <long D, bool INV>
void short_pass_x4(float *t, const float *s, long len, const Twiddle &tw)
{
    constexpr long G = 4 * D;
    __m128 v[G];
    __m128 o[G];
    __m128 c[D];
    __m128 sn[D];
    // Entry 0 of c and sn stays unset; slot i = 0 has no twiddle and is handled apart.
    for (long i = 1; i < D; ++i)
    {
        c[i] = _mm_set1_ps(tw.cos_arr[i]);
        sn[i] = _mm_set1_ps(sin_at(tw, D, i));
    }
    const __m128 two = _mm_set1_ps(2.0f);
    for (long g = 0; g < len; g += 4 * G)
    {
        for (long b = 0; b < G; b += 4)
        {
            __m128 r0 = _mm_loadu_ps(s + g + b);
            __m128 r1 = _mm_loadu_ps(s + g + G + b);
            __m128 r2 = _mm_loadu_ps(s + g + 2 * G + b);
            __m128 r3 = _mm_loadu_ps(s + g + 3 * G + b);
            // After the transpose, lane k of v[b + j] is s[g + k G + b + j], so v is indexed like
            // a scalar group.
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            v[b] = r0;
            v[b + 1] = r1;
            v[b + 2] = r2;
            v[b + 3] = r3;
        }
        o[0] = _mm_add_ps(v[0], v[2 * D]);
        o[2 * D] = _mm_sub_ps(v[0], v[2 * D]);
        if (INV)
        {
            // The sums double the other values, so the plain copies are doubled too and the gain
            // of the pass is 2 throughout.
            o[D] = _mm_mul_ps(two, v[D]);
            o[3 * D] = _mm_mul_ps(two, v[3 * D]);
        }
        else
        {
            o[D] = v[D];
            o[3 * D] = v[3 * D];
        }
        for (long i = 1; i < D; ++i)
        {
            if (INV)
            {
                const __m128 a = v[i];
                const __m128 b = v[2 * D - i];
                const __m128 e = v[2 * D + i];
                const __m128 h = v[4 * D - i];
                o[i] = _mm_add_ps(a, b);
                o[D + i] = _mm_sub_ps(e, h);
                const __m128 vr = _mm_sub_ps(a, b);
                const __m128 vi = _mm_add_ps(e, h);
                o[2 * D + i] = _mm_add_ps(_mm_mul_ps(vr, c[i]), _mm_mul_ps(vi, sn[i]));
                o[3 * D + i] = _mm_sub_ps(_mm_mul_ps(vi, c[i]), _mm_mul_ps(vr, sn[i]));
            }
            else
            {
                const __m128 re = v[2 * D + i];
                const __m128 im = v[3 * D + i];
                const __m128 u = _mm_sub_ps(_mm_mul_ps(re, c[i]), _mm_mul_ps(im, sn[i]));
                const __m128 w = _mm_add_ps(_mm_mul_ps(re, sn[i]), _mm_mul_ps(im, c[i]));
                o[i] = _mm_add_ps(v[i], u);
                o[2 * D - i] = _mm_sub_ps(v[i], u);
                o[2 * D + i] = _mm_add_ps(w, v[D + i]);
                o[4 * D - i] = _mm_sub_ps(w, v[D + i]);
            }
        }
        for (long b = 0; b < G; b += 4)
        {
            __m128 r0 = o[b];
            __m128 r1 = o[b + 1];
            __m128 r2 = o[b + 2];
            __m128 r3 = o[b + 3];
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_storeu_ps(t + g + b, r0);
            _mm_storeu_ps(t + g + G + b, r1);
            _mm_storeu_ps(t + g + 2 * G + b, r2);
            _mm_storeu_ps(t + g + 3 * G + b, r3);
        }
    }
}

// Runs a short pass four groups at a time when it can; false when the caller must run it.
template <bool INV>
bool short_pass(float *t, const float *s, long len, long d, const Twiddle &tw)
{
    // Four groups of 4d floats make one step: d = 2 needs a multiple of 32, d = 4 a multiple of
    // 64. Lengths 8 and 16 therefore take the scalar path.
    if (len % (16 * d) != 0)
    {
        return false;
    }
    if (d == 2)
    {
        short_pass_x4<2, INV>(t, s, len, tw);
        return true;
    }
    if (d == 4)
    {
        short_pass_x4<4, INV>(t, s, len, tw);
        return true;
    }
    return false;
}

// Lanes i = 0 .. 3 of a forward group: lanes 1 .. 3 are the butterflies, lane 0 takes the
// special values of i = 0 (sums and differences of 0 and 2d, copies of d and 3d).
inline void forward_head_x4(float *tg, const float *sg, long d, const Twiddle &tw)
{
    // Sines are loaded in ascending order, which is why callers skip this path when sin_rev is
    // set.
    const __m128 c = _mm_loadu_ps(tw.cos_arr);
    const __m128 sn = _mm_loadu_ps(tw.sin_arr);
    const __m128 re = _mm_loadu_ps(sg + 2 * d);
    const __m128 im = _mm_loadu_ps(sg + 3 * d);
    const __m128 u = _mm_sub_ps(_mm_mul_ps(re, c), _mm_mul_ps(im, sn));
    const __m128 w = _mm_add_ps(_mm_mul_ps(re, sn), _mm_mul_ps(im, c));
    const __m128 si = _mm_loadu_ps(sg);
    const __m128 sdi = _mm_loadu_ps(sg + d);
    _mm_storeu_ps(tg, _mm_move_ss(_mm_add_ps(si, u), _mm_add_ss(si, re)));
    // Lane 0 of this store lands on 2d and is overwritten by the next one.
    _mm_storeu_ps(tg + 2 * d, _mm_add_ps(w, sdi));
    _mm_storeu_ps(tg + 2 * d - 3, rev(_mm_move_ss(_mm_sub_ps(si, u), _mm_sub_ss(si, re))));
    // 4d - i for i = 1 .. 3 only (lane 0 would leave the group).
    const __m128 r = rev(_mm_sub_ps(w, sdi));
    _mm_storel_pi(reinterpret_cast<__m64 *>(tg + 4 * d - 3), r);
    // After rev, lanes 0 and 1 are i = 3 and 2, stored above; lane 2 is i = 1 and lane 3 is
    // dropped.
    _mm_store_ss(tg + 4 * d - 1, _mm_shuffle_ps(r, r, _MM_SHUFFLE(2, 2, 2, 2)));
    tg[d] = sg[d];
    tg[3 * d] = sg[3 * d];
}

// Lanes i = 0 .. 3 of an inverse group: lanes 1 .. 3 are the butterflies, lane 0 takes the
// special values of i = 0.
inline void inverse_head_x4(float *tg, const float *sg, long d, const Twiddle &tw)
{
    const __m128 c = _mm_loadu_ps(tw.cos_arr);
    const __m128 sn = _mm_loadu_ps(tw.sin_arr);
    const __m128 a = _mm_loadu_ps(sg);
    const __m128 b = rev(_mm_loadu_ps(sg + 2 * d - 3)); // lane 0: sg[2d]
    const __m128 e = _mm_loadu_ps(sg + 2 * d);
    // 4d - i for i = 1 .. 3 (4d itself lies outside the group).
    const __m128 h = _mm_setr_ps(0.0f, sg[4 * d - 1], sg[4 * d - 2], sg[4 * d - 3]);
    const __m128 two = _mm_set_ss(2.0f);
    _mm_storeu_ps(tg, _mm_add_ps(a, b));
    _mm_storeu_ps(tg + d, _mm_move_ss(_mm_sub_ps(e, h), _mm_mul_ss(two, _mm_load_ss(sg + d))));
    const __m128 vr = _mm_sub_ps(a, b);
    const __m128 vi = _mm_add_ps(e, h);
    _mm_storeu_ps(tg + 2 * d, _mm_move_ss(_mm_add_ps(_mm_mul_ps(vr, c), _mm_mul_ps(vi, sn)), vr));
    _mm_storeu_ps(tg + 3 * d,
                  _mm_move_ss(_mm_sub_ps(_mm_mul_ps(vi, c), _mm_mul_ps(vr, sn)),
                              _mm_mul_ss(two, _mm_load_ss(sg + 3 * d))));
}

} // namespace

// Fills ascending tables (sin_rev false) by advancing the oscillator one step per entry. set_step
// must have set the angle between entries beforehand.
void fill_osc_twiddles(OscSinCos<float> &osc, long d, float *c, float *s)
{
    osc.clear_buffers();
    c[0] = 1;
    s[0] = 0;
    for (long i = 1; i < d; ++i)
    {
        osc.step();
        c[i] = osc.cos_cur;
        s[i] = osc.sin_cur;
    }
}

// Works through a 16 x 16 tile so that both arrays are accessed in runs of 16 neighbouring floats,
// which suits the cache better on long transforms than jumping by reversed index. Needs nbr_bits
// >= 8 and distinct arrays. With 13 bits there are 32 middle values, each moving 256 floats.
void bit_reverse_copy(float *t, const float *x, int nbr_bits)
{
    // Index = a (4 top bits) | m (middle bits) | c (4 low bits); its reversal is
    // rev(c) | rev(m) | rev(a). One tile holds the 16 x 16 values of one m.
    static constexpr int rev4[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    const int mbits = nbr_bits - 8;
    const int top = nbr_bits - 4;
    const long nbr_m = long(1) << mbits;
    float tile[16][16];
    for (long m = 0; m < nbr_m; ++m)
    {
        long rm = 0;
        for (int b = 0; b < mbits; ++b)
        {
            rm |= ((m >> b) & 1) << (mbits - 1 - b);
        }
        for (int a = 0; a < 16; ++a)
        {
            const float *src = x + (long(a) << top) + (m << 4);
            for (int c = 0; c < 16; ++c)
            {
                // With 13 bits and m = 0, a = 1, c = 2: source index 514 goes to tile[4][8],
                // written below to 4 * 512 + 8 = 2056, the 13-bit reversal of 514.
                tile[rev4[c]][rev4[a]] = src[c];
            }
        }
        for (int rc = 0; rc < 16; ++rc)
        {
            float *dst = t + (long(rc) << top) + (rm << 4);
            for (int ra = 0; ra < 16; ++ra)
            {
                dst[ra] = tile[rc][ra];
            }
        }
    }
}

// Turns each run of four floats, already in bit-reversed order, into a 4-point half-complex
// spectrum, which merges the two shortest radix-2 passes. The signal 1, 2, 3, 4 arrives as 1, 3,
// 2, 4 and gives 10, -2, -2, -2.
void forward_first_inplace(float *t, long len)
{
    long g = 0;
    for (; g + 16 <= len; g += 16)
    {
        __m128 x0 = _mm_loadu_ps(t + g);
        __m128 x1 = _mm_loadu_ps(t + g + 4);
        __m128 x2 = _mm_loadu_ps(t + g + 8);
        __m128 x3 = _mm_loadu_ps(t + g + 12);
        _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
        __m128 o1 = _mm_sub_ps(x0, x1);
        __m128 o3 = _mm_sub_ps(x2, x3);
        const __m128 a = _mm_add_ps(x0, x1);
        const __m128 b = _mm_add_ps(x2, x3);
        __m128 o0 = _mm_add_ps(a, b);
        __m128 o2 = _mm_sub_ps(a, b);
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        _mm_storeu_ps(t + g, o0);
        _mm_storeu_ps(t + g + 4, o1);
        _mm_storeu_ps(t + g + 8, o2);
        _mm_storeu_ps(t + g + 12, o3);
    }
    for (; g < len; g += 4)
    {
        const float x0 = t[g];
        const float x1 = t[g + 1];
        const float x2 = t[g + 2];
        const float x3 = t[g + 3];
        t[g + 1] = x0 - x1;
        t[g + 3] = x2 - x3;
        const float a = x0 + x1;
        const float b = x2 + x3;
        t[g] = a + b;
        t[g + 2] = a - b;
    }
}

// Inverts forward_first_inplace up to a factor of 4: 10, -2, -2, -2 becomes 4, 12, 8, 16. The
// result is still in bit-reversed order, so a reordering copy has to follow.
void inverse_last_inplace(float *s, long len)
{
    for (long g = 0; g < len; g += 4)
    {
        const float a = s[g] + s[g + 2];
        const float b = s[g] - s[g + 2];
        const float s1 = s[g + 1];
        const float s3 = s[g + 3];
        s[g] = a + 2 * s1;
        s[g + 1] = a - 2 * s1;
        s[g + 2] = b + 2 * s3;
        s[g + 3] = b - 2 * s3;
    }
}

// Same arithmetic as forward_first_inplace, but fetches its input from natural order through br,
// so t and x must be distinct. Stride 4 suits a table of all len reversals; the entries used are
// below len / 4 because g is a multiple of 4.
void forward_first(float *t, const float *x, long len, const int64_t *br, long br_stride)
{
    const long half = len / 2;
    const long quarter = len / 4;
    long g = 0;
    // Four groups at once, lane k for group k, then transposed into place.
    for (; g + 16 <= len; g += 16)
    {
        const int64_t *b = br + (g / 4) * br_stride;
        const int64_t r[4] = {b[0], b[br_stride], b[2 * br_stride], b[3 * br_stride]};
        const __m128 x0 = _mm_setr_ps(x[r[0]], x[r[1]], x[r[2]], x[r[3]]);
        // Reversal turns offset 1 into half and offset 2 into quarter: for len = 8, group 4 takes
        // x[1], x[5], x[3], x[7].
        const __m128 x1 = _mm_setr_ps(x[r[0] + half], x[r[1] + half], x[r[2] + half], x[r[3] + half]);
        const __m128 x2 = _mm_setr_ps(x[r[0] + quarter], x[r[1] + quarter], x[r[2] + quarter], x[r[3] + quarter]);
        const long hq = half + quarter;
        const __m128 x3 = _mm_setr_ps(x[r[0] + hq], x[r[1] + hq], x[r[2] + hq], x[r[3] + hq]);
        __m128 o1 = _mm_sub_ps(x0, x1);
        __m128 o3 = _mm_sub_ps(x2, x3);
        const __m128 a = _mm_add_ps(x0, x1);
        const __m128 bb = _mm_add_ps(x2, x3);
        __m128 o0 = _mm_add_ps(a, bb);
        __m128 o2 = _mm_sub_ps(a, bb);
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        _mm_storeu_ps(t + g, o0);
        _mm_storeu_ps(t + g + 4, o1);
        _mm_storeu_ps(t + g + 8, o2);
        _mm_storeu_ps(t + g + 12, o3);
    }
    // A power of two of 16 or more is finished by now; this serves lengths 4 and 8.
    for (; g < len; g += 4)
    {
        const int64_t r0 = br[(g / 4) * br_stride];
        const float x0 = x[r0];
        const float x1 = x[r0 + half];
        const float x2 = x[r0 + quarter];
        const float x3 = x[r0 + half + quarter];
        t[g + 1] = x0 - x1;
        t[g + 3] = x2 - x3;
        const float a = x0 + x1;
        const float b = x2 + x3;
        t[g] = a + b;
        t[g + 2] = a - b;
    }
}

// Joins pairs of 2d-point spectra into 4d-point ones over the whole array. t and s must be
// distinct: the mirrored writes of small i land on slots still to be read for larger i.
void forward_pass(float *t, const float *s, long len, long d, Twiddle tw)
{
    if (short_pass<false>(t, s, len, d, tw))
    {
        return;
    }
    const long g_len = 4 * d;
    const long head = (d < 4) ? d : 4; // i = 1 .. 3 alone, then groups of four (d is a power of 2)
    // With ascending tables (c_0 = 1, s_0 = 0) the head runs in one four-lane step too.
    const bool vec_head = (d >= 8 && !tw.sin_rev);
    for (long g = 0; g < len; g += g_len)
    {
        const float *sg = s + g;
        float *tg = t + g;
        if (vec_head)
        {
            forward_head_x4(tg, sg, d, tw);
        }
        else
        {
            // Bin 0 is a plain sum and bin 2d a difference. Bin d has twiddle -j, so the second
            // spectrum's value becomes the negated imaginary part unchanged, and both values are
            // copied.
            tg[0] = sg[0] + sg[2 * d];
            tg[2 * d] = sg[0] - sg[2 * d];
            tg[d] = sg[d];
            tg[3 * d] = sg[3 * d];
            for (long i = 1; i < head; ++i)
            {
                forward_bfly(tg, sg, d, i, tw.cos_arr[i], sin_at(tw, d, i));
            }
        }
        for (long i = 4; i < d; i += 4)
        {
            const __m128 c = _mm_loadu_ps(tw.cos_arr + i);
            const __m128 sn = sin_at4(tw, d, i);
            const __m128 re = _mm_loadu_ps(sg + 2 * d + i);
            const __m128 im = _mm_loadu_ps(sg + 3 * d + i);
            const __m128 u = _mm_sub_ps(_mm_mul_ps(re, c), _mm_mul_ps(im, sn));
            const __m128 w = _mm_add_ps(_mm_mul_ps(re, sn), _mm_mul_ps(im, c));
            const __m128 si = _mm_loadu_ps(sg + i);
            const __m128 sdi = _mm_loadu_ps(sg + d + i);
            _mm_storeu_ps(tg + i, _mm_add_ps(si, u));
            // For d = 8 this loop runs once, at i = 4, and fills 4..7, 9..12, 20..23 and 25..28;
            // the head supplies the rest of the 32.
            _mm_storeu_ps(tg + 2 * d - i - 3, rev(_mm_sub_ps(si, u)));
            _mm_storeu_ps(tg + 2 * d + i, _mm_add_ps(w, sdi));
            _mm_storeu_ps(tg + 4 * d - i - 3, rev(_mm_sub_ps(w, sdi)));
        }
    }
}

// Splits each 4d-point spectrum back into two of 2d points, all values doubled. Like forward_pass,
// it needs distinct arrays.
void inverse_pass(float *t, const float *s, long len, long d, Twiddle tw)
{
    if (short_pass<true>(t, s, len, d, tw))
    {
        return;
    }
    const long g_len = 4 * d;
    const long head = (d < 4) ? d : 4;
    const bool vec_head = (d >= 8 && !tw.sin_rev);
    for (long g = 0; g < len; g += g_len)
    {
        const float *sg = s + g;
        float *tg = t + g;
        if (vec_head)
        {
            inverse_head_x4(tg, sg, d, tw);
        }
        else
        {
            tg[0] = sg[0] + sg[2 * d];
            tg[2 * d] = sg[0] - sg[2 * d];
            // Plain copies in the forward pass, doubled here to match the gain of the sums.
            tg[d] = 2 * sg[d];
            tg[3 * d] = 2 * sg[3 * d];
            for (long i = 1; i < head; ++i)
            {
                inverse_bfly(tg, sg, d, i, tw.cos_arr[i], sin_at(tw, d, i));
            }
        }
        for (long i = 4; i < d; i += 4)
        {
            const __m128 c = _mm_loadu_ps(tw.cos_arr + i);
            const __m128 sn = sin_at4(tw, d, i);
            const __m128 a = _mm_loadu_ps(sg + i);
            const __m128 b = rev(_mm_loadu_ps(sg + 2 * d - i - 3));
            const __m128 e = _mm_loadu_ps(sg + 2 * d + i);
            const __m128 h = rev(_mm_loadu_ps(sg + 4 * d - i - 3));
            _mm_storeu_ps(tg + i, _mm_add_ps(a, b));
            _mm_storeu_ps(tg + d + i, _mm_sub_ps(e, h));
            const __m128 vr = _mm_sub_ps(a, b);
            const __m128 vi = _mm_add_ps(e, h);
            _mm_storeu_ps(tg + 2 * d + i, _mm_add_ps(_mm_mul_ps(vr, c), _mm_mul_ps(vi, sn)));
            _mm_storeu_ps(tg + 3 * d + i, _mm_sub_ps(_mm_mul_ps(vi, c), _mm_mul_ps(vr, sn)));
        }
    }
}

// Undoes forward_first up to a factor of 4 and puts each value back at its natural position, so x
// and s must be distinct. For 16 points, the passes d = 4 and d = 2 give a gain of 2 each and this
// step 4: 16 times the signal.
void inverse_last(float *x, const float *s, long len, const int64_t *br, long br_stride)
{
    const long half = len / 2;
    const long quarter = len / 4;
    for (long g = 0; g < len; g += 4)
    {
        const int64_t r0 = br[(g / 4) * br_stride];
        const float a = s[g] + s[g + 2];
        const float b = s[g] - s[g + 2];
        x[r0] = a + 2 * s[g + 1];
        x[r0 + half] = a - 2 * s[g + 1];
        x[r0 + quarter] = b + 2 * s[g + 3];
        x[r0 + half + quarter] = b - 2 * s[g + 3];
    }
}

} // namespace passes
} // namespace rfft
