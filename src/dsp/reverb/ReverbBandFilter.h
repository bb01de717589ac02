// Two-pole state-variable filter of the plate reverberator (tank damping and output band).
#pragma once

namespace vad::dsp::spat
{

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
    // process_block_pair for two pairs of filters in one loop: four recursions overlap.
    static void process_block_quad(BandFilter &fa, float *buf_a, BandFilter &fb, float *buf_b, BandFilter &fc,
                                   float *buf_c, BandFilter &fd, float *buf_d, int nbr_spl)
    {
        float a1 = fa._s1, a2 = fa._s2;
        float b1 = fb._s1, b2 = fb._s2;
        float c1 = fc._s1, c2 = fc._s2;
        float d1 = fd._s1, d2 = fd._s2;
        for (int i = 0; i < nbr_spl; ++i)
        {
            const float xa = buf_a[i];
            const float xb = buf_b[i];
            const float xc = buf_c[i];
            const float xd = buf_d[i];
            const float da = xa - a1;
            const float db = xb - b1;
            const float dc = xc - c1;
            const float dd = xd - d1;
            const float bpa = fa._g1 * a2 + fa._g0 * da;
            const float bpb = fb._g1 * b2 + fb._g0 * db;
            const float bpc = fc._g1 * c2 + fc._g0 * dc;
            const float bpd = fd._g1 * d2 + fd._g0 * dd;
            const float lpa = fa._g0 * a2 + fa._g2 * da;
            const float lpb = fb._g0 * b2 + fb._g2 * db;
            const float lpc = fc._g0 * c2 + fc._g2 * dc;
            const float lpd = fd._g0 * d2 + fd._g2 * dd;
            buf_a[i] = fa._m0 * xa + fa._m1 * (a2 + bpa) + fa._m2 * (a1 + lpa);
            buf_b[i] = fb._m0 * xb + fb._m1 * (b2 + bpb) + fb._m2 * (b1 + lpb);
            buf_c[i] = fc._m0 * xc + fc._m1 * (c2 + bpc) + fc._m2 * (c1 + lpc);
            buf_d[i] = fd._m0 * xd + fd._m1 * (d2 + bpd) + fd._m2 * (d1 + lpd);
            a2 += 2 * bpa;
            b2 += 2 * bpb;
            c2 += 2 * bpc;
            d2 += 2 * bpd;
            a1 += 2 * lpa;
            b1 += 2 * lpb;
            c1 += 2 * lpc;
            d1 += 2 * lpd;
        }
        fa._s1 = a1; fa._s2 = a2;
        fb._s1 = b1; fb._s2 = b2;
        fc._s1 = c1; fc._s2 = c2;
        fd._s1 = d1; fd._s2 = d2;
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
