#include "units/rfft/RealFftPasses.h"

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

void forward_first(float *t, const float *x, long len, const int64_t *br, long br_stride)
{
    const long half = len / 2;
    const long quarter = len / 4;
    for (long g = 0; g < len; g += 4)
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

void forward_pass(float *t, const float *s, long len, long d, Twiddle tw)
{
    const long g_len = 4 * d;
    for (long g = 0; g < len; g += g_len)
    {
        const float *sg = s + g;
        float *tg = t + g;
        tg[0] = sg[0] + sg[2 * d];
        tg[2 * d] = sg[0] - sg[2 * d];
        tg[d] = sg[d];
        tg[3 * d] = sg[3 * d];
        if (tw.osc != nullptr)
        {
            tw.osc->clear_buffers();
        }
        for (long i = 1; i < d; ++i)
        {
            float c, sn;
            if (tw.osc != nullptr)
            {
                tw.osc->step();
                c = tw.osc->cos_cur;
                sn = tw.osc->sin_cur;
            }
            else
            {
                c = tw.tab[i * tw.q];
                sn = tw.tab[(d - i) * tw.q];
            }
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
    }
}

void inverse_pass(float *t, const float *s, long len, long d, Twiddle tw)
{
    const long g_len = 4 * d;
    for (long g = 0; g < len; g += g_len)
    {
        const float *sg = s + g;
        float *tg = t + g;
        tg[0] = sg[0] + sg[2 * d];
        tg[2 * d] = sg[0] - sg[2 * d];
        tg[d] = 2 * sg[d];
        tg[3 * d] = 2 * sg[3 * d];
        if (tw.osc != nullptr)
        {
            tw.osc->clear_buffers();
        }
        for (long i = 1; i < d; ++i)
        {
            float c, sn;
            if (tw.osc != nullptr)
            {
                tw.osc->step();
                c = tw.osc->cos_cur;
                sn = tw.osc->sin_cur;
            }
            else
            {
                c = tw.tab[i * tw.q];
                sn = tw.tab[(d - i) * tw.q];
            }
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
    }
}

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
