// Two-pole state-variable filter of the plate reverberator (tank damping and output band).
#pragma once

#include <xmmintrin.h>

namespace vad::dsp::spat
{

// Output stage of a stereo pair: channel ch's sample k becomes
// hp(pre_arr[ch][k] + x (gain_beg + gain_step k)) in dst_arr[ch][k], hp a two-pole high-pass
// y = b u - d s1 - s2; s1 += c y; s2 += c s1 with its own coefficients per channel.
struct HighPassMix
{
    const float *pre_arr[2] = {nullptr, nullptr};
    float *dst_arr[2] = {nullptr, nullptr};
    float gain_beg = 1;
    float gain_step = 0;
    float b[2] = {1, 1};
    float d[2] = {0, 0};
    float c[2] = {0, 0};
    float s1[2] = {0, 0};
    float s2[2] = {0, 0};

    // Sample k of channel ch from the value x.
    void process_sample(int ch, float x, int k)
    {
        const float u = pre_arr[ch][k] + x * (gain_beg + gain_step * float(k));
        const float y = b[ch] * u - d[ch] * s1[ch] - s2[ch];
        s1[ch] += c[ch] * y;
        s2[ch] += c[ch] * s1[ch];
        dst_arr[ch][k] = y;
    }
};

// Runs d = x - s1; bp = g1 s2 + g0 d; lp = g0 s2 + g2 d; y = m0 x + m1 (s2 + bp) + m2 (s1 + lp).
// The default coefficients pass the input unchanged.
class BandFilter
{
public:
    // Takes the three coefficients and the three output mixes.
    void set_coefs(float g0, float g1, float g2, float m0, float m1, float m2)
    {
        _g0 = g0; _g1 = g1; _g2 = g2;
        _m0 = m0; _m1 = m1; _m2 = m2;
    }
    // Processes in place or from src to dst.
    void process_block(float *dst, const float *src, int nbr_spl)
    {
        float s1 = _s1;
        float s2 = _s2;
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float x = src[i];
            const float d = x - s1;
            const float bp = _g1 * s2 + _g0 * d;
            const float lp = _g0 * s2 + _g2 * d;
            dst[i] = _m0 * x + _m1 * (s2 + bp) + _m2 * (s1 + lp);
            s2 += 2 * bp;
            s1 += 2 * lp;
        }
        _s1 = s1;
        _s2 = s2;
    }
    // Runs two filters over their own blocks in one loop, in place: the two recursions overlap.
    // Each gives the values of its own process_block.
    static void process_block_pair(BandFilter &fa, float *buf_a, BandFilter &fb, float *buf_b, int nbr_spl)
    {
        float a1 = fa._s1, a2 = fa._s2;
        float b1 = fb._s1, b2 = fb._s2;
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float xa = buf_a[i];
            const float xb = buf_b[i];
            const float da = xa - a1;
            const float db = xb - b1;
            const float bpa = fa._g1 * a2 + fa._g0 * da;
            const float bpb = fb._g1 * b2 + fb._g0 * db;
            const float lpa = fa._g0 * a2 + fa._g2 * da;
            const float lpb = fb._g0 * b2 + fb._g2 * db;
            buf_a[i] = fa._m0 * xa + fa._m1 * (a2 + bpa) + fa._m2 * (a1 + lpa);
            buf_b[i] = fb._m0 * xb + fb._m1 * (b2 + bpb) + fb._m2 * (b1 + lpb);
            a2 += 2 * bpa;
            b2 += 2 * bpb;
            a1 += 2 * lpa;
            b1 += 2 * lpb;
        }
        fa._s1 = a1; fa._s2 = a2;
        fb._s1 = b1; fb._s2 = b2;
    }
    // process_block_pair for two pairs of filters in one loop, the four filters as the four lanes
    // of one vector: each gives the values of its own process_block. With a mix, the outputs of
    // fc and fd (samples k0.. of its block) also run through it into its destinations.
    static void process_block_quad(BandFilter &fa, float *buf_a, BandFilter &fb, float *buf_b, BandFilter &fc,
                                   float *buf_c, BandFilter &fd, float *buf_d, int nbr_spl,
                                   HighPassMix *mix = nullptr, int k0 = 0)
    {
        const __m128 g0 = _mm_setr_ps(fa._g0, fb._g0, fc._g0, fd._g0);
        const __m128 g1 = _mm_setr_ps(fa._g1, fb._g1, fc._g1, fd._g1);
        const __m128 g2 = _mm_setr_ps(fa._g2, fb._g2, fc._g2, fd._g2);
        const __m128 m0 = _mm_setr_ps(fa._m0, fb._m0, fc._m0, fd._m0);
        const __m128 m1 = _mm_setr_ps(fa._m1, fb._m1, fc._m1, fd._m1);
        const __m128 m2 = _mm_setr_ps(fa._m2, fb._m2, fc._m2, fd._m2);
        __m128 s1 = _mm_setr_ps(fa._s1, fb._s1, fc._s1, fd._s1);
        __m128 s2 = _mm_setr_ps(fa._s2, fb._s2, fc._s2, fd._s2);
        // The mix in lanes 2 and 3; lanes 0 and 1 have zero gains and coefficients and stay 0.
        const __m128 zero = _mm_setzero_ps();
        __m128 h_gain = zero, h_step = zero, h_b = zero, h_d = zero, h_c = zero, h1 = zero, h2 = zero;
        float *dst_c = buf_c;
        float *dst_d = buf_d;
        const float *pre_c = nullptr;
        const float *pre_d = nullptr;
        if (mix != nullptr)
        {
            h_gain = _mm_setr_ps(0, 0, mix->gain_beg, mix->gain_beg);
            h_step = _mm_setr_ps(0, 0, mix->gain_step, mix->gain_step);
            h_b = _mm_setr_ps(0, 0, mix->b[0], mix->b[1]);
            h_d = _mm_setr_ps(0, 0, mix->d[0], mix->d[1]);
            h_c = _mm_setr_ps(0, 0, mix->c[0], mix->c[1]);
            h1 = _mm_setr_ps(0, 0, mix->s1[0], mix->s1[1]);
            h2 = _mm_setr_ps(0, 0, mix->s2[0], mix->s2[1]);
            dst_c = mix->dst_arr[0] + k0;
            dst_d = mix->dst_arr[1] + k0;
            pre_c = mix->pre_arr[0] + k0;
            pre_d = mix->pre_arr[1] + k0;
        }
        __m128 k_f = _mm_set1_ps(float(k0));
        const __m128 one = _mm_set1_ps(1.0f);
        // One sample of the four filters, x holding their inputs, and of the mix, p its first term.
        auto step = [&](__m128 x, __m128 p) {
            const __m128 d = _mm_sub_ps(x, s1);
            const __m128 bp = _mm_add_ps(_mm_mul_ps(g1, s2), _mm_mul_ps(g0, d));
            const __m128 lp = _mm_add_ps(_mm_mul_ps(g0, s2), _mm_mul_ps(g2, d));
            const __m128 y = _mm_add_ps(_mm_add_ps(_mm_mul_ps(m0, x), _mm_mul_ps(m1, _mm_add_ps(s2, bp))),
                                        _mm_mul_ps(m2, _mm_add_ps(s1, lp)));
            s2 = _mm_add_ps(s2, _mm_add_ps(bp, bp));
            s1 = _mm_add_ps(s1, _mm_add_ps(lp, lp));
            if (mix == nullptr)
            {
                return y;
            }
            const __m128 u = _mm_add_ps(p, _mm_mul_ps(y, _mm_add_ps(h_gain, _mm_mul_ps(h_step, k_f))));
            k_f = _mm_add_ps(k_f, one);
            const __m128 v = _mm_sub_ps(_mm_sub_ps(_mm_mul_ps(h_b, u), _mm_mul_ps(h_d, h1)), h2);
            h1 = _mm_add_ps(h1, _mm_mul_ps(h_c, v));
            h2 = _mm_add_ps(h2, _mm_mul_ps(h_c, h1));
            return _mm_shuffle_ps(y, v, _MM_SHUFFLE(3, 2, 1, 0));
        };
        int i = 0;
        for (; i + 4 <= nbr_spl; i += 4)
        {
            __m128 x0 = _mm_loadu_ps(buf_a + i);
            __m128 x1 = _mm_loadu_ps(buf_b + i);
            __m128 x2 = _mm_loadu_ps(buf_c + i);
            __m128 x3 = _mm_loadu_ps(buf_d + i);
            _MM_TRANSPOSE4_PS(x0, x1, x2, x3);
            __m128 p0 = zero, p1 = zero, p2 = zero, p3 = zero;
            if (mix != nullptr)
            {
                const __m128 pc = _mm_loadu_ps(pre_c + i);
                const __m128 pd = _mm_loadu_ps(pre_d + i);
                const __m128 lo = _mm_unpacklo_ps(pc, pd);
                const __m128 hi = _mm_unpackhi_ps(pc, pd);
                p0 = _mm_movelh_ps(zero, lo);
                p1 = _mm_shuffle_ps(zero, lo, _MM_SHUFFLE(3, 2, 1, 0));
                p2 = _mm_movelh_ps(zero, hi);
                p3 = _mm_shuffle_ps(zero, hi, _MM_SHUFFLE(3, 2, 1, 0));
            }
            __m128 y0 = step(x0, p0);
            __m128 y1 = step(x1, p1);
            __m128 y2 = step(x2, p2);
            __m128 y3 = step(x3, p3);
            _MM_TRANSPOSE4_PS(y0, y1, y2, y3);
            _mm_storeu_ps(buf_a + i, y0);
            _mm_storeu_ps(buf_b + i, y1);
            _mm_storeu_ps(dst_c + i, y2);
            _mm_storeu_ps(dst_d + i, y3);
        }
        for (; i < nbr_spl; ++i)
        {
            const __m128 p = (mix != nullptr) ? _mm_setr_ps(0, 0, pre_c[i], pre_d[i]) : zero;
            alignas(16) float y[4];
            _mm_store_ps(y, step(_mm_setr_ps(buf_a[i], buf_b[i], buf_c[i], buf_d[i]), p));
            buf_a[i] = y[0];
            buf_b[i] = y[1];
            dst_c[i] = y[2];
            dst_d[i] = y[3];
        }
        alignas(16) float st[4];
        _mm_store_ps(st, s1);
        fa._s1 = st[0]; fb._s1 = st[1]; fc._s1 = st[2]; fd._s1 = st[3];
        _mm_store_ps(st, s2);
        fa._s2 = st[0]; fb._s2 = st[1]; fc._s2 = st[2]; fd._s2 = st[3];
        if (mix != nullptr)
        {
            _mm_store_ps(st, h1);
            mix->s1[0] = st[2]; mix->s1[1] = st[3];
            _mm_store_ps(st, h2);
            mix->s2[0] = st[2]; mix->s2[1] = st[3];
        }
    }
    // Zeroes the two states.
    void clear_buffers() { _s1 = 0; _s2 = 0; }

private:
    float _g0 = 0, _g1 = 0, _g2 = 0;
    float _m0 = 1, _m1 = 0, _m2 = 0;
    float _s1 = 0;
    float _s2 = 0;
};

} // namespace vad::dsp::spat
