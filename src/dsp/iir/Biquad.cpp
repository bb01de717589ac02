#include "dsp/iir/Biquad.h"

#include "dsp/halfband/VexEncoding.h"

#include <emmintrin.h>

namespace vad::dsp::iir
{

void Biquad::process_block(float *dst, const float *src, int nbr_spl)
{
    int i = 0;
    if (mem_pos == 1 && nbr_spl > 0)
    {
        dst[0] = process_sample(src[0]);
        i = 1;
    }
    // Pairs with the history position 0 at the start of each pair, so the two steps
    // read the histories without indexing.
    float x1 = mem_x[0], x2 = mem_x[1], y1 = mem_y[0], y2 = mem_y[1];
    for (; i + 1 < nbr_spl; i += 2)
    {
        const float xa = src[i];
        const float ya = b0 * xa + b1 * x1 + b2 * x2 - (a1 * y1 + a2 * y2);
        const float xb = src[i + 1];
        const float yb = b0 * xb + b1 * xa + b2 * x1 - (a1 * ya + a2 * y1);
        dst[i] = ya;
        dst[i + 1] = yb;
        x2 = xa; x1 = xb;
        y2 = ya; y1 = yb;
    }
    mem_x[0] = x1; mem_x[1] = x2; mem_y[0] = y1; mem_y[1] = y2;
    mem_pos = 0;
    if (i < nbr_spl)
    {
        dst[i] = process_sample(src[i]);
    }
}

namespace
{

// The pairs of process_block with both filters in the lanes of one register, {a, b} for one
// sample and {a, b, a, b} for two: b0 x + b1 x1 + b2 x2 of both samples of a pair in one pass,
// then the recursion sample by sample, each lane with the operations and the order of the
// scalar form. The histories start at position 0.
[[gnu::always_inline]] inline void dual_pairs(Biquad &fa, float *dst_a, const float *src_a, Biquad &fb,
                                              float *dst_b, const float *src_b, int nbr_spl)
{
    auto pair = [](float a, float b) { return _mm_setr_ps(a, b, a, b); };
    const __m128 b0 = pair(fa.b0, fb.b0), b1 = pair(fa.b1, fb.b1), b2 = pair(fa.b2, fb.b2);
    const __m128 a1 = pair(fa.a1, fb.a1), a2 = pair(fa.a2, fb.a2);
    // {x2, x1} and {y2, y1} of both filters; the y pairs run in the low halves.
    __m128 x_prev = _mm_setr_ps(fa.mem_x[1], fb.mem_x[1], fa.mem_x[0], fb.mem_x[0]);
    __m128 y2 = _mm_setr_ps(fa.mem_y[1], fb.mem_y[1], 0, 0);
    __m128 y1 = _mm_setr_ps(fa.mem_y[0], fb.mem_y[0], 0, 0);
    auto load_2 = [](const float *p)
    {
        return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
    };
    int i = 0;
    for (; i + 1 < nbr_spl; i += 2)
    {
        // {a i, b i, a i+1, b i+1}, the same one sample back, and two.
        const __m128 x = _mm_unpacklo_ps(load_2(src_a + i), load_2(src_b + i));
        const __m128 x1 = _mm_shuffle_ps(x_prev, x, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 ff =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, x), _mm_mul_ps(b1, x1)), _mm_mul_ps(b2, x_prev));
        const __m128 ya = _mm_sub_ps(ff, _mm_add_ps(_mm_mul_ps(a1, y1), _mm_mul_ps(a2, y2)));
        const __m128 yb =
            _mm_sub_ps(_mm_movehl_ps(ff, ff), _mm_add_ps(_mm_mul_ps(a1, ya), _mm_mul_ps(a2, y1)));
        // {a i, a i+1, b i, b i+1}.
        const __m128 out = _mm_unpacklo_ps(ya, yb);
        _mm_storel_pi(reinterpret_cast<__m64 *>(dst_a + i), out);
        _mm_storeh_pi(reinterpret_cast<__m64 *>(dst_b + i), out);
        x_prev = x;
        y2 = ya;
        y1 = yb;
    }
    alignas(16) float xs[4], y2s[4], y1s[4];
    _mm_store_ps(xs, x_prev);
    _mm_store_ps(y2s, y2);
    _mm_store_ps(y1s, y1);
    fa.mem_x[0] = xs[2]; fa.mem_x[1] = xs[0]; fa.mem_y[0] = y1s[0]; fa.mem_y[1] = y2s[0];
    fb.mem_x[0] = xs[3]; fb.mem_x[1] = xs[1]; fb.mem_y[0] = y1s[1]; fb.mem_y[1] = y2s[1];
    if (i < nbr_spl)
    {
        dst_a[i] = fa.process_sample(src_a[i]);
        dst_b[i] = fb.process_sample(src_b[i]);
    }
}

// The loop's two builds (dsp/halfband/VexEncoding.h).
[[gnu::noinline]] void dual_pairs_sse2(Biquad &fa, float *dst_a, const float *src_a, Biquad &fb, float *dst_b,
                                       const float *src_b, int nbr_spl)
{
    dual_pairs(fa, dst_a, src_a, fb, dst_b, src_b, nbr_spl);
}

[[gnu::noinline, gnu::target("avx")]] void dual_pairs_vex(Biquad &fa, float *dst_a, const float *src_a,
                                                          Biquad &fb, float *dst_b, const float *src_b,
                                                          int nbr_spl)
{
    dual_pairs(fa, dst_a, src_a, fb, dst_b, src_b, nbr_spl);
}

} // namespace

void Biquad::process_block_dual(Biquad &fa, float *dst_a, const float *src_a, Biquad &fb, float *dst_b,
                                const float *src_b, int nbr_spl)
{
    if (fa.mem_pos != 0 || fb.mem_pos != 0)
    {
        fa.process_block(dst_a, src_a, nbr_spl);
        fb.process_block(dst_b, src_b, nbr_spl);
        return;
    }
    if (vex_enabled)
        dual_pairs_vex(fa, dst_a, src_a, fb, dst_b, src_b, nbr_spl);
    else
        dual_pairs_sse2(fa, dst_a, src_a, fb, dst_b, src_b, nbr_spl);
}

} // namespace vad::dsp::iir
