#include "dsp/iir/Biquad.h"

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

void Biquad::process_block_dual(Biquad &fa, float *dst_a, const float *src_a, Biquad &fb, float *dst_b,
                                const float *src_b, int nbr_spl)
{
    if (fa.mem_pos != 0 || fb.mem_pos != 0)
    {
        fa.process_block(dst_a, src_a, nbr_spl);
        fb.process_block(dst_b, src_b, nbr_spl);
        return;
    }
    // The pairs of process_block, one filter after the other within each pair.
    float ax1 = fa.mem_x[0], ax2 = fa.mem_x[1], ay1 = fa.mem_y[0], ay2 = fa.mem_y[1];
    float bx1 = fb.mem_x[0], bx2 = fb.mem_x[1], by1 = fb.mem_y[0], by2 = fb.mem_y[1];
    int i = 0;
    for (; i + 1 < nbr_spl; i += 2)
    {
        const float axa = src_a[i];
        const float aya = fa.b0 * axa + fa.b1 * ax1 + fa.b2 * ax2 - (fa.a1 * ay1 + fa.a2 * ay2);
        const float axb = src_a[i + 1];
        const float ayb = fa.b0 * axb + fa.b1 * axa + fa.b2 * ax1 - (fa.a1 * aya + fa.a2 * ay1);
        const float bxa = src_b[i];
        const float bya = fb.b0 * bxa + fb.b1 * bx1 + fb.b2 * bx2 - (fb.a1 * by1 + fb.a2 * by2);
        const float bxb = src_b[i + 1];
        const float byb = fb.b0 * bxb + fb.b1 * bxa + fb.b2 * bx1 - (fb.a1 * bya + fb.a2 * by1);
        dst_a[i] = aya;
        dst_a[i + 1] = ayb;
        dst_b[i] = bya;
        dst_b[i + 1] = byb;
        ax2 = axa; ax1 = axb;
        ay2 = aya; ay1 = ayb;
        bx2 = bxa; bx1 = bxb;
        by2 = bya; by1 = byb;
    }
    fa.mem_x[0] = ax1; fa.mem_x[1] = ax2; fa.mem_y[0] = ay1; fa.mem_y[1] = ay2;
    fb.mem_x[0] = bx1; fb.mem_x[1] = bx2; fb.mem_y[0] = by1; fb.mem_y[1] = by2;
    if (i < nbr_spl)
    {
        dst_a[i] = fa.process_sample(src_a[i]);
        dst_b[i] = fb.process_sample(src_b[i]);
    }
}

} // namespace vad::dsp::iir
