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

} // namespace vad::dsp::iir
